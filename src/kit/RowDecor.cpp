/*
 * Paints a symbol or dot before a row's texts and a tag and chevron after them, from the
 * decoration packed into the row's data. One tag widget serves all rows: it is restyled for a row
 * just before it is measured or stamped. The width methods and the paint methods share their
 * measurements and have to change together.
 */
#include "kit/RowDecor.h"

#include "kit/Palette.h"
#include "kit/Pills.h"

#include <QPainter>

#include <cmath>

namespace Kit {

namespace {

constexpr qreal kSymbolFrame = 16;
constexpr qreal kSymbolPoints = 12;
constexpr qreal kDot = 7;
constexpr qreal kGap = 10; // between the tag and the chevron, as in a row
constexpr qreal kChevronPoints = 10;

qreal chevronWidth() {
    return std::ceil(symbolSize("chevron.right", kChevronPoints).width());
}

} // namespace

DecorPainter::DecorPainter()
    : m_tag(std::make_unique<Tag>(QString())) {}

// Defined here, where Tag is a complete type, as the unique_ptr needs to delete it.
DecorPainter::~DecorPainter() = default;

QVariant DecorPainter::data(const RowDecor& decor) {
    return QVariant::fromValue(decor);
}

// Data that holds no RowDecor yields a default-constructed one.
RowDecor DecorPainter::decor(const ListRow& row) {
    return row.data.value<RowDecor>();
}

// The returned tag holds this row's look only until the next call, so use it at once.
Tag& DecorPainter::tag(const RowDecor& decor) const {
    m_tag->setText(decor.tag);
    m_tag->setStyle({.ring = decor.ring, .warn = decor.warn});
    return *m_tag;
}

qreal DecorPainter::leadingWidth(const ListRow& row) const {
    const RowDecor d = decor(row);
    // A symbol takes precedence over a dot, here and in paintLeading.
    if (d.symbol)
        return kSymbolFrame;
    return d.dot ? kDot : 0;
}

void DecorPainter::paintLeading(QPainter& painter, const QRectF& box, const ListRow& row) const {
    const RowDecor d = decor(row);
    if (d.symbol) {
        drawSymbol(painter, box, d.symbol, kSymbolPoints, HL::ink);
    } else if (d.dot) {
        // The painter is shared with the rest of the list, so its pen, brush and hints are put
        // back afterwards.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(*d.dot);
        painter.drawEllipse(
            QRectF(box.left(), std::round(box.center().y() - kDot / 2), kDot, kDot));
        painter.restore();
    }
}

qreal DecorPainter::trailingWidth(const ListRow& row) const {
    const RowDecor d = decor(row);
    qreal width = d.tag.isEmpty() ? 0 : tag(d).sizeHint().width();
    // The gap counts only between two parts: a tag of 45 and a chevron of 7 need 62, a chevron
    // alone 7.
    if (d.chevron)
        width += (width > 0 ? kGap : 0) + chevronWidth();
    return width;
}

void DecorPainter::paintTrailing(QPainter& painter, const QRectF& box, const ListRow& row) const {
    const RowDecor d = decor(row);
    // The tag sits at the left edge and the chevron at the right, so the gap appears only if the
    // box is as wide as trailingWidth answered.
    if (!d.tag.isEmpty())
        paintWidget(painter, tag(d), box, Qt::AlignLeft | Qt::AlignVCenter);
    if (d.chevron) {
        const qreal w = chevronWidth();
        drawSymbol(painter, QRectF(box.right() - w, box.top(), w, box.height()), "chevron.right",
                   kChevronPoints, HL::faint, QFont::DemiBold);
    }
}

} // namespace Kit
