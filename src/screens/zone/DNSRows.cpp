/*
 * Turns DNS records into generic list rows and draws the two ends of each row that the record's
 * type, proxy state and TTL fill. `row()` packs those texts into the row's data as a string list,
 * and the painter reads them back by position, so both sides depend on the order in `Field`. The
 * widths reported to the list and the glyph's box used for tooltips come from the same constants,
 * so hovering matches what was painted.
 */
#include "screens/zone/DNSRows.h"

#include "kit/Fonts.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/PlainText.h"
#include "kit/Symbols.h"
#include "screens/zone/DNSRules.h"

#include <QPainter>

#include <algorithm>

namespace dnsrows {

namespace {

// What a row carries for its painter: the type, "1" when proxied, the TTL text.
enum Field { kType, kProxied, kTtl };

// Data that is missing or too short gives an empty string instead of an access past the end.
QString field(const Kit::ListRow& row, Field f) {
    const QStringList data = row.data.toStringList();
    return data.size() > f ? data.at(f) : QString();
}

bool proxied(const Kit::ListRow& row) {
    return field(row, kProxied) == QLatin1String("1");
}

QFont ttlFont() {
    return Kit::font(11.5, QFont::Normal, Kit::Design::mono);
}

} // namespace

Kit::ListRow row(const DNSRecord& record, const QString& zoneName, bool copied) {
    Kit::ListRow r;
    r.id = record.id;
    // Names, values and types come from outside: drawn as one line, in their own order.
    r.title = Kit::oneLine(dnsrules::displayName(record.name, zoneName));
    r.subtitle = copied ? QStringLiteral("Copied") : Kit::oneLine(dnsrules::valueText(record));
    // The order must follow `Field`. An absent proxied flag is stored as "0", the same as false.
    r.data = QStringList{Kit::oneLine(record.type),
                         record.proxied == true ? QStringLiteral("1") : QStringLiteral("0"),
                         dnsrules::ttlText(record)};
    return r;
}

Painter::Painter()
    : m_tag(std::make_unique<Tag>(QString(), Kit::TagOptions{.width = kTagWidth})) {}

// Defined here, where `Tag` is a complete type: the header only declares it, and `unique_ptr`
// needs the full type to delete it.
Painter::~Painter() = default;

qreal Painter::leadingWidth(const Kit::ListRow&) const {
    return kTagWidth;
}

void Painter::paintLeading(QPainter& painter, const QRectF& box, const Kit::ListRow& row) const {
    // One tag serves every row, so its text must be set right before each paint.
    m_tag->setText(field(row, kType));
    Kit::paintWidget(painter, *m_tag, box, Qt::AlignLeft | Qt::AlignVCenter);
}

// The wider of the two symbols, so the column keeps its width whether or not a record is proxied.
qreal Painter::glyphWidth() const {
    return std::max(Kit::symbolSize("cloud", kGlyphPoints).width(),
                    Kit::symbolSize("cloud.fill", kGlyphPoints).width());
}

qreal Painter::trailingWidth(const Kit::ListRow&) const {
    return glyphWidth() + Kit::PaintedList::kGap + kTtlWidth;
}

void Painter::paintTrailing(QPainter& painter, const QRectF& box, const Kit::ListRow& row) const {
    const QRectF glyph(box.left(), box.top(), glyphWidth(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (proxied(row))
        Kit::drawSymbol(painter, glyph, "cloud.fill", kGlyphPoints, HL::proxied);
    else
        Kit::drawSymbol(painter, glyph, "cloud", kGlyphPoints, HL::faint);
    painter.restore();

    const QFont font = ttlFont();
    const QString text = Kit::elide(font, field(row, kTtl), kTtlWidth);
    const Kit::LineMetrics lm = Kit::lineMetrics(font);
    painter.setPen(HL::muted);
    // The text is placed by its baseline: in a 44-point box with a line height of 14 and an ascent
    // of 11, that is 15 + 11 = 26 points below the top.
    Kit::drawText(painter,
                  QPointF(box.right() - Kit::textWidth(font, text),
                          box.top() + (box.height() - lm.height()) / 2 + lm.ascent),
                  font, text);
}

QRectF Painter::glyphBox(const QRectF& rowRect) const {
    // Steps in from the row's right edge over the inset, the TTL column and the gap; a change to
    // the layout in `trailingWidth` or `paintTrailing` must be made here too.
    const qreal right =
        rowRect.right() - Kit::PaintedList::kInsetX - kTtlWidth - Kit::PaintedList::kGap;
    return QRectF(right - glyphWidth(), rowRect.top(), glyphWidth(), rowRect.height());
}

QString Painter::tooltipAt(const Kit::ListRow& row, const QRectF& rowRect, QPointF at) const {
    // The glyph is small: a few points around it count as on it.
    if (!glyphBox(rowRect).adjusted(-3, 0, 3, 0).contains(at))
        return {};
    return proxied(row) ? QStringLiteral("Proxied") : QStringLiteral("DNS only");
}

} // namespace dnsrows
