#pragma once

// The rows of the DNS list as painted rows: the record's type in a fixed-width tag before its
// display name and value, and after them the proxy glyph (orange cloud for proxied, faint
// outline for "DNS only", each with its tooltip) and the TTL in a 30-point column.

#include "access/RestModels.h"
#include "kit/PaintedList.h"

#include <memory>
#include <optional>

class Tag;

namespace dnsrows {

// The row of a record; `copied` shows "Copied" in place of its value.
Kit::ListRow row(const DNSRecord& record, const QString& zoneName, bool copied);

class Painter : public Kit::RowPainter {
public:
    Painter();
    ~Painter() override;

    static constexpr qreal kTagWidth = 46;
    static constexpr qreal kTtlWidth = 30;
    static constexpr qreal kGlyphPoints = 13;

    qreal leadingWidth(const Kit::ListRow& row) const override;
    void paintLeading(QPainter& painter, const QRectF& box, const Kit::ListRow& row) const override;
    qreal trailingWidth(const Kit::ListRow& row) const override;
    void paintTrailing(QPainter& painter, const QRectF& box,
                       const Kit::ListRow& row) const override;
    // "Proxied" or "DNS only" over the glyph; nothing elsewhere.
    QString tooltipAt(const Kit::ListRow& row, const QRectF& rowRect, QPointF at) const override;

    // Where the glyph stands in a row's rect (list coordinates).
    QRectF glyphBox(const QRectF& rowRect) const;

private:
    qreal glyphWidth() const;

    std::unique_ptr<Tag> m_tag; // stamped into each row, never shown
};

} // namespace dnsrows
