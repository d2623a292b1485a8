/*
 * Draws a ring around the control that keyboard focus has reached, with one overlay that moves
 * between controls. Each tracked widget gets a watcher as its child; on focus-in it judges the
 * focus reason together with the latest input, then attaches the overlay or takes it away. The
 * overlay sits in the window or scroll viewport and follows its target through event filters on
 * the target and the ancestors below that host. An application-wide filter, set up by the first
 * tracking call, records whether a key or a pointer came last.
 */
#include "kit/Focus.h"

#include "kit/Palette.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <cmath>

namespace Kit {

namespace {

// The gap of 0.5 and the width of 2 make 2.5, so 3. A wider ring style needs a larger margin, or
// the overlay's edge clips the stroke.
constexpr int kMargin = 3; // room around the ringed widget: gap and width, rounded up

// The overlay that draws the ring. One exists at a time; it lives in the window (or in the
// viewport of the scroll view the ringed widget scrolls in) and is deleted with it.
class RingOverlay : public QWidget {
public:
    RingOverlay() {
        // Clicks pass through to the control underneath, and the host gets no child events for the
        // overlay.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoChildEventsForParent);
        setFocusPolicy(Qt::NoFocus);
    }
    ~RingOverlay() override { unwatch(); }

    QWidget* target() const { return m_target; }

    // Moves the ring to a new target. The old filters go first, and the new parent must be set
    // before `follow`, which places the overlay in its coordinates. Reparenting hides a widget;
    // `follow` shows it again.
    void attach(QWidget* target, std::function<RoundedRect()> outline, bool inside) {
        detach();
        m_target = target;
        m_outline = std::move(outline);
        m_inside = inside;
        QWidget* host = hostOf(target);
        setParent(host);
        // A widget gets no move event when an ancestor moves, so the ancestors are watched too.
        // The host is left out because positions are relative to it.
        for (QWidget* w = target; w && w != host; w = w->parentWidget()) {
            w->installEventFilter(this);
            m_watched.append(w);
        }
        follow();
    }

    void detach() {
        unwatch();
        m_target = nullptr;
        // Dropping the function also releases whatever it captured.
        m_outline = {};
        hide();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            follow();
            break;
        case QEvent::ParentChange:
            detach(); // the widget moved elsewhere: the ring would be lost there
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        if (!m_target || !m_outline)
            return;
        const RoundedRect outline = m_outline();
        // The outline is in the target's coordinates, the painter in the overlay's. For a target
        // at (20, 10) the overlay lies at (17, 7), which makes the offset (3, 3).
        const QPoint offset = m_target->mapTo(parentWidget(), QPoint(0, 0)) - pos();
        // A stroke is centred on its path: 0.5 + 2 / 2 = 1.5, so the ring covers 0.5 to 2.5 points
        // off the outline.
        const qreal middle = FocusRingStyle::gap + FocusRingStyle::width / 2;
        const RoundedRect ring = RoundedRect{outline.rect.translated(offset), outline.radius}.grown(
            m_inside ? -middle : middle);
        QColor color = HL::ink;
        color.setAlphaF(FocusRingStyle::opacity);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.strokePath(ring.path(), QPen(color, FocusRingStyle::width));
    }

private:
    // The widget the overlay lies in: the viewport of the nearest scroll view, else the window.
    static QWidget* hostOf(QWidget* target) {
        // Climbs from the target and stops at the first viewport or window. Inside a viewport the
        // ring is clipped along with the scrolled content.
        QWidget* w = target;
        while (QWidget* parent = w->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(parent->parentWidget());
                area && area->viewport() == parent)
                return parent;
            if (parent->isWindow())
                return parent;
            w = parent;
        }
        return target->window();
    }

    // Matches the overlay to the target's present place and visibility. `isVisibleTo` asks about
    // the widgets up to the host, so a host not yet on screen does not count as hiding the target.
    void follow() {
        if (!m_target || !parentWidget() || !m_target->isVisibleTo(parentWidget())) {
            hide();
            return;
        }
        const QRect box(m_target->mapTo(parentWidget(), QPoint(0, 0)), m_target->size());
        setGeometry(box.adjusted(-kMargin, -kMargin, kMargin, kMargin));
        // Raised each time, because siblings added or raised since would cover the ring.
        raise();
        show();
        // A new target may have the same geometry but another outline, so a repaint is asked for
        // even if nothing moved.
        update();
    }

    void unwatch() {
        // Watched widgets may have been deleted meanwhile; their pointers are then null and
        // skipped.
        for (const QPointer<QWidget>& w : std::as_const(m_watched))
            if (w)
                w->removeEventFilter(this);
        m_watched.clear();
    }

    QPointer<QWidget> m_target;
    std::function<RoundedRect()> m_outline;
    bool m_inside = false;
    QList<QPointer<QWidget>> m_watched;
};

// Remembers whether the latest input was a key or a pointer's press, for every widget of the
// application; installed with the first focus ring.
class InputWatch : public QObject {
public:
    // Created on first use as a child of the application object, which therefore has to exist by
    // then.
    static InputWatch& instance() {
        static InputWatch* watch = [] {
            auto* w = new InputWatch;
            QCoreApplication::instance()->installEventFilter(w);
            return w;
        }();
        return *watch;
    }
    bool keyLast() const { return m_keyLast; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        // A key taken by a shortcut may never arrive as a key press, but its override comes first,
        // so both are counted.
        case QEvent::ShortcutOverride:
            m_keyLast = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            m_keyLast = false;
            break;
        default:
            break;
        }
        // The filter just listens: events go on to their receivers.
        return false;
    }

private:
    InputWatch()
        : QObject(QCoreApplication::instance()) {}
    bool m_keyLast = true; // before any input, focus is the program's or the keyboard's
};

// Becomes null when the host deletes the overlay with its other children; `showRing` then makes a
// new one.
QPointer<RingOverlay>& overlay() {
    static QPointer<RingOverlay> ring;
    return ring;
}

// Watches one focusable widget and shows or hides the ring. Focus that leaves for a popup or
// another window and comes back keeps the ring it had.
class FocusWatch : public QObject {
public:
    FocusWatch(QWidget* focusable, QWidget* ringed, std::function<RoundedRect()> outline,
               bool inside)
        : QObject(focusable)
        , m_ringed(ringed)
        , m_outline(std::move(outline))
        , m_inside(inside) {
        focusable->installEventFilter(this);
    }
    // Takes the ring away when the focusable widget dies before the ringed one, as with an edit
    // inside a field that stays.
    ~FocusWatch() override { hideRing(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Tab into a control sets the flag. Opening a menu hides the ring but keeps the flag,
            // so the focus-in with the popup reason shows the ring again. Leaving by Tab clears
            // it.
            if (isKeyboardFocus(reason))
                m_keyboard = true;
            else if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                m_keyboard = false;
            if (m_keyboard)
                showRing();
            else
                hideRing();
        } else if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                m_keyboard = false;
            hideRing();
        }
        return false;
    }

private:
    void showRing() {
        if (!m_ringed)
            return;
        if (!overlay())
            overlay() = new RingOverlay;
        overlay()->attach(m_ringed, m_outline, m_inside);
    }

    void hideRing() {
        // The ring may already be around another watcher's widget, which must not lose it.
        if (overlay() && m_ringed && overlay()->target() == m_ringed)
            overlay()->detach();
    }

    QPointer<QWidget> m_ringed;
    std::function<RoundedRect()> m_outline;
    bool m_inside;
    bool m_keyboard = false;
};

} // namespace

bool isKeyboardFocus(Qt::FocusReason reason) {
    const bool byKeys = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                        reason == Qt::ShortcutFocusReason;
    // Both conditions are needed: a key followed by the program's own `setFocus` fails the first,
    // and a Tab reason after a click fails the second.
    return byKeys && InputWatch::instance().keyLast();
}

void trackFocusRing(QWidget* focusable, std::function<RoundedRect()> outline, bool inside,
                    QWidget* ringed) {
    // Started here rather than at the first focus change: the flag begins as true, so a click made
    // before then would go unrecorded.
    InputWatch::instance();
    // The watcher is owned by the focusable widget and deleted with it.
    new FocusWatch(focusable, ringed ? ringed : focusable, std::move(outline), inside);
}

QWidget* focusRingTarget() {
    // A detached overlay stays alive but hidden, hence the visibility test.
    return overlay() && overlay()->isVisible() ? overlay()->target() : nullptr;
}

} // namespace Kit
