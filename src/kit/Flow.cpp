/*
 * Wraps a row of children onto as many lines as a width needs, and keeps a list of tags in such a
 * row. One static sweep turns sizes into positions; the height for a width, the size hint and the
 * final placement all use it, so the height reported agrees with the lines placed. Empty items are
 * filtered out first, and the resulting points match the filtered list by index. The tag row adds
 * and removes at its end and hides itself when it has no tags.
 */
#include "kit/Flow.h"

#include "kit/Pills.h"

#include <algorithm>
#include <cmath>

// ---- FlowLayout -----------------------------------------------------------------------------

FlowLayout::Pass FlowLayout::layout(qreal width, const std::vector<QSizeF>& sizes, qreal spacing) {
    Pass pass;
    pass.points.reserve(sizes.size());
    qreal x = 0;
    qreal y = 0;
    qreal lineHeight = 0;
    for (const QSizeF& size : sizes) {
        // With width 100, spacing 6 and widths 40, 50, 30, the second child starts at 46 and ends
        // at 96, so it stays; the third would start at 102 and wraps. Testing `x > 0` stops an
        // overwide first child from leaving an empty line above it.
        if (x > 0 && x + size.width() > width) {
            y += lineHeight + spacing;
            x = 0;
            lineHeight = 0;
        }
        pass.points.emplace_back(x, y);
        x += size.width() + spacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    // No spacing follows the last line, and without children the height is 0.
    pass.size = QSizeF(width, y + lineHeight);
    return pass;
}

FlowLayout::FlowLayout(qreal spacing, QWidget* parent)
    : QLayout(parent)
    , m_spacing(spacing) {
    // The pass and `setGeometry` do not reckon with margins, so the style's default ones must be
    // cleared.
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, but deleting a widget's item leaves the widget alone.
FlowLayout::~FlowLayout() {
    for (QLayoutItem* item : std::as_const(m_items))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

int FlowLayout::count() const {
    return int(m_items.size());
}

// Qt walks a layout by rising index until it gets null, so an index out of range must give null.
QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

// Ownership of the item passes to the caller.
QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return Qt::Horizontal; // it takes the whole width offered, whatever its children need
}

// An item whose widget is hidden counts as empty, so it leaves no gap in the row.
std::vector<QLayoutItem*> FlowLayout::shown() const {
    std::vector<QLayoutItem*> items;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            items.push_back(item);
    return items;
}

FlowLayout::Pass FlowLayout::pass(qreal width) const {
    std::vector<QSizeF> sizes;
    for (const QLayoutItem* item : shown())
        sizes.emplace_back(item->sizeHint()); // each child at its ideal size
    return layout(width, sizes, m_spacing);
}

int FlowLayout::heightForWidth(int width) const {
    // Rounded up, so that fractional spacing cannot cut off the last line.
    return int(std::ceil(pass(width).size.height()));
}

QSize FlowLayout::sizeHint() const {
    const QSizeF size = pass(kIdealWidth).size;
    return QSize(int(kIdealWidth), int(std::ceil(size.height())));
}

QSize FlowLayout::minimumSize() const {
    return QSize(0, 0); // the height comes with the width (heightForWidth)
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    // This must be the same filtered list that `pass` measures, or points and items would no
    // longer pair up.
    const std::vector<QLayoutItem*> items = shown();
    const Pass placed = pass(rect.width());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QPointF at = placed.points[i];
        // Each position is rounded from its exact value, so rounding errors do not add up along a
        // line.
        items[i]->setGeometry(
            QRect(QPoint(rect.x() + int(std::lround(at.x())), rect.y() + int(std::lround(at.y()))),
                  items[i]->sizeHint()));
    }
}

// ---- FlowTags -------------------------------------------------------------------------------

FlowTags::FlowTags(const QStringList& tags, QWidget* parent)
    : QWidget(parent)
    , m_flow(new FlowLayout(6, this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setTags(tags);
}

void FlowTags::setTags(const QStringList& tags) {
    // The second test matters for a new row built without tags: the lists are already equal, but
    // the row still has to be hidden once.
    if (tags == this->tags() && m_collapsed == tags.isEmpty())
        return;
    // Going from three tags to two deletes the last one and relabels the first two in place.
    while (m_tags.size() > tags.size()) {
        Tag* tag = m_tags.takeLast();
        m_flow->removeWidget(tag);
        delete tag;
    }
    for (qsizetype i = 0; i < tags.size(); ++i) {
        if (i < m_tags.size()) {
            m_tags[i]->setText(tags[i]);
        } else {
            auto* tag = new Tag(tags[i], {.ring = true});
            m_flow->addWidget(tag);
            m_tags.append(tag);
        }
    }
    // Hidden while empty, so that it takes no room (nor the spacing around it) in a stack; shown
    // again only when it was hidden here.
    if (tags.isEmpty() && !m_collapsed)
        hide();
    else if (!tags.isEmpty() && m_collapsed)
        show();
    // Updated last, since the tests above compare the old state with the new list.
    m_collapsed = tags.isEmpty();
    updateGeometry();
}

QStringList FlowTags::tags() const {
    QStringList texts;
    for (const Tag* tag : m_tags)
        texts.append(tag->text());
    return texts;
}
