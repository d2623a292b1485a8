/*
 * Builds and paints the white cards, rows, tiles, captions and small glyphs that lists and figures
 * are composed of. A group keeps its entries in step with its layout and watches its items being
 * shown or hidden, so that the hairlines follow. Clicks, keys and a screen reader's press on a row
 * all end in one trigger function, and the row paints its own highlight, clipped to the group it
 * sits in. Optional texts share one rule throughout: an absent value hides the line, while an
 * empty string keeps it. Text lines are put into a layout before their visibility is set, because
 * showing a widget without a parent would open it as a window.
 */
#include "kit/Cards.h"

#include "kit/Focus.h"
#include "kit/Fonts.h"
#include "kit/Palette.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// The 1-point hairline between two items of a group.
class Hairline : public QWidget {
public:
    Hairline() {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), HL::line);
    }
};

// Shared by groups and tiles, so both kinds of card cast the same shadow.
const Kit::Shadow kCardShadow{HL::cardShadow, 1, 1};

} // namespace

// ---- HLGroup --------------------------------------------------------------------------------

HLGroup::HLGroup(QWidget* parent)
    : QWidget(parent)
    , m_stack(new QVBoxLayout(this)) {
    // No margins or spacing: items and hairlines reach the card's edges, and the rows supply their
    // own inset.
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void HLGroup::add(QWidget* item) {
    insert(int(m_entries.size()), item);
}

// Entry i takes layout slots 2i (hairline) and 2i + 1 (item), and `m_entries` must stay in that
// same order. Inserting at 1 among three entries puts the hairline in slot 2 and the item in slot
// 3, which moves the old entry 1 to slots 4 and 5. The layout gives both widgets the card as their
// parent.
void HLGroup::insert(int position, QWidget* item) {
    position = std::clamp(position, 0, int(m_entries.size()));
    auto* separator = new Hairline;
    m_stack->insertWidget(2 * position, separator);
    m_stack->insertWidget(2 * position + 1, item);
    // Lets `eventFilter` hear when the item is shown or hidden later on.
    item->installEventFilter(this);
    m_entries.insert(m_entries.begin() + position, Entry{separator, item});
    syncSeparators();
}

// A position outside the entries, negative ones included, appends the item instead of being
// clamped as in `insert`. The entry keeps its hairline, so only the layout slot of the item
// changes hands.
void HLGroup::replace(int position, QWidget* item) {
    if (position < 0 || position >= int(m_entries.size())) {
        add(item);
        return;
    }
    QWidget* old = m_entries[std::size_t(position)].item;
    // Replacing an item by itself must stop here, or the code below would delete the widget that
    // is meant to stay.
    if (old == item)
        return;
    // The filter goes before `hide()`, so hiding the outgoing item doesn't run `syncSeparators`
    // while the entry is half changed.
    old->removeEventFilter(this);
    // `replaceWidget` hands back the layout item that held the old widget, and the caller owns it.
    // Deleting it leaves the widget itself alive.
    delete m_stack->replaceWidget(old, item);
    old->hide();
    old->deleteLater(); // the item may be the sender of the click that replaces it
    item->installEventFilter(this);
    m_entries[std::size_t(position)].item = item;
    syncSeparators();
}

int HLGroup::indexOf(const QWidget* item) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].item == item)
            return int(i);
    return -1;
}

// A widget that is not an item of this group is left untouched. Otherwise the hairline and the
// item leave together, which keeps the pairing of layout slots that `insert` counts on.
void HLGroup::remove(QWidget* item) {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [item](const Entry& e) { return e.item == item; });
    if (it == m_entries.end())
        return;
    // Taken off first, so that `hide()` below doesn't call back into `syncSeparators` while the
    // entry is still listed.
    item->removeEventFilter(this);
    for (QWidget* w : {it->separator, it->item}) {
        m_stack->removeWidget(w);
        w->hide();
        w->deleteLater(); // the item may be the sender of the click that removes it
    }
    m_entries.erase(it);
    syncSeparators();
}

void HLGroup::clear() {
    while (!m_entries.empty())
        remove(m_entries.back().item);
}

QList<QWidget*> HLGroup::items() const {
    QList<QWidget*> list;
    for (const Entry& e : m_entries)
        list.append(e.item);
    return list;
}

QPainterPath HLGroup::surface() const {
    return Kit::continuousRect(QRectF(rect()), Kit::kCardRadius);
}

Kit::RoundedRect HLGroup::shadowShape() const {
    return {QRectF(rect()), Kit::kCardRadius};
}

Kit::Shadow HLGroup::shadow() const {
    return kCardShadow;
}

// A hairline shows only when its own item is shown and some earlier item is too. With items
// hidden, shown, shown the hairlines are off, off, on, so the first visible item never has a line
// above it.
void HLGroup::syncSeparators() {
    bool shownBefore = false;
    for (const Entry& e : m_entries) {
        // `isHidden()` looks at the item's own state. `isVisible()` would be false for all items
        // while the card or a window around it is not on screen yet.
        const bool shown = !e.item->isHidden();
        e.separator->setVisible(shown && shownBefore);
        shownBefore = shownBefore || shown;
    }
}

// The `ToParent` events report a change of the item's own state, even while the card itself is
// hidden. The event is only observed and goes on to the item.
bool HLGroup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
        syncSeparators();
    return QWidget::eventFilter(watched, event);
}

void HLGroup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The card comes first, since its fill would otherwise cover the shadows.
    Kit::paintCard(painter, rect());
    Kit::paintShadows(painter, this);
}

// ---- HLRow ----------------------------------------------------------------------------------

namespace {

// A row as a screen reader sees it: a button when it has an action, named like the row.
class RowAccessible : public QAccessibleWidget {
public:
    explicit RowAccessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::Client) {}

    // The cast relies on `rowAccessible`, which creates this interface only for the class name
    // "HLRow".
    HLRow* row() const { return static_cast<HLRow*>(widget()); }

    QAccessible::Role role() const override {
        return row()->hasAction() ? QAccessible::Button : QAccessible::Client;
    }
    // A name or description set on the row itself wins and comes from the base class. The texts of
    // the `RowText` only fill in when those are empty, and a hidden subtitle is not offered as a
    // description.
    QString text(QAccessible::Text t) const override {
        const RowText* text = row()->findChild<RowText*>();
        if (t == QAccessible::Name && row()->accessibleName().isEmpty() && text)
            return text->title()->text();
        if (t == QAccessible::Description && row()->accessibleDescription().isEmpty() && text &&
            !text->subtitle()->isHidden())
            return text->subtitle()->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return row()->hasAction() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        if (name == pressAction())
            row()->trigger();
    }
};

// Returning null tells Qt that this factory doesn't handle the object, so that it goes on to look
// for another interface.
QAccessibleInterface* rowAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("HLRow") && object && object->isWidgetType())
        return new RowAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

HLRow::HLRow(int minHeight, std::function<void()> action, QWidget* parent)
    : QWidget(parent)
    , m_box(new QHBoxLayout(this)) {
    // The static initialiser runs once, with the first row built, so the factory is registered a
    // single time however many rows follow.
    static const bool installed = (QAccessible::installFactory(rowAccessible), true);
    Q_UNUSED(installed);
    m_box->setContentsMargins(12, 6, 12, 6);
    m_box->setSpacing(10);
    setMinimumHeight(minHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAttribute(Qt::WA_Hover);
    setAction(std::move(action));
    // Rows span their card: the ring lies inside the row.
    Kit::trackFocusRing(
        this,
        [this] {
            return Kit::RoundedRect{QRectF(rect()), 8};
        },
        true);
}

void HLRow::add(QWidget* child, int stretch) {
    m_box->addWidget(child, stretch);
}

void HLRow::addStretch() {
    m_box->addStretch(1);
}

// An empty function makes the row passive: it leaves the Tab order, and the repaint removes a
// highlight that may be showing. With an action the row takes focus from the Tab key but not from
// a click.
void HLRow::setAction(std::function<void()> action) {
    m_action = std::move(action);
    setFocusPolicy(m_action ? Qt::TabFocus : Qt::NoFocus);
    update();
}

void HLRow::paintEvent(QPaintEvent*) {
    if (!m_hover || !m_action)
        return;
    QPainterPath fill;
    fill.addRect(QRectF(rect()));
    // Inside a group the highlight keeps to the card's rounded corners and leaves its border.
    if (const auto* group = qobject_cast<const HLGroup*>(parentWidget())) {
        // The path starts in the group's coordinates and is moved into the row's. For a row at (0,
        // 48) in a group 300 × 144, the inner area from (1, 1) to (299, 143) becomes (1, -47) to
        // (299, 95). A row 48 high then loses one point at each side and no corners, while a first
        // or last row is cut by the curves. The radius is one less because the area is inset by
        // one.
        const QRectF inner = QRectF(group->rect()).adjusted(1, 1, -1, -1);
        fill = fill.intersected(
            Kit::continuousRect(inner, Kit::kCardRadius - 1).translated(-QPointF(pos())));
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(fill, HL::paper);
}

void HLRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    m_hover = true;
    update();
}

void HLRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_hover = false;
    // Drops a pending press as well, so a later release runs nothing without a new press.
    m_pressed = false;
    update();
}

// Accepting the press keeps the event with the row. Without an action, or for another button, the
// base class lets it pass on to the parent.
void HLRow::mousePressEvent(QMouseEvent* event) {
    if (m_action && event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// A click needs a left press and a left release inside the row, so dragging off before letting go
// cancels it. Releasing any other button in between also clears the pending press.
void HLRow::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    // Cleared before `trigger()`, because the row may be gone once the action has run.
    m_pressed = false;
    if (click)
        trigger();
    else
        QWidget::mouseReleaseEvent(event);
}

void HLRow::keyPressEvent(QKeyEvent* event) {
    if (m_action && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                     event->key() == Qt::Key_Enter)) {
        trigger();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HLRow::trigger() {
    // The action may replace the screen this row is on: nothing here touches the row after it.
    if (m_action) {
        // Runs a copy, because the action may call `setAction` or delete the row, which would
        // destroy the stored function while it is still executing.
        const auto action = m_action;
        action();
    }
}

// ---- RowText --------------------------------------------------------------------------------

RowText::RowText(const QString& title, std::optional<QString> subtitle, Kit::RowTextOptions options,
                 QWidget* parent)
    : QWidget(parent)
    , m_title(new Kit::TextLine(
          title,
          Kit::font(13, QFont::Medium,
                    options.monoTitle ? Kit::Design::mono : Kit::Design::standard),
          HL::ink))
    , m_subtitle(new Kit::TextLine(
          subtitle.value_or(QString()),
          Kit::font(12, QFont::Normal,
                    options.monoSubtitle ? Kit::Design::mono : Kit::Design::standard),
          HL::muted)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_title->setExpanding(true);
    m_subtitle->setExpanding(true);
    stack->addWidget(m_title);
    stack->addWidget(m_subtitle);
    // Comes after `addWidget`, which has given the line its parent. No subtitle hides the line and
    // frees its height; an empty one stays as a blank line.
    m_subtitle->setVisible(subtitle.has_value());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RowText::setTitle(const QString& title) {
    m_title->setText(title);
}

void RowText::setSubtitle(std::optional<QString> subtitle) {
    m_subtitle->setText(subtitle.value_or(QString()));
    m_subtitle->setVisible(subtitle.has_value());
}

// ---- Tile, TileRow and StatTile -------------------------------------------------------------

Tile::Tile(QWidget* parent)
    : QWidget(parent)
    , m_stack(new QVBoxLayout(this)) {
    m_stack->setContentsMargins(12, 11, 12, 11);
    m_stack->setSpacing(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Tile::add(QWidget* child) {
    m_stack->addWidget(child);
}

Kit::RoundedRect Tile::shadowShape() const {
    return {QRectF(rect()), Kit::kCardRadius};
}

Kit::Shadow Tile::shadow() const {
    return kCardShadow;
}

void Tile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Kit::paintCard(painter, rect());
    Kit::paintShadows(painter, this);
}

TileRow::TileRow(Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent)
    , m_box(new QHBoxLayout(this))
    , m_alignment(alignment & Qt::AlignVertical_Mask) {
    m_box->setContentsMargins(0, 0, 0, 0);
    m_box->setSpacing(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// With the width hint ignored and an equal stretch of 1, three tiles in a row 316 wide get (316 -
// 2 × 8) / 3 = 100 each.
void TileRow::add(QWidget* tile) {
    // Equal shares whatever each tile would like; the vertical alignment keeps each tile at the
    // height of its content.
    tile->setSizePolicy(QSizePolicy::Ignored, tile->sizePolicy().verticalPolicy());
    m_box->addWidget(tile, 1, m_alignment);
}

// The letter spacing of the value follows its size: at 20 points it is -0.015 × 20 = -0.3.
StatTile::StatTile(const QString& label, const QString& value, std::optional<QString> delta,
                   qreal size, QWidget* parent)
    : Tile(parent)
    , m_label(new Kit::TextLine(label, Kit::font(12), HL::muted))
    , m_value(new Kit::TextLine(
          value, Kit::font(size, QFont::Medium, Kit::Design::standard, -0.015 * size), HL::ink))
    , m_delta(new Kit::TextLine(delta.value_or(QString()),
                                Kit::font(11.5, QFont::Medium, Kit::Design::mono), HL::inkSoft)) {
    // Digits of equal width keep the figure from shifting sideways when `setValue` changes it.
    m_value->setTabularDigits(true);
    m_value->setMinimumScale(0.7);
    for (Kit::TextLine* line : {m_label, m_value, m_delta}) {
        line->setExpanding(true);
        add(line);
    }
    m_delta->setVisible(delta.has_value());
}

void StatTile::setValue(const QString& value) {
    m_value->setText(value);
}

void StatTile::setDelta(std::optional<QString> delta) {
    m_delta->setText(delta.value_or(QString()));
    m_delta->setVisible(delta.has_value());
}

// ---- SectionLabel ---------------------------------------------------------------------------

QFont SectionLabel::textFont() {
    return Kit::font(11, QFont::Medium, Kit::Design::mono, 0.66);
}

SectionLabel::SectionLabel(const QString& left, std::optional<QString> right, QWidget* parent)
    : QWidget(parent) {
    const QFont f = textFont();
    m_left = new Kit::TextLine(QString(), f, HL::muted);
    m_right = new Kit::TextLine(QString(), f, HL::muted);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 6);
    row->setSpacing(8);
    row->addWidget(m_left);
    row->addStretch(1);
    row->addWidget(m_right);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The lines start empty and get their texts here, so upper-casing and hiding are decided in
    // `setTexts` alone. It has to follow the layout calls, which give the lines their parent.
    setTexts(left, std::move(right));
}

void SectionLabel::setTexts(const QString& left, std::optional<QString> right) {
    m_left->setText(left.toUpper());
    m_right->setText(right.value_or(QString()).toUpper());
    m_right->setVisible(right.has_value());
}

// The block is returned without a parent, so the caller has to place it. The caption and the parts
// become its children and are deleted with it.
QWidget* Kit::captioned(SectionLabel* caption, const QList<QWidget*>& content) {
    auto* block = new QWidget;
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(caption);
    for (QWidget* part : content)
        stack->addWidget(part);
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return block;
}

// ---- Symbols and dots -----------------------------------------------------------------------

SymbolView::SymbolView(Kit::Symbol symbol, qreal points, const QColor& color, QFont::Weight weight,
                       QSize frame, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_points(points)
    , m_color(color)
    , m_weight(weight)
    , m_frame(frame) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setSymbol(Kit::Symbol symbol) {
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    // Another symbol may have another size, so the layout has to ask for `sizeHint` again; a new
    // colour only needs a repaint.
    updateGeometry();
    update();
}

void SymbolView::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
}

// Each axis is decided separately, and a default `QSize()` of -1 × -1 leaves both to the symbol. A
// frame of 16 × 0 around a symbol of 9.2 × 8.4 gives 16 × 9; rounding up keeps the edge of the
// symbol from being cut.
QSize SymbolView::sizeHint() const {
    const QSizeF ink = Kit::symbolSize(m_symbol, m_points);
    return QSize(m_frame.width() > 0 ? m_frame.width() : int(std::ceil(ink.width())),
                 m_frame.height() > 0 ? m_frame.height() : int(std::ceil(ink.height())));
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Kit::drawSymbol(painter, QRectF(rect()), m_symbol, m_points, m_color, m_weight);
}

Chevron::Chevron(QWidget* parent)
    : SymbolView("chevron.right", 10, HL::faint, QFont::Medium, QSize(), parent) {}

Dot::Dot(const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_color(color) {
    setFixedSize(7, 7);
}

void Dot::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void Dot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An outline would be centred on the circle's edge and spill half its width outside the 7 × 7
    // widget, where it is clipped.
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(0, 0, 7, 7));
}
