/*
 * Paints three input controls and ties them to values held elsewhere. HLSwitch and SearchField
 * work on a binding: user input is written to it, and sync() reads it back and changes the control
 * only when the value differs, so owners call sync() after changing the value themselves. Seg has
 * no binding: a click only reports the index through the callback, and the choice moves when
 * setSelected() is called.
 */
#include "kit/Inputs.h"

#include "kit/Cards.h"
#include "kit/Focus.h"
#include "kit/Fonts.h"
#include "kit/Palette.h"
#include "kit/Shapes.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

// ---- HLSwitch -------------------------------------------------------------------------------

namespace {

// The switch as a screen reader sees it: a check box whose value reads "On" or "Off".
class SwitchAccessible : public QAccessibleWidget {
public:
    explicit SwitchAccessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::CheckBox) {}

    HLSwitch* control() const { return static_cast<HLSwitch*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return control()->isOn() ? QStringLiteral("On") : QStringLiteral("Off");
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = control()->isOn();
        return s;
    }
    QStringList actionNames() const override {
        return control()->isEnabled() ? QStringList{toggleAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        // Either action name goes through click(), which ends in HLSwitch::toggle() as a mouse
        // click does and has no effect on a disabled switch.
        if (name == toggleAction() || name == pressAction())
            control()->click();
    }
};

QAccessibleInterface* switchAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("HLSwitch") && object && object->isWidgetType())
        return new SwitchAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

HLSwitch::HLSwitch(Kit::Binding<bool> isOn, bool disabled, const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , m_binding(std::move(isOn))
    , m_on(m_binding.get())
    , m_position(m_on ? 1 : 0)
    , m_slide(new QVariantAnimation(this)) {
    // Runs the installation once, for the first switch built, instead of registering the factory
    // again with each one.
    static const bool installed = (QAccessible::installFactory(switchAccessible), true);
    Q_UNUSED(installed);
    setFixedSize(36, 20);
    setEnabled(!disabled);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(label);
    m_slide->setDuration(200);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_position = v.toReal();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, &HLSwitch::toggle);
    Kit::trackFocusRing(this, [this] { return Kit::RoundedRect{QRectF(rect()), height() / 2.0}; });
}

bool HLSwitch::animating() const {
    return m_slide->state() == QAbstractAnimation::Running;
}

void HLSwitch::setBinding(Kit::Binding<bool> isOn) {
    m_binding = std::move(isOn);
    sync();
}

void HLSwitch::toggle() {
    if (!isEnabled())
        return;
    // sync() reads the binding back after the write, so a setter that refuses the value leaves the
    // switch where it was.
    m_binding.set(!m_binding.get());
    sync();
}

void HLSwitch::sync() {
    const bool on = m_binding.get();
    if (on == m_on)
        return;
    m_on = on;
    // start() does nothing on a running animation, hence the stop. Starting from the present
    // position avoids a jump: reversed at 0.4, the knob slides from 0.4 back to 0.
    m_slide->stop();
    m_slide->setStartValue(m_position);
    m_slide->setEndValue(on ? 1.0 : 0.0);
    m_slide->start();
    QAccessible::State changed;
    // In a state change event the flag marks which state changed, not its new value; a screen
    // reader gets that from state().
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void HLSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    const QRectF track(0, 0, 36, 20);
    // The position runs from 0 to 1 and drives both colour and place: at 0.5 the track is halfway
    // between the two colours and the knob's left edge is at 2 + 8 = 10. At 1 it is at 18, and the
    // knob's width of 16 leaves the same 2 on the right.
    const qreal t = m_position;
    const QColor off = HL::lineStrong;
    const QColor on = HL::ink;
    const QColor fill = QColor::fromRgbF(off.redF() + (on.redF() - off.redF()) * t,
                                         off.greenF() + (on.greenF() - off.greenF()) * t,
                                         off.blueF() + (on.blueF() - off.blueF()) * t);
    painter.fillPath(Kit::continuousRect(track, 10), fill);
    const Kit::RoundedRect knob{QRectF(2 + 16 * t, 2, 16, 16), 8};
    Kit::paintShadow(painter, knob, Kit::Shadow{HL::detail::black(0.3), 1, 1});
    QPainterPath round;
    round.addEllipse(knob.rect);
    painter.fillPath(round, HL::white);
}

// ---- Seg ------------------------------------------------------------------------------------

namespace {

// Draws its text and nothing else. The plate beneath the chosen segment comes from Seg, which as
// the parent is painted first.
class Segment : public QAbstractButton {
public:
    Segment(const QString& title, bool small)
        : m_title(title)
        , m_small(small) {
        setFont(Kit::font(small ? 11.5 : 12, QFont::Medium));
        setAccessibleName(title);
        setFocusPolicy(Qt::TabFocus);
        Kit::trackFocusRing(this, [this] { return Kit::RoundedRect{QRectF(rect()), 7}; });
        if (small)
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        else
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setSelected(bool selected) {
        if (selected == m_selected)
            return;
        m_selected = selected;
        update();
    }

    QSize sizeHint() const override {
        const qreal text = Kit::textWidth(font(), m_title);
        // A small segment holds its text and 10 on each side: 40.2 gives 61. A large one gets its
        // width from the row, so it asks for no padding and may shrink to nothing.
        return m_small ? QSize(int(std::ceil(text + 20)), 22) : QSize(int(std::ceil(text)), 26);
    }
    QSize minimumSizeHint() const override { return m_small ? sizeHint() : QSize(0, 26); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const qreal inset = m_small ? 10 : 0;
        const QString text = Kit::elide(font(), m_title, width() - 2 * inset);
        const Kit::LineMetrics lm = Kit::lineMetrics(font());
        painter.setPen(m_selected ? HL::ink : HL::inkSoft);
        Kit::drawText(painter,
                      QPointF((width() - Kit::textWidth(font(), text)) / 2,
                              (height() - lm.height()) / 2 + lm.ascent),
                      font(), text);
    }

private:
    QString m_title;
    bool m_small;
    bool m_selected = false;
};

} // namespace

// The selection starts at -1 so that the setSelected() call at the end is not taken for no change
// when the first item, 0, is chosen.
Seg::Seg(const QStringList& items, int selected, bool small, std::function<void(int)> onSelect,
         QWidget* parent)
    : QWidget(parent)
    , m_selected(-1)
    , m_small(small)
    , m_onSelect(std::move(onSelect)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    for (int i = 0; i < items.size(); ++i) {
        auto* segment = new Segment(items[i], small);
        row->addWidget(segment, small ? 0 : 1);
        connect(segment, &QAbstractButton::clicked, this, [this, i] {
            // The copy keeps the function alive while it runs, even if the callback destroys this
            // Seg. The segment already chosen reports its clicks too.
            if (const auto onSelect = m_onSelect)
                onSelect(i);
        });
        m_segments.append(segment);
    }
    setSizePolicy(small ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSelected(selected);
}

void Seg::setSelected(int selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    // An index outside the list, such as -1, clears every segment; paintEvent() then draws no
    // plate.
    for (int i = 0; i < m_segments.size(); ++i)
        static_cast<Segment*>(m_segments[i])->setSelected(i == selected);
    update();
}

void Seg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The radius 9 is the plate's 7 plus the row's margin of 2, so the two curves run side by
    // side.
    Kit::fillRounded(painter, QRectF(rect()), 9, HL::stone);
    if (m_selected < 0 || m_selected >= m_segments.size())
        return;
    const Kit::RoundedRect chosen{QRectF(m_segments[m_selected]->geometry()), 7};
    Kit::paintShadow(painter, chosen, Kit::Shadow{HL::detail::black(0.12), 1.5, 1});
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(chosen.path(), HL::white);
}

// ---- SearchField ----------------------------------------------------------------------------

void Kit::makePlain(QLineEdit* edit) {
    edit->setFrame(false);
    QPalette p = edit->palette();
    // A transparent base lets the rounded background of the surrounding field show through.
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, HL::ink);
    p.setColor(QPalette::PlaceholderText, HL::faint);
    edit->setPalette(p);
}

SearchField::SearchField(const QString& placeholder, Kit::Binding<QString> text, QWidget* parent)
    : QWidget(parent)
    , m_binding(std::move(text))
    , m_edit(new QLineEdit) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 0, 9, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolView("magnifyingglass", 11, HL::muted));
    row->addWidget(m_edit, 1);
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_edit->setFont(Kit::font(13));
    Kit::makePlain(m_edit);
    setPlaceholder(placeholder);
    m_edit->setText(m_binding.get());
    // textEdited fires for the user's typing but not for setText(), so sync() does not write the
    // value back into the binding it came from.
    connect(m_edit, &QLineEdit::textEdited, this,
            [this](const QString& typed) { m_binding.set(typed); });
    Kit::trackFocusRing(
        m_edit,
        [this] {
            return Kit::RoundedRect{QRectF(rect()), 8};
        },
        false, this);
    setFocusProxy(m_edit);
}

void SearchField::setPlaceholder(const QString& placeholder) {
    if (placeholder == m_edit->placeholderText())
        return;
    m_edit->setPlaceholderText(placeholder);
    m_edit->setAccessibleName(placeholder);
}

QString SearchField::placeholder() const {
    return m_edit->placeholderText();
}

void SearchField::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_edit->setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SearchField::sync() {
    const QString bound = m_binding.get();
    // While the user types both texts agree, and returning here keeps the selection and undo
    // history, which setText() would clear.
    if (bound == m_edit->text())
        return;
    const int cursor = m_edit->cursorPosition();
    m_edit->setText(bound);
    // setText() moves the cursor to the end, so the old place is restored, capped at the new
    // length: 5 in a text cut to 2 becomes 2.
    m_edit->setCursorPosition(std::min<int>(cursor, int(bound.size())));
}

void SearchField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Kit::fillRounded(painter, QRectF(rect()), 8, HL::stone);
}
