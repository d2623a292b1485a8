#include "kit/Titles.h"

#include "access/Fmt.h"
#include "kit/Fonts.h"
#include "kit/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

QFont plainFont() {
    return Kit::font(15, QFont::Medium, Kit::Design::standard, -0.3);
}

QFont accentFont() {
    return Kit::font(17, QFont::Normal, Kit::Design::serif, 0, true);
}

// The title line is a line of the plain face. The baseline in a line `height` high sits where
// the plain face puts it, raised only as far as the accent's descenders need to stay inside.
qreal baselineIn(qreal height) {
    const Kit::LineMetrics p = Kit::lineMetrics(plainFont());
    const Kit::ScaledFont accent = Kit::scaled(accentFont());
    // The glyphs' ink box, and half a point for the antialiased edge below it.
    static const qreal descenders =
        QFontMetricsF(accent.font).tightBoundingRect(QStringLiteral("gjpqy,;()")).bottom() /
            accent.factor +
        0.5;
    return std::min((height - p.height()) / 2 + p.ascent, height - descenders);
}

int lineHeight() {
    return int(std::ceil(Kit::lineMetrics(plainFont()).height()));
}

} // namespace

TitleText::TitleText(const QString& plain, const QString& accent, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setTitle(plain, accent);
}

void TitleText::setTitle(const QString& plain, const QString& accent) {
    if (plain == m_plain && accent == m_accent)
        return;
    m_plain = plain;
    m_accent = accent;
    setAccessibleName(plain + accent);
    updateGeometry();
    update();
}

QSize TitleText::sizeHint() const {
    // An empty part is not measured: a title without an accent never loads the serif.
    qreal width = Kit::textWidth(plainFont(), m_plain);
    if (!m_accent.isEmpty())
        width += Kit::textWidth(accentFont(), m_accent);
    return QSize(int(std::ceil(width)), lineHeight());
}

QSize TitleText::minimumSizeHint() const {
    return QSize(0, sizeHint().height());
}

void TitleText::paintEvent(QPaintEvent*) {
    if (m_plain.isEmpty() && m_accent.isEmpty())
        return;
    const QFont pf = plainFont();
    const QFont af = accentFont();
    const qreal baseline = baselineIn(height());
    const qreal available = width();

    // Both parts share one baseline; when the space is short the accent is cut first.
    QString plain = m_plain;
    QString accent = m_accent;
    if (Kit::textWidth(pf, plain) > available) {
        plain = Kit::elide(pf, plain, available);
        accent.clear();
    } else {
        accent = Kit::elide(af, accent, available - Kit::textWidth(pf, plain));
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(HL::ink);
    Kit::drawText(painter, QPointF(0, baseline), pf, plain);
    Kit::drawText(painter, QPointF(Kit::textWidth(pf, plain), baseline), af, accent);
}

FooterNote::FooterNote(const QString& text, bool mono, QWidget* parent)
    : Kit::TextLine(text,
                    Kit::font(12, QFont::Normal, mono ? Kit::Design::mono : Kit::Design::standard),
                    HL::muted, parent) {
    setExpanding(true);
}

UpdatedText::UpdatedText(std::optional<QDateTime> date, Clock clock, QWidget* parent)
    : FooterNote(QString(), false, parent)
    , m_date(std::move(date))
    , m_now(std::move(clock))
    , m_timer(new QTimer(this)) {
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &UpdatedText::tick);
    tick();
}

void UpdatedText::setDate(std::optional<QDateTime> date) {
    m_date = std::move(date);
    tick();
}

void UpdatedText::tick() {
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTimeUtc();
    const QString text = QStringLiteral("Updated ") + Fmt::ago(m_date, now);
    if (text != this->text())
        setText(text);
}

void UpdatedText::showEvent(QShowEvent* event) {
    FooterNote::showEvent(event);
    tick();
    m_timer->start();
}

void UpdatedText::hideEvent(QHideEvent* event) {
    FooterNote::hideEvent(event);
    m_timer->stop();
}
