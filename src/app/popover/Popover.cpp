#include "app/popover/Popover.h"

#include "app/X11.h"
#include "app/popover/DesktopClicks.h"
#include "app/popover/OutsideClicks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The space between the icon (or the cursor) and the popover.
constexpr int gap = 4;

Qt::WindowFlags flagsFor(Popover::Kind kind) {
    if (kind == Popover::Kind::tray)
        return Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    return Qt::Window;
}

} // namespace

Popover::Popover(Kind kind, QWidget* content, QWidget* parent)
    : QWidget(parent, flagsFor(kind))
    , m_kind(kind)
    , m_content(content)
    , m_click(QGuiApplication::styleHints()->mouseDoubleClickInterval(), {},
              [this](const QRect& icon) { return frameNear(icon, QCursor::pos()); })
    , m_outside(new OutsideClicks(this))
    , m_desktop(new DesktopClicks(this))
    , m_decide(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Orvex"));
    setFixedSize(panelSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    connect(m_outside, &OutsideClicks::pressed, this, &Popover::buttonPressed);
    connect(m_outside, &OutsideClicks::released, this, &Popover::buttonReleased);
    m_decide->setSingleShot(true);
    connect(m_decide, &QTimer::timeout, this, [this] {
        m_outside->catchUp();
        follow(m_click.decide());
    });
    // The desktop's press may come as a raw press too, on the other connection: that one first.
    connect(m_desktop, &DesktopClicks::pressed, this, [this](const PointerPress& press) {
        m_outside->catchUp();
        buttonPressed(press);
    });
    // The overview hides the popover's window: close it, as a click outside does.
    connect(m_desktop, &DesktopClicks::overviewShown, this, [this] {
        if (m_kind == Kind::tray && isVisible() && !ownsOpenWindow())
            dismiss();
    });
}

void Popover::setKind(Kind kind) {
    if (kind == m_kind)
        return;
    m_kind = kind;
    m_click.forget();
    m_decide->stop();
    setWindowFlags(flagsFor(kind)); // hides it
    hide();
}

bool Popover::isOpen() const {
    return isVisible() && !isMinimized();
}

Popover::Edge Popover::panelEdge(QPoint anchor, const QRect& screen, const QRect& available) {
    if (anchor.y() < available.top())
        return Edge::top;
    if (anchor.y() > available.bottom())
        return Edge::bottom;
    if (anchor.x() < available.left())
        return Edge::left;
    if (anchor.x() > available.right())
        return Edge::right;
    const std::pair<int, Edge> distances[] = {{anchor.y() - screen.top(), Edge::top},
                                              {screen.bottom() - anchor.y(), Edge::bottom},
                                              {anchor.x() - screen.left(), Edge::left},
                                              {screen.right() - anchor.x(), Edge::right}};
    // The first of the smallest.
    return std::min_element(std::begin(distances), std::end(distances),
                            [](const auto& a, const auto& b) { return a.first < b.first; })
        ->second;
}

QRect Popover::placement(QSize popover, const QRect& anchor, const QRect& screen,
                         const QRect& available) {
    QRect frame(QPoint(0, 0), popover);
    frame.moveTopLeft(anchor.center() - QPoint(popover.width() / 2, popover.height() / 2));
    switch (panelEdge(anchor.center(), screen, available)) {
    case Edge::top:
        frame.moveTop(anchor.bottom() + 1 + gap);
        break;
    case Edge::bottom:
        frame.moveBottom(anchor.top() - 1 - gap);
        break;
    case Edge::left:
        frame.moveLeft(anchor.right() + 1 + gap);
        break;
    case Edge::right:
        frame.moveRight(anchor.left() - 1 - gap);
        break;
    }

    // Inside the available area; when the popover is larger than the area, its top left corner
    // stays visible.
    frame.moveLeft(std::max(available.left(),
                            std::min(frame.left(), available.right() + 1 - popover.width())));
    frame.moveTop(std::max(available.top(),
                           std::min(frame.top(), available.bottom() + 1 - popover.height())));
    return frame;
}

QRect Popover::frameNear(const QRect& icon, const QPoint& cursor) const {
    const QRect anchor = icon.isEmpty() ? QRect(cursor, QSize(1, 1)) : icon;
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(anchor.center(), panelSize);
    return placement(panelSize, anchor, screen->geometry(), screen->availableGeometry());
}

void Popover::showNear(const QRect& icon, const QPoint& cursor) {
    setGeometry(frameNear(icon, cursor));
    // Minimized by the window manager (and hidden since): shown afresh, not minimized.
    if (windowState().testFlag(Qt::WindowMinimized))
        setWindowState(windowState() & ~Qt::WindowMinimized);
    if (!isVisible() && m_kind == Kind::tray) {
        if (const std::optional<X11::Display> x11 = X11::display())
            X11::keepOffTaskbars(x11->connection, xcb_window_t(winId()));
    }
    show();
    raise();
    activateWindow();
}

void Popover::catchUpWithClicks() {
    m_outside->catchUp();
}

void Popover::iconClicked(const DismissingClick::Report& report) {
    follow(m_click.take(report));
}

void Popover::trayMenuOpened() {
    m_outside->catchUp();
    follow(m_click.answeredByMenu());
}

void Popover::follow(const DismissingClick::Verdict& verdict) {
    switch (verdict.outcome) {
    case DismissingClick::Outcome::undecided:
        if (const std::optional<qint64> ms = m_click.msToDecide())
            m_decide->start(int(*ms));
        break;
    case DismissingClick::Outcome::closed:
        m_decide->stop();
        break;
    case DismissingClick::Outcome::open:
        m_decide->stop();
        showNear(verdict.anchor, QCursor::pos());
        break;
    }
    listenToClicks(isVisible());
}

bool Popover::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && m_kind == Kind::tray && isVisible()) {
        // Look once the activation has settled: focus may be on its way to a dialog of ours. A
        // hide deactivates it too; should it be shown again meanwhile, that is no focus loss.
        QTimer::singleShot(0, this, [this, shows = m_shows] {
            if (shows == m_shows)
                hideIfUnfocused();
        });
    }
    return QWidget::event(event);
}

void Popover::hideIfUnfocused() {
    // A press that took the focus away closes it as a press, with its place and time.
    m_outside->catchUp();
    if (!isVisible() || isActiveWindow() || ownsOpenWindow())
        return;
    dismiss();
}

void Popover::buttonPressed(const PointerPress& press) {
    // The raw press and the desktop window's press of one click; or one read again after the
    // popover opened or closed meanwhile.
    if (!m_click.firstHearing(press))
        return;
    if (!isVisible()) {
        m_click.pressed(press);
        listenToClicks(false);
        return;
    }
    if (m_kind != Kind::tray || ownsOpenWindow())
        return;
    // A click in a window of ours (the popover, a menu it opened) is not outside; one whose place
    // is unknown is taken for one outside.
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    if (press.at && std::any_of(windows.cbegin(), windows.cend(), [&press](const QWidget* window) {
            return window->isVisible() && window->frameGeometry().contains(*press.at);
        }))
        return;
    dismiss(press);
}

void Popover::buttonReleased(int button, quint32 time, std::optional<QPoint> at) {
    if (!isVisible())
        m_click.released(button, time, at);
}

void Popover::dismiss(const std::optional<PointerPress>& press) {
    if (press)
        m_click.closedByPress(*press);
    else
        m_click.closedByFocusLoss();
    hide();
}

void Popover::listenToClicks(bool shown) {
    m_outside->setActive(m_kind == Kind::tray && (shown || m_click.isPending()));
}

bool Popover::ownsOpenWindow() const {
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [this](const QWidget* window) {
        if (window == this || !window->isVisible())
            return false;
        for (const QWidget* up = window->parentWidget(); up; up = up->parentWidget())
            if (up == this)
                return true;
        return false;
    });
}

void Popover::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ++m_shows;
    m_click.forget();
    m_decide->stop();
    listenToClicks(true);
    m_desktop->setActive(m_kind == Kind::tray);
    Q_EMIT shown();
}

void Popover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    listenToClicks(false);
    m_desktop->setActive(false);
}

void Popover::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A minimized panel could only come back through a task bar it is not in: minimizing it
    // closes it, and the next click on the icon opens it afresh.
    if (event->type() != QEvent::WindowStateChange || m_kind != Kind::tray || !isMinimized())
        return;
    // The minimize closed it (its focus loss may have hidden it first), not a click on the icon.
    m_click.forget();
    m_decide->stop();
    listenToClicks(isVisible());
    if (isVisible())
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                hide();
        });
}

void Popover::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (m_kind == Kind::window && event->isAccepted())
        Q_EMIT closed();
}

void Popover::keyPressEvent(QKeyEvent* event) {
    if (m_kind == Kind::tray && event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}
