/*
 * Draws the kit's push buttons by hand and runs a stored action when one is clicked. TitledButton
 * holds the title and the action for HLButton and TextButton, while IconButton keeps its own
 * action and shows only a symbol. IconButton and HLButton each own a PressStyle, whose animated
 * scale their paintEvent applies before drawing; HLButton also derives its shadow from that scale.
 * Sizes come from the font and title, so both must be set before a size hint is asked for.
 * DashboardLink is an HLButton whose action opens a dashboard path.
 */
#include "kit/Buttons.h"

#include "kit/Dashboard.h"
#include "kit/Focus.h"
#include "kit/Fonts.h"
#include "kit/Palette.h"
#include "kit/PlainText.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

// ---- PressStyle -----------------------------------------------------------------------------

PressStyle::PressStyle(QAbstractButton* button)
    : QObject(button)
    , m_button(button)
    , m_animation(new QVariantAnimation(this)) {
    m_animation->setDuration(kDurationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step stores the scale that the next paint reads. The shadow's shape depends
    // on it as well, so a plain update of the button would not be enough.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_scale = v.toReal();
        Kit::updateWithShadow(m_button);
    });
    connect(button, &QAbstractButton::pressed, this, [this] { animateTo(kPressedScale); });
    // Qt also emits released when the pointer is dragged off a held button, so the button grows
    // back then too, without a click.
    connect(button, &QAbstractButton::released, this, [this] { animateTo(1); });
}

bool PressStyle::animating() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

// Starts from the scale now shown, not from the end of the previous run: a button let go while
// still at 0.98 on its way down runs from 0.98 to 1 without a jump.
void PressStyle::animateTo(qreal target) {
    m_animation->stop();
    m_animation->setStartValue(m_scale);
    m_animation->setEndValue(target);
    m_animation->start();
}

// Scales about the centre of the rectangle. Qt applies the left factor first: the centre moves to
// the origin, the scale acts, the centre moves back. At 0.9 a box 100 wide keeps its centre at 50
// and its edges go from 0 and 100 to 5 and 95.
QTransform PressStyle::transform(const QRectF& rect) const {
    const QPointF c = rect.center();
    return QTransform::fromTranslate(-c.x(), -c.y()) * QTransform::fromScale(m_scale, m_scale) *
           QTransform::fromTranslate(c.x(), c.y());
}

// ---- IconButton -----------------------------------------------------------------------------

IconButton::IconButton(Kit::Symbol symbol, const QString& label, bool spinning,
                       std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_spinning(spinning)
    , m_action(std::move(action))
    , m_press(new PressStyle(this)) {
    setFixedSize(28, 28);
    setAttribute(Qt::WA_Hover);
    // Tab reaches the button, but a mouse click does not take the focus from another control.
    setFocusPolicy(Qt::TabFocus);
    setToolTip(Kit::tooltip(label));
    setAccessibleName(label);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The action may replace the screen this button is on: keep a copy to call.
        if (const auto action = m_action)
            action();
    });
    Kit::trackFocusRing(this, [this] { return Kit::RoundedRect{QRectF(rect()), 8}; });
}

// The flag changes only how the button is drawn, at 45 percent opacity including the hover fill.
// It does not disable the button, so a click still runs the action.
void IconButton::setSpinning(bool spinning) {
    if (spinning == m_spinning)
        return;
    m_spinning = spinning;
    update();
}

void IconButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hover = true;
    update();
}

void IconButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF box(rect());
    // The true combines the press scale with the transform the painter already has instead of
    // replacing it.
    painter.setTransform(m_press->transform(box), true);
    painter.setOpacity(m_spinning ? 0.45 : 1.0);
    if (m_hover)
        Kit::fillRounded(painter, box, 8, HL::stone);
    Kit::drawSymbol(painter, box, m_symbol, 13, HL::inkSoft);
}

// ---- TitledButton ---------------------------------------------------------------------------

namespace Kit {

TitledButton::TitledButton(const QString& title, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_title(title)
    , m_action(std::move(action)) {
    setAccessibleName(title);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The action may replace the screen this button is on: keep a copy to call.
        if (const auto action = m_action)
            action();
    });
}

// Subclasses compute their size hint from the title, so the layout has to be told. The explicit
// update covers a new title that leaves the size as it was.
void TitledButton::setTitle(const QString& title) {
    if (title == m_title)
        return;
    m_title = title;
    setAccessibleName(title);
    updateGeometry();
    update();
}

// The click handler reads m_action at each click, so a new action needs no new connection. An
// empty one makes clicks do nothing.
void TitledButton::setAction(std::function<void()> action) {
    m_action = std::move(action);
}

} // namespace Kit

// ---- HLButton -------------------------------------------------------------------------------

namespace {

// The dimensions of one button size. The inset is the space kept free at the left and at the
// right.
struct Measures {
    qreal title;
    qreal icon;
    qreal inset;
    int height;
    qreal radius;
};

Measures measures(bool small) {
    return small ? Measures{12, 9, 9, 24, 7} : Measures{13, 10, 12, 28, 8};
}

constexpr qreal kIconGap = 6;

} // namespace

HLButton::HLButton(const QString& title, Kit::ButtonOptions options, std::function<void()> action,
                   QWidget* parent)
    : Kit::TitledButton(title, std::move(action), parent)
    , m_icon(options.icon)
    , m_primary(options.primary)
    , m_small(options.small)
    , m_press(new PressStyle(this)) {
    setFont(Kit::font(measures(m_small).title, QFont::Medium));
    setEnabled(!options.disabled);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Kit::trackFocusRing(this, [this] { return Kit::RoundedRect{QRectF(rect()), radius()}; });
}

// A small button with a title 40 wide and an icon 9 wide asks for 2 * 9 + 40 + 6 + 9 = 73 by 24.
// The width is rounded up, since a fraction lost here would leave paintEvent too little room and
// cut the title.
QSize HLButton::sizeHint() const {
    const Measures m = measures(m_small);
    qreal w = 2 * m.inset + Kit::textWidth(font(), title());
    if (m_icon)
        w += kIconGap + Kit::symbolSize(m_icon, m.icon).width();
    return QSize(int(std::ceil(w)), m.height);
}

qreal HLButton::radius() const {
    return measures(m_small).radius;
}

// The outline shrinks with the pressed button, corners included: at scale 0.9 a radius of 8
// becomes 7.2.
Kit::RoundedRect HLButton::shadowShape() const {
    const QRectF box(rect());
    return {m_press->transform(box).mapRect(box), radius() * m_press->scale()};
}

Kit::Shadow HLButton::shadow() const {
    QColor color = Qt::black;
    // A disabled button's shadow fades by the same 0.4 as its face in paintEvent: 0.2 becomes 0.08
    // for a primary button.
    color.setAlphaF((m_primary ? 0.2 : 0.04) * (isEnabled() ? 1.0 : 0.4));
    return Kit::Shadow{color, 0.5, 1};
}

void HLButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        Kit::updateWithShadow(this);
}

void HLButton::paintEvent(QPaintEvent*) {
    const Measures m = measures(m_small);
    const QRectF box(rect());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(m_press->transform(box), true);
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    Kit::fillRounded(painter, box, m.radius, m_primary ? HL::ink : HL::white,
                     m_primary ? QColor(Qt::transparent) : HL::lineStrong);

    const QColor fg = m_primary ? HL::white : HL::ink;
    const QSizeF icon = m_icon ? Kit::symbolSize(m_icon, m.icon) : QSizeF();
    // What is left for the title after both insets and the icon with its gap. The title is elided
    // to this first and measured afterwards, so that the text really drawn is what gets centred.
    const qreal room = box.width() - 2 * m.inset - (m_icon ? kIconGap + icon.width() : 0);
    const QString title = Kit::elide(font(), this->title(), room);
    const qreal titleWidth = Kit::textWidth(font(), title);
    const qreal content = titleWidth + (m_icon ? kIconGap + icon.width() : 0);
    qreal x = (box.width() - content) / 2;
    const Kit::LineMetrics lm = Kit::lineMetrics(font());
    painter.setPen(fg);
    Kit::drawText(painter, QPointF(x, (box.height() - lm.height()) / 2 + lm.ascent), font(), title);
    if (m_icon) {
        x += titleWidth + kIconGap;
        Kit::drawSymbol(painter, QRectF(x, 0, icon.width(), box.height()), m_icon, m.icon, fg,
                        QFont::Medium);
    }
}

// ---- TextButton -----------------------------------------------------------------------------

namespace {

constexpr qreal kTextButtonGap = 4;

} // namespace

TextButton::TextButton(Kit::Symbol icon, const QString& title, std::function<void()> action,
                       QWidget* parent)
    : Kit::TitledButton(title, std::move(action), parent)
    , m_icon(icon) {
    setFont(Kit::font(12, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Kit::trackFocusRing(this, [this] { return Kit::RoundedRect{QRectF(rect()), 4}; });
}

QSize TextButton::sizeHint() const {
    // Without an icon this is Qt's invalid size, -1 by -1. The width is therefore added only when
    // there is an icon, and the maximum below falls to the line height.
    const QSizeF icon = m_icon ? Kit::symbolSize(m_icon, 12) : QSizeF();
    const qreal w = (m_icon ? icon.width() + kTextButtonGap : 0) + Kit::textWidth(font(), title());
    const qreal h = std::max(icon.height(), Kit::lineMetrics(font()).height());
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    // Unlike HLButton, the content starts at the left edge without an inset, and the icon comes
    // before the title.
    qreal x = 0;
    if (m_icon) {
        const QSizeF icon = Kit::symbolSize(m_icon, 12);
        Kit::drawSymbol(painter, QRectF(0, 0, icon.width(), height()), m_icon, 12, HL::inkSoft,
                        QFont::Medium);
        x = icon.width() + kTextButtonGap;
    }
    const Kit::LineMetrics lm = Kit::lineMetrics(font());
    painter.setPen(HL::inkSoft);
    Kit::drawText(painter, QPointF(x, (height() - lm.height()) / 2 + lm.ascent), font(),
                  Kit::elide(font(), title(), width() - x));
}

// ---- DashboardLink --------------------------------------------------------------------------

DashboardLink::DashboardLink(const QString& title, const QString& path, Kit::LinkOptions options,
                             QWidget* parent)
    : HLButton(title, {.icon = "arrow.up.right", .small = options.small}, {}, parent)
    , m_path(path) {
    // Replaces the empty action given to the base. The path and the opener are read at the click,
    // not when the link is built.
    setAction([this] { Kit::openDashboard(m_path, m_opener); });
}
