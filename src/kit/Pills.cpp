/*
 * Draws the small state pills and callouts as custom-painted widgets. A tag's size hint uses the
 * same font, insets and icon size as its painting, so its text fits when the layout honours the
 * hint. The checking pill runs on a single-shot timer aligned to a clock: showing it starts a loop
 * of tick and reschedule, hiding it stops the loop, and a tick that moves the lit dot starts a
 * short fade from the opacities then on screen. Notes lay out an icon beside a content widget and
 * paint the background behind both; the text and error forms go through the constructor that takes
 * a widget.
 */
#include "kit/Pills.h"

#include "kit/Cards.h"
#include "kit/Fonts.h"
#include "kit/Palette.h"
#include "kit/Shapes.h"

#include <QBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kPillHeight = 20;
constexpr qreal kPillRadius = 6;
constexpr qreal kTagInset = 7;
constexpr qreal kIconGap = 4;

// Measuring and painting both take the font from here; with two different fonts the natural width
// would no longer match the drawn text.
QFont tagFont() {
    return Kit::font(11, QFont::Medium, Kit::Design::mono);
}

constexpr qreal kTagIconPoints = 9;

// The white pill with a grey ring that a ringed tag and the checking pill share.
void paintPill(QPainter& painter, const QRectF& rect, const QColor& fill, const QColor& border) {
    Kit::fillRounded(painter, rect, kPillRadius, fill, border);
}

} // namespace

// ---- Tag ------------------------------------------------------------------------------------

Tag::Tag(const QString& text, Kit::TagOptions options, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_ring(options.ring)
    , m_warn(options.warn)
    , m_icon(options.icon)
    , m_width(options.width) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

// An unchanged text returns before any relayout or repaint. A changed one needs both, since the
// natural width follows the text.
void Tag::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void Tag::setStyle(const Kit::TagOptions& options) {
    m_ring = options.ring;
    m_warn = options.warn;
    // Only the icon and the width enter the size hint, so a change of ring or warn alone repaints
    // without a new layout pass.
    if (m_icon != options.icon || m_width != options.width) {
        m_icon = options.icon;
        m_width = options.width;
        updateGeometry();
    }
    update();
}

QSize Tag::sizeHint() const {
    if (m_width)
        return QSize(int(std::lround(*m_width)), int(kPillHeight));
    qreal w = 2 * kTagInset + Kit::textWidth(tagFont(), m_text);
    if (m_icon)
        w += Kit::symbolSize(m_icon, kTagIconPoints).width() + kIconGap;
    // Rounded up so that a fraction of a point cannot cut the text: a text 30.2 wide without an
    // icon gives 14 + 30.2 = 44.2, hence 45.
    return QSize(int(std::ceil(w)), int(kPillHeight));
}

void Tag::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF box(rect());
    // Either flag makes the fill white, but warn decides the border when both are set. With
    // neither, the border is transparent.
    const bool white = m_ring || m_warn;
    paintPill(painter, box, white ? HL::white : HL::stone,
              m_warn ? HL::amber : (m_ring ? HL::lineStrong : QColor(Qt::transparent)));

    const QFont font = tagFont();
    const QSizeF icon = m_icon ? Kit::symbolSize(m_icon, kTagIconPoints) : QSizeF();
    const qreal iconSpace = m_icon ? icon.width() + kIconGap : 0;
    // A fixed width centres the content; a text too long for it may use the insets, then is cut.
    const qreal room = std::max<qreal>(0, box.width() - iconSpace - (m_width ? 4 : 2 * kTagInset));
    const QString text = Kit::elide(font, m_text, room);
    const qreal content = iconSpace + Kit::textWidth(font, text);
    // With a fixed width of 60 and no icon the room is 56: a text 40 wide starts at 10, and one
    // that fills the room starts at 2.
    qreal x = m_width ? (box.width() - content) / 2 : kTagInset;
    if (m_icon) {
        Kit::drawSymbol(painter, QRectF(x, 0, icon.width(), box.height()), m_icon, kTagIconPoints,
                        HL::inkSoft, QFont::Medium);
        x += iconSpace;
    }
    const Kit::LineMetrics lm = Kit::lineMetrics(font);
    painter.setPen(HL::inkSoft);
    Kit::drawText(painter, QPointF(x, (box.height() - lm.height()) / 2 + lm.ascent), font, text);
}

// ---- CheckingTag ----------------------------------------------------------------------------

namespace {

constexpr qint64 kStepMs = 300;
// Step numbers and timer delays are both counted from this moment, so timeouts fall where the lit
// dot changes.
const QDateTime kReferenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

} // namespace

CheckingTag::CheckingTag(Clock clock, QWidget* parent)
    : QWidget(parent)
    , m_now(std::move(clock))
    , m_timer(new QTimer(this))
    , m_fade(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Checking"));
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    // A timeout that comes early does no harm: tick finds the same dot and returns, and
    // scheduleNext waits out what is left of the step.
    connect(m_timer, &QTimer::timeout, this, [this] {
        tick();
        scheduleNext();
    });
    m_fade->setDuration(250);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    m_lit = litIndex(now());
    for (int i = 0; i < 3; ++i)
        m_from[i] = i == m_lit ? 1.0 : 0.25;
}

// Division rounds down on both sides of the reference date, so steps before it are as long as
// those after. 1000 ms is step 3, dot 0; -1 ms is step -1, which the second modulo turns into dot
// 2.
int CheckingTag::litIndex(const QDateTime& at) {
    const qint64 ms = kReferenceDate.msecsTo(at);
    const qint64 step = ms >= 0 ? ms / kStepMs : -((-ms + kStepMs - 1) / kStepMs);
    return int(((step % 3) + 3) % 3);
}

// Blends from the opacities saved at the last change towards the current targets: halfway through,
// a dot going from 0.25 to 1 stands at 0.625. With no fade running, the targets apply in full.
std::array<qreal, 3> CheckingTag::opacities() const {
    const qreal progress =
        m_fade->state() == QAbstractAnimation::Running ? m_fade->currentValue().toReal() : 1.0;
    std::array<qreal, 3> result{};
    for (int i = 0; i < 3; ++i) {
        const qreal target = i == m_lit ? 1.0 : 0.25;
        result[i] = m_from[i] + (target - m_from[i]) * progress;
    }
    return result;
}

void CheckingTag::tick() {
    const int lit = litIndex(now());
    if (lit == m_lit)
        return;
    // Must come before the lit dot changes and the fade stops, because opacities() reads both.
    // Taken later, a change in mid-fade would make the dots jump.
    m_from = opacities();
    m_lit = lit;
    m_fade->stop();
    if (isVisible())
        m_fade->start();
    update();
}

QDateTime CheckingTag::now() const {
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

// Waits for the next step boundary rather than a fixed interval, so delays do not add up: at 1000
// ms the step is 100 ms old and the timer gets 200. Exactly on a boundary it gets the full 300.
void CheckingTag::scheduleNext() {
    const qint64 ms = kReferenceDate.msecsTo(now());
    const qint64 into = ((ms % kStepMs) + kStepMs) % kStepMs;
    m_timer->start(int(kStepMs - into));
}

void CheckingTag::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    tick();
    scheduleNext();
}

// A hidden pill uses no timer. The show event catches up with the clock and starts the loop again.
void CheckingTag::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer->stop();
    m_fade->stop();
}

void CheckingTag::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPill(painter, QRectF(rect()), HL::white, HL::lineStrong);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(HL::inkSoft);
    const std::array<qreal, 3> opacity = opacities();
    const qreal y = (height() - 4) / 2.0;
    for (int i = 0; i < 3; ++i) {
        painter.setOpacity(opacity[i]);
        painter.drawEllipse(QRectF(9 + i * 7, y, 4, 4));
    }
}

// ---- Note -----------------------------------------------------------------------------------

Note::Note(Kit::Symbol icon, NoteStyle style, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_content(content) {
    // Adding the content to this layout makes the note its parent and owner, which is why the text
    // constructors can create their TextFlow without one.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(new SymbolView(icon, 12, HL::inkSoft, QFont::Normal, QSize(16, 18)), 0,
                   Qt::AlignTop);
    row->addWidget(content, 1, Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

Note::Note(Kit::Symbol icon, NoteStyle style, const QList<Kit::TextRun>& runs, QWidget* parent)
    : Note(icon, style, new Kit::TextFlow(runs, textFont(), textColor()), parent) {}

Note::Note(Kit::Symbol icon, NoteStyle style, const QString& text, QWidget* parent)
    : Note(icon, style, new Kit::TextFlow(text, textFont(), textColor()), parent) {}

QFont Note::textFont() {
    return Kit::font(12);
}

QColor Note::textColor() {
    return HL::inkSoft;
}

QPainterPath Note::outline(const QRectF& rect) const {
    const qreal leading = m_style == NoteStyle::plain ? 10 : 4;
    return Kit::continuousRect(rect, Kit::Corners{leading, 10, 10, leading});
}

void Note::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline(QRectF(rect())), HL::stone);
    if (m_style == NoteStyle::plain)
        return;
    // The bar takes the note's corner shape laid over its own 2-point frame, rounding its ends.
    painter.fillPath(outline(QRectF(0, 0, 2, height())),
                     m_style == NoteStyle::warn ? HL::amber : HL::emerald);
}

ErrorNote::ErrorNote(const QString& message, QWidget* parent)
    : Note("exclamationmark.triangle", NoteStyle::warn, message, parent) {}

void ErrorNote::setMessage(const QString& message) {
    // The text is never null here, since the constructor passes a string and so the content is a
    // TextFlow.
    text()->setPlainText(message);
}

QString ErrorNote::message() const {
    return text()->text();
}
