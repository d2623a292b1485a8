#pragma once

// A long list drawn by one widget: the group card with its rows, hairlines between them and the
// hover highlight, without a widget per row. A screen hands over its rows as values (`ListRow`)
// and a `RowPainter` for what stands around the two texts (a dot, a tag, a sparkline, a
// chevron); the list lays each row out as an `HLRow` holding those and a `RowText` would be laid
// out, and does the rest: hit-testing, clicks (press and release on one row), the context menu
// of a row, per-row tooltips, keyboard focus (Up, Down, Home, End; Return, Enter and Space
// activate) and per-row accessibility (each row is a button named by its title).
//
// Inside a screen's scrolling body it is as tall as its rows, with no scroll bars of its own;
// it paints only the rows in the exposed area, so a thousand rows cost what the visible ones do.

#include "kit/Cards.h"

#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Kit {

// One row as the screen sees it. `data` carries what the screen's painter needs (a colour, a
// list of values); rows are compared as a whole, so a row repaints when any of it changes.
struct ListRow {
    QString id;
    QString title;
    std::optional<QString> subtitle;
    QString tooltip; // plain text; empty: none (the painter may give tooltips of its own)
    QVariant data;
    // A row without an action in a list with one (a file among folders): it never highlights,
    // and a click or a key on it does nothing.
    bool inert = false;

    bool operator==(const ListRow&) const = default;
};

// What a screen draws around a row's texts. Boxes are in the list's coordinates and span the
// row's height less its insets; widths are points.
class RowPainter {
public:
    virtual ~RowPainter() = default;

    virtual qreal leadingWidth(const ListRow& row) const;
    virtual void paintLeading(QPainter& painter, const QRectF& box, const ListRow& row) const;
    virtual qreal trailingWidth(const ListRow& row) const;
    virtual void paintTrailing(QPainter& painter, const QRectF& box, const ListRow& row) const;
    // The tooltip at a point of a row (list coordinates); by default the row's own.
    virtual QString tooltipAt(const ListRow& row, const QRectF& rowRect, QPointF at) const;
};

// Draws a kit element (a `Tag`, a `Sparkline`, a `Chevron`) that is never shown itself at its
// size hint (cut to the box), aligned in `box`: a row painter keeps one such widget per kind,
// sets its state for each row, answers its size hint as the trailing width and stamps it, so
// painted rows look exactly like rows made of widgets. A stamp costs well under 0.1 ms.
void paintWidget(QPainter& painter, QWidget& widget, const QRectF& box,
                 Qt::Alignment alignment = Qt::AlignCenter);

class PaintedList : public HLGroup {
    Q_OBJECT
public:
    explicit PaintedList(QWidget* parent = nullptr);
    ~PaintedList() override;

    // A row's insets and the gap between its parts, as in an `HLRow`: a painter finds the boxes
    // it painted in a row's rect with them (its tooltips).
    static constexpr int kInsetX = 12;
    static constexpr int kInsetY = 6;
    static constexpr int kGap = 10;

    // The look of every row: its height (an `HLRow`'s minimum height) and monospaced texts.
    void setRowHeight(int height);
    void setMono(Kit::RowTextOptions options);
    void setPainter(std::shared_ptr<const RowPainter> painter);

    // A click (press and release on one row), or Return, Enter or Space on the focused row.
    // With an action, rows highlight under the pointer and the list takes keyboard focus.
    void setOnActivate(std::function<void(const QString& id)> action);
    // A right click, or the menu key on the focused row; `at` is in global coordinates.
    void setOnContextMenu(std::function<void(const QString& id, const QPoint& at)> action);

    // Shows these rows; repaints only those that changed. Hover and keyboard focus stay on the
    // row with the same id.
    void setRows(std::vector<ListRow> rows);

    int rowCount() const { return int(m_rows.size()); }
    const ListRow& row(int index) const { return m_rows.at(std::size_t(index)); }
    QString rowId(int index) const { return row(index).id; }
    int indexOf(const QString& id) const;
    // In the list's own coordinates.
    QRect rowRect(int index) const;
    int rowAt(QPoint pos) const; // -1 for none
    // Whether activating the row runs the action: the list has one and the row is not inert.
    bool actionable(int index) const;
    QString tooltipAt(QPoint pos) const;
    int hoveredRow() const { return m_hover; }
    int currentRow() const { return m_current; } // the row keyboard focus is on; -1 for none
    bool clickable() const { return bool(m_onActivate); }
    // Changes with every change of the row count or of a row's id (for accessibility caches).
    quint64 generation() const { return m_generation; }

    // Runs the activation of a row, as a click would.
    void activate(int index);
    void setCurrentRow(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void paintRow(QPainter& painter, int index) const;
    void setHover(int index);
    // Hover follows the pointer onto the rows that have an action.
    void hoverAt(QPoint pos);
    void updateRow(int index);
    void ensureVisible(int index);
    int stride() const { return m_rowHeight + 1; }

    std::vector<ListRow> m_rows;
    std::shared_ptr<const RowPainter> m_painter;
    std::function<void(const QString&)> m_onActivate;
    std::function<void(const QString&, const QPoint&)> m_onContextMenu;
    int m_rowHeight = 44;
    bool m_monoTitle = false;
    bool m_monoSubtitle = false;
    int m_hover = -1;
    int m_pressed = -1;
    int m_current = -1;
    bool m_keyboardFocus = false; // focus came from the keyboard: the current row shows a ring
    std::optional<QPoint> m_pointer;
    quint64 m_generation = 0;
};

} // namespace Kit
