/*
 * Draws a list of rows on a single widget and does itself what a widget per row would do: hit
 * testing, hover, presses, keys, tooltips and accessibility. `rowRect` and `rowAt` translate
 * between indexes and pixels for painting, the mouse and screen readers alike. The hovered,
 * current and pressed rows are held as indexes, so `setRows` looks the first two up again by id
 * and drops the third. Mouse, keyboard and screen reader presses all end in `activate`. A
 * generation number tells the accessible side when its row objects are out of date.
 */
#include "kit/PaintedList.h"

#include "kit/Focus.h"
#include "kit/Fonts.h"
#include "kit/Palette.h"
#include "kit/PlainText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QHash>
#include <QHelpEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace Kit {

namespace {

QFont titleFont(bool mono) {
    return font(13, QFont::Medium, mono ? Design::mono : Design::standard);
}

QFont subtitleFont(bool mono) {
    return font(12, QFont::Normal, mono ? Design::mono : Design::standard);
}

} // namespace

// ---- RowPainter -----------------------------------------------------------------------------

qreal RowPainter::leadingWidth(const ListRow&) const {
    // A width of 0 means nothing on this side: `paintRow` then skips `paintLeading` and takes no
    // gap off the text.
    return 0;
}

void RowPainter::paintLeading(QPainter&, const QRectF&, const ListRow&) const {}

qreal RowPainter::trailingWidth(const ListRow&) const {
    return 0;
}

void RowPainter::paintTrailing(QPainter&, const QRectF&, const ListRow&) const {}

// The box and the position are both in the list's coordinates, so an override can answer
// differently for parts of the row.
QString RowPainter::tooltipAt(const ListRow& row, const QRectF&, QPointF) const {
    return row.tooltip;
}

// Stamps a widget into a painting at its size hint, cut down to the box. Without a centre, right
// or bottom flag it goes to the top left; a widget 30 wide centred in a box of 100 starts 35 in.
void paintWidget(QPainter& painter, QWidget& widget, const QRectF& box, Qt::Alignment alignment) {
    // The box counts as at least 1 × 1, so an empty one does not shrink the widget to nothing.
    const QSize size = widget.sizeHint().boundedTo(box.size().toSize().expandedTo(QSize(1, 1)));
    if (widget.size() != size)
        widget.resize(size);
    // A widget that was never shown may not have been laid out, so its children are placed now, at
    // the new size.
    if (QLayout* layout = widget.layout())
        layout->activate();
    qreal x = box.left();
    if (alignment & Qt::AlignHCenter)
        x += (box.width() - size.width()) / 2;
    else if (alignment & Qt::AlignRight)
        x += box.width() - size.width();
    qreal y = box.top();
    if (alignment & Qt::AlignVCenter)
        y += (box.height() - size.height()) / 2;
    else if (alignment & Qt::AlignBottom)
        y += box.height() - size.height();
    painter.save();
    // Whole pixels keep text and thin lines from blurring.
    painter.translate(std::round(x), std::round(y));
    // Without the window background flag the widget's own backdrop is left out and what is already
    // painted shows through.
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.restore();
}

// ---- Accessibility --------------------------------------------------------------------------

namespace {

// One row as a screen reader sees it: a button named by the row's title.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The list is held by a `QPointer`, so this object turns invalid when the list is destroyed.
    // The index is fixed, which is why `ListAccessible` discards these objects when the row ids
    // change.
    RowAccessible(PaintedList* list, int index)
        : m_list(list)
        , m_index(index) {}

    bool isValid() const override { return m_list && m_index < m_list->rowCount(); }
    // No `QObject` stands behind a row, so Qt cannot find this interface by object;
    // `ListAccessible::child` registers it by hand.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return m_list && m_list->window() ? m_list->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override {
        return isValid() && !m_list->row(m_index).inert ? QAccessible::Button
                                                        : QAccessible::ListItem;
    }

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        const ListRow& row = m_list->row(m_index);
        if (t == QAccessible::Name)
            return row.title;
        if (t == QAccessible::Description)
            return row.subtitle.value_or(QString());
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid())
            return {};
        // `rowRect` is in the list's coordinates, while screen readers expect screen coordinates.
        const QRect local = m_list->rowRect(m_index);
        return QRect(m_list->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = m_list->clickable();
        // Qt gives the focus to the list as a whole, so a row counts as focused when it is the
        // current row of a focused list.
        s.focused = m_list->hasFocus() && m_list->currentRow() == m_index;
        s.hotTracked = m_list->hoveredRow() == m_index;
        s.invisible = !m_list->isVisible();
        return s;
    }

    // Qt asks for the action interface through this cast; without it the press action would not be
    // found.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override {
        return isValid() && m_list->actionable(m_index) ? QStringList{pressAction()}
                                                        : QStringList{};
    }
    void doAction(const QString& name) override {
        // `activate` checks the row once more, so a press on an inert row does nothing.
        if (name == pressAction() && isValid())
            m_list->activate(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<PaintedList> m_list;
    int m_index;
};

// The list: its rows are its children, made on demand and kept until the rows change.
class ListAccessible : public QAccessibleWidget {
public:
    explicit ListAccessible(PaintedList* list)
        : QAccessibleWidget(list, QAccessible::List) {}
    ~ListAccessible() override { forget(); }

    PaintedList* list() const { return static_cast<PaintedList*>(widget()); }

    int childCount() const override { return list()->rowCount(); }

    // Gives the same object for the same index until the generation changes. The old objects are
    // dropped at the next request, not at the moment the rows change.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= list()->rowCount())
            return nullptr;
        if (m_generation != list()->generation()) {
            forget();
            m_generation = list()->generation();
        }
        if (const auto found = m_children.constFind(index); found != m_children.constEnd())
            return QAccessible::accessibleInterface(*found);
        auto* row = new RowAccessible(list(), index);
        // Registering puts the object in Qt's accessibility cache, so only its id is kept here and
        // `forget` deletes it through that id.
        m_children.insert(index, QAccessible::registerAccessibleInterface(row));
        return row;
    }

    // Searches only the children made so far, and answers -1 for those left over from an earlier
    // generation.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto it = m_children.constBegin(); it != m_children.constEnd(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return m_generation == list()->generation() ? it.key() : -1;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const int index = list()->rowAt(list()->mapFromGlobal(QPoint(x, y)));
        return index < 0 ? nullptr : child(index);
    }

private:
    // Const, with mutable members, because the const `child` has to clear the cache.
    void forget() const {
        for (const QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
        m_children.clear();
    }

    mutable QHash<int, QAccessible::Id> m_children;
    mutable quint64 m_generation = 0;
};

// Qt tries a class name and then those of its base classes, so this also serves subclasses of the
// list. Null leaves the object to other factories.
QAccessibleInterface* listAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("Kit::PaintedList") && object && object->isWidgetType())
        return new ListAccessible(static_cast<PaintedList*>(object));
    return nullptr;
}

} // namespace

// ---- PaintedList ----------------------------------------------------------------------------

PaintedList::PaintedList(QWidget* parent)
    : HLGroup(parent) {
    // A static local installs the factory once, with the first list, however many lists follow.
    static const bool installed = (QAccessible::installFactory(listAccessible), true);
    Q_UNUSED(installed);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, moves arrive only while a button is held and the hover could not follow
    // the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

PaintedList::~PaintedList() = default;

void PaintedList::setRowHeight(int height) {
    if (height == m_rowHeight)
        return;
    // At least 1, so a height of 0 or less still leaves rows that can be drawn and hit.
    m_rowHeight = std::max(1, height);
    updateGeometry();
    update();
}

void PaintedList::setMono(Kit::RowTextOptions options) {
    m_monoTitle = options.monoTitle;
    m_monoSubtitle = options.monoSubtitle;
    update();
}

void PaintedList::setPainter(std::shared_ptr<const RowPainter> painter) {
    m_painter = std::move(painter);
    update();
}

void PaintedList::setOnActivate(std::function<void(const QString&)> action) {
    m_onActivate = std::move(action);
    // Without an action there is nothing to press, so the list leaves the tab order and the
    // highlight goes.
    setFocusPolicy(m_onActivate ? Qt::TabFocus : Qt::NoFocus);
    if (!m_onActivate)
        setHover(-1);
    update();
}

void PaintedList::setOnContextMenu(std::function<void(const QString&, const QPoint&)> action) {
    m_onContextMenu = std::move(action);
}

// Swaps in new rows while hover and current row stay with their ids, wherever these now are. With
// an unchanged count only the span of changed rows is repainted: if rows 2 and 5 differ, that is 2
// to 5.
void PaintedList::setRows(std::vector<ListRow> rows) {
    // The ids are read before the rows are replaced, since the old indexes may point at other rows
    // afterwards.
    const QString hovered = m_hover >= 0 ? m_rows[std::size_t(m_hover)].id : QString();
    const QString current = m_current >= 0 ? m_rows[std::size_t(m_current)].id : QString();
    const bool sameCount = rows.size() == m_rows.size();
    bool sameIds = sameCount;
    if (sameCount) {
        // One repaint over the changed rows (a region of many rects costs more than it saves).
        int first = -1;
        int last = -1;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i] == m_rows[i])
                continue;
            sameIds = sameIds && rows[i].id == m_rows[i].id;
            first = first < 0 ? int(i) : first;
            last = int(i);
        }
        if (first >= 0)
            update(rowRect(first).united(rowRect(last)));
    }
    m_rows = std::move(rows);
    // Accessible rows read title and subtitle live, so only changed ids or a changed count make
    // them out of date.
    if (!sameIds)
        ++m_generation;
    if (!sameCount) {
        // The height depends on the count, so the layout is told as well.
        updateGeometry();
        update();
    }
    // Set directly and not through `setCurrentRow`, so new data neither scrolls the view nor
    // announces a focus change. A row that is gone gives -1.
    m_current = current.isEmpty() ? -1 : indexOf(current);
    // A press begun on the old rows is dropped, so its release cannot activate whatever row has
    // moved under the pointer.
    m_pressed = -1;
    // Rows can shift under a resting pointer without a mouse event, so the last known position
    // decides. Otherwise the hover follows its id.
    if (m_pointer && clickable())
        hoverAt(*m_pointer);
    else
        m_hover = hovered.isEmpty() ? -1 : indexOf(hovered);
}

// Searches from the front, so of rows with the same id the first is found; -1 when there is none.
int PaintedList::indexOf(const QString& id) const {
    const auto it =
        std::find_if(m_rows.begin(), m_rows.end(), [&id](const ListRow& r) { return r.id == id; });
    return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

QRect PaintedList::rowRect(int index) const {
    return QRect(0, index * stride(), width(), m_rowHeight);
}

int PaintedList::rowAt(QPoint pos) const {
    if (pos.x() < 0 || pos.x() >= width() || pos.y() < 0)
        return -1;
    // With a stride of 45 and rows 44 high, y = 50 is row 1, while y = 44 falls in stride 0 but
    // below its row and gives -1.
    const int index = pos.y() / stride();
    if (index >= rowCount() || pos.y() - index * stride() >= m_rowHeight)
        return -1; // past the end, or on a hairline
    return index;
}

// The shared test for hover, press and activation. It accepts any index, so the -1 of `rowAt` can
// be passed straight in.
bool PaintedList::actionable(int index) const {
    return clickable() && index >= 0 && index < rowCount() && !row(index).inert;
}

QString PaintedList::tooltipAt(QPoint pos) const {
    const int index = rowAt(pos);
    if (index < 0)
        return {};
    const ListRow& r = row(index);
    return m_painter ? m_painter->tooltipAt(r, QRectF(rowRect(index)), QPointF(pos)) : r.tooltip;
}

void PaintedList::activate(int index) {
    if (!actionable(index))
        return;
    // The action may change the route: nothing here touches the list after it.
    const auto action = m_onActivate;
    // Callback and id are copied because the action may replace either one, or the list itself,
    // while it runs.
    const QString id = row(index).id;
    action(id);
}

// Clamps instead of wrapping, so moving up from the first row stays there; an empty list has -1.
// Both the old and the new row are repainted, as the ring moves between them.
void PaintedList::setCurrentRow(int index) {
    index = rowCount() == 0 ? -1 : std::clamp(index, 0, rowCount() - 1);
    if (index == m_current)
        return;
    updateRow(m_current);
    m_current = index;
    updateRow(m_current);
    ensureVisible(m_current);
    if (m_current >= 0 && hasFocus() && QAccessible::isActive()) {
        // The widget focus does not change when the current row does, so screen readers are told
        // by child index.
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(m_current);
        QAccessible::updateAccessibility(&event);
    }
}

QSize PaintedList::sizeHint() const {
    const int n = rowCount();
    // One pixel lies between neighbouring rows and none after the last: three rows of 44 take 3 ×
    // 44 + 2 = 134.
    return QSize(0, n == 0 ? 0 : n * m_rowHeight + (n - 1));
}

void PaintedList::updateRow(int index) {
    if (index >= 0 && index < rowCount())
        update(rowRect(index));
}

void PaintedList::hoverAt(QPoint pos) {
    const int index = rowAt(pos);
    // Inert rows and the hairlines between rows clear the highlight.
    setHover(actionable(index) ? index : -1);
}

void PaintedList::setHover(int index) {
    if (index == m_hover)
        return;
    updateRow(m_hover);
    m_hover = index;
    updateRow(m_hover);
}

// Climbs to the nearest scroll area that has this list inside its content and scrolls only that
// one; without such an area nothing happens.
void PaintedList::ensureVisible(int index) {
    if (index < 0)
        return;
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(this))
            continue;
        const QPoint centre = mapTo(area->widget(), rowRect(index).center());
        // The margin around the centre covers half a row and 2 pixels more, so the whole row comes
        // into view: 24 each way for a height of 44.
        area->ensureVisible(centre.x(), centre.y(), 0, m_rowHeight / 2 + 2);
        return;
    }
}

// ---- Painting -------------------------------------------------------------------------------

void PaintedList::paintEvent(QPaintEvent* event) {
    // The base class paints first, so the rows lie on top of it.
    HLGroup::paintEvent(event);
    if (m_rows.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRect exposed = event->rect();
    // Only rows touching the exposed part are painted: with a stride of 45, pixels 100 to 199 need
    // rows 2 to 4.
    const int first = std::max(0, exposed.top() / stride());
    const int last = std::min(rowCount() - 1, exposed.bottom() / stride());
    for (int i = first; i <= last; ++i) {
        // The hairline is the pixel above a row's top, so the first row has none.
        if (i > 0)
            painter.fillRect(QRectF(0, i * stride() - 1, width(), 1), HL::line);
        paintRow(painter, i);
    }
}

void PaintedList::paintRow(QPainter& painter, int index) const {
    const QRect box = rowRect(index);
    const ListRow& r = row(index);

    // `setRows` can carry the hover over to a row that has become inert, so the row is tested
    // again here.
    if (index == m_hover && actionable(index)) {
        // The highlight keeps to the card's rounded corners and leaves its border.
        const QPainterPath inner =
            continuousRect(QRectF(rect()).adjusted(1, 1, -1, -1), kCardRadius - 1);
        QPainterPath fill;
        fill.addRect(QRectF(box));
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(fill.intersected(inner), HL::paper);
        painter.restore();
    }

    const QRectF content = QRectF(box).adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY);
    qreal left = content.left();
    qreal right = content.right();
    if (m_painter) {
        // Each side part takes its width and one gap from the room for the text, and a part
        // without width takes neither.
        if (const qreal w = m_painter->leadingWidth(r); w > 0) {
            m_painter->paintLeading(painter, QRectF(left, content.top(), w, content.height()), r);
            left += w + kGap;
        }
        if (const qreal w = m_painter->trailingWidth(r); w > 0) {
            m_painter->paintTrailing(painter, QRectF(right - w, content.top(), w, content.height()),
                                     r);
            right -= w + kGap;
        }
    }

    // The texts as a `RowText` stacks them: two whole-pixel lines, centred in the row.
    const QFont title = titleFont(m_monoTitle);
    const QFont subtitle = subtitleFont(m_monoSubtitle);
    const LineMetrics tm = lineMetrics(title);
    const LineMetrics sm = lineMetrics(subtitle);
    // Each line is rounded up by itself: heights of 15.6 and 14.4 make 16 and 15, a block of 31.
    const int titleHeight = int(std::ceil(tm.height()));
    const int subtitleHeight = r.subtitle ? int(std::ceil(sm.height())) : 0;
    const int block = titleHeight + subtitleHeight;
    // The inset cancels out, so the block is centred in the full row: 31 in a row of 56 starts
    // 12.5 below its top.
    const qreal top = box.top() + kInsetY + (box.height() - 2 * kInsetY - block) / 2;
    // Wide side parts can use up the row, so the room stops at 0 and does not turn negative.
    const qreal room = std::max<qreal>(0, right - left);
    painter.setPen(HL::ink);
    drawText(painter, QPointF(left, top + (titleHeight - tm.height()) / 2 + tm.ascent), title,
             elide(title, r.title, room));
    if (r.subtitle) {
        painter.setPen(HL::muted);
        drawText(painter,
                 QPointF(left, top + titleHeight + (subtitleHeight - sm.height()) / 2 + sm.ascent),
                 subtitle, elide(subtitle, *r.subtitle, room));
    }

    // The ring shows only while the keyboard is in use; a mouse press hides it but leaves the
    // current row as it is.
    if (index == m_current && m_keyboardFocus && hasFocus()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ring = HL::ink;
        ring.setAlphaF(0.3);
        painter.strokePath(continuousRect(QRectF(box).adjusted(2.5, 2.5, -2.5, -2.5), 6),
                           QPen(ring, 1.5));
        painter.restore();
    }
}

// ---- Events ---------------------------------------------------------------------------------

bool PaintedList::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = tooltipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // The row's rectangle limits the tip: it goes when the pointer leaves the row, so the
            // next row can show its own.
            QToolTip::showText(help->globalPos(), tooltip(text), this, rowRect(rowAt(help->pos())));
        }
        // Handled even when there is no text, so the widget's own tooltip does not appear instead.
        return true;
    }
    return HLGroup::event(event);
}

void PaintedList::mouseMoveEvent(QMouseEvent* event) {
    // Stored even when the list is not clickable, since `setRows` reads it later, when that may
    // have changed.
    m_pointer = event->position().toPoint();
    if (clickable())
        hoverAt(*m_pointer);
    HLGroup::mouseMoveEvent(event);
}

void PaintedList::leaveEvent(QEvent* event) {
    // With the position forgotten, `setRows` no longer puts a highlight under a pointer that is
    // gone.
    m_pointer.reset();
    m_pressed = -1;
    setHover(-1);
    HLGroup::leaveEvent(event);
}

void PaintedList::mousePressEvent(QMouseEvent* event) {
    const int index = rowAt(event->position().toPoint());
    // A press only remembers the row; the action waits for the release. Other buttons and inert
    // rows go to the base class.
    if (event->button() == Qt::LeftButton && actionable(index)) {
        m_pressed = index;
        if (m_keyboardFocus) {
            m_keyboardFocus = false;
            updateRow(m_current);
        }
        event->accept();
        return;
    }
    HLGroup::mousePressEvent(event);
}

void PaintedList::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = m_pressed;
    // Cleared before the action runs, so the press is used up whatever the action does.
    m_pressed = -1;
    if (event->button() == Qt::LeftButton && pressed >= 0 &&
        rowAt(event->position().toPoint()) == pressed) {
        // Runs only when the release is on the row that was pressed, so sliding off cancels. The
        // return follows at once because the action may have destroyed the list.
        activate(pressed);
        return;
    }
    HLGroup::mouseReleaseEvent(event);
}

void PaintedList::contextMenuEvent(QContextMenuEvent* event) {
    int index = -1;
    QPoint at = event->globalPos();
    // A menu asked for by key has no useful pointer position, so it opens at the centre of the
    // current row. Inert rows get a menu too, as only the index is tested.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        index = m_current;
        if (index >= 0)
            at = mapToGlobal(rowRect(index).center());
    } else {
        index = rowAt(event->pos());
    }
    if (index < 0 || !m_onContextMenu) {
        // An ignored event travels on to the parent widget, which may have a menu of its own.
        event->ignore();
        return;
    }
    const auto action = m_onContextMenu;
    action(row(index).id, at);
}

void PaintedList::keyPressEvent(QKeyEvent* event) {
    if (!clickable() || m_rows.empty()) {
        HLGroup::keyPressEvent(event);
        return;
    }
    // Any key brings the ring back, even one that is then passed on to the base class.
    m_keyboardFocus = true;
    switch (event->key()) {
    case Qt::Key_Up:
        // With no current row either arrow starts at the first; at the ends `setCurrentRow`
        // clamps, so the selection stays put.
        setCurrentRow(m_current < 0 ? 0 : m_current - 1);
        return;
    case Qt::Key_Down:
        setCurrentRow(m_current < 0 ? 0 : m_current + 1);
        return;
    case Qt::Key_Home:
        setCurrentRow(0);
        return;
    case Qt::Key_End:
        setCurrentRow(rowCount() - 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Without a current row this passes -1, which `activate` turns down.
        activate(m_current);
        return;
    default:
        HLGroup::keyPressEvent(event);
    }
}

void PaintedList::focusInEvent(QFocusEvent* event) {
    HLGroup::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus = isKeyboardFocus(reason);
    // Tab enters at the first row and Shift+Tab at the last, but only when no row is current;
    // otherwise the earlier row is kept.
    if (m_current < 0 && !m_rows.empty())
        setCurrentRow(reason == Qt::BacktabFocusReason ? rowCount() - 1 : 0);
    // A kept row has not been repainted by `setCurrentRow`, and its ring may have to appear.
    updateRow(m_current);
}

void PaintedList::focusOutEvent(QFocusEvent* event) {
    HLGroup::focusOutEvent(event);
    // Takes the ring away; `m_current` is kept, so the focus comes back to the same row.
    updateRow(m_current);
}

} // namespace Kit
