#pragma once

// Containers and labels the screens build their lists and figures from: the card `HLGroup`
// stacking rows with hairlines, the row `HLRow`, the two-line `RowText`, the padded card `Tile`,
// its figure form `StatTile` and the row of tiles `TileRow`, the caption `SectionLabel`, the
// glyphs `Chevron` and `SymbolView`, and the status `Dot`.

#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/Text.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

// A white card stacking its items with a full-width hairline between each two that are shown.
// Items hidden later lose their hairline with them.
class HLGroup : public QWidget, public Kit::Shadowed, public Kit::ShadowHost {
    Q_OBJECT
public:
    explicit HLGroup(QWidget* parent = nullptr);

    void add(QWidget* item);
    // Puts an item at `position` among the items (0 first; past the end: last).
    void insert(int position, QWidget* item);
    // Puts `item` where the item at `position` is, and removes and deletes (later) that one.
    void replace(int position, QWidget* item);
    // Removes and deletes (later) one item, or all of them.
    void remove(QWidget* item);
    void clear();
    QList<QWidget*> items() const;
    // The item's position among the items; -1 when it is not one of them.
    int indexOf(const QWidget* item) const;

    // The card's outline in its own coordinates; rows clip their highlight to it.
    QPainterPath surface() const;
    Kit::RoundedRect shadowShape() const override;
    Kit::Shadow shadow() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncSeparators();

    struct Entry {
        QWidget* separator;
        QWidget* item;
    };
    QVBoxLayout* m_stack;
    std::vector<Entry> m_entries;
};

// A list row: its children side by side, 10 points apart, inset 12 × 6, at least `minHeight`
// high. With an action the whole row is clickable and highlights under the pointer; a screen
// reader then sees a button named by the row's accessible name, or else by the title of the
// first `RowText` in it.
class HLRow : public QWidget {
    Q_OBJECT
public:
    HLRow(int minHeight, std::function<void()> action = {}, QWidget* parent = nullptr);

    void add(QWidget* child, int stretch = 0);
    void addStretch();
    QHBoxLayout* box() const { return m_box; }
    void setAction(std::function<void()> action);
    bool hasAction() const { return bool(m_action); }
    bool hovered() const { return m_hover; }
    // Runs the action as a click would.
    void trigger();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QHBoxLayout* m_box;
    std::function<void()> m_action;
    bool m_hover = false;
    bool m_pressed = false;
};

namespace Kit {

// Which of a row's two texts are monospaced, written with designated initialisers:
// `{.monoSubtitle = true}`. Used by `RowText` and by `PaintedList` for all its rows.
struct RowTextOptions {
    bool monoTitle = false;
    bool monoSubtitle = false;
};

} // namespace Kit

// A row's title (13 points, medium) over an optional muted subtitle (12 points), each on one
// line; takes all the width offered.
class RowText : public QWidget {
    Q_OBJECT
public:
    RowText(const QString& title, std::optional<QString> subtitle = std::nullopt,
            Kit::RowTextOptions options = {}, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(std::optional<QString> subtitle);
    Kit::TextLine* title() const { return m_title; }
    Kit::TextLine* subtitle() const { return m_subtitle; }

private:
    Kit::TextLine* m_title;
    Kit::TextLine* m_subtitle;
};

// A padded white card stacking its children 2 points apart, inset 12 × 11.
class Tile : public QWidget, public Kit::Shadowed, public Kit::ShadowHost {
    Q_OBJECT
public:
    explicit Tile(QWidget* parent = nullptr);

    void add(QWidget* child);
    QVBoxLayout* stack() const { return m_stack; }

    Kit::RoundedRect shadowShape() const override;
    Kit::Shadow shadow() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_stack;
};

// Tiles side by side, 8 points apart, sharing the width equally. Each keeps the height of its
// own content and sits centred on the row's height (or at its top, with `Qt::AlignTop`), so a
// tall neighbour never spreads a tile's lines apart.
class TileRow : public QWidget {
    Q_OBJECT
public:
    explicit TileRow(Qt::Alignment alignment = Qt::AlignVCenter, QWidget* parent = nullptr);

    void add(QWidget* tile);
    QHBoxLayout* box() const { return m_box; }

private:
    QHBoxLayout* m_box;
    Qt::Alignment m_alignment;
};

// A figure on a tile: its label, the value (shrinking step by step down to 0.7 of `size`
// before it is cut) and an optional monospaced change.
class StatTile : public Tile {
    Q_OBJECT
public:
    StatTile(const QString& label, const QString& value, std::optional<QString> delta, qreal size,
             QWidget* parent = nullptr);

    void setValue(const QString& value);
    void setDelta(std::optional<QString> delta);
    Kit::TextLine* labelLine() const { return m_label; }
    Kit::TextLine* valueLine() const { return m_value; }
    Kit::TextLine* deltaLine() const { return m_delta; }

private:
    Kit::TextLine* m_label;
    Kit::TextLine* m_value;
    Kit::TextLine* m_delta;
};

// The upper-case caption above a group, with an optional text at the trailing edge.
class SectionLabel : public QWidget {
    Q_OBJECT
public:
    SectionLabel(const QString& left, std::optional<QString> right = std::nullopt,
                 QWidget* parent = nullptr);

    void setTexts(const QString& left, std::optional<QString> right);
    // The captions' face: 11 points, medium, monospaced, tracking 0.66.
    static QFont textFont();
    Kit::TextLine* left() const { return m_left; }
    Kit::TextLine* right() const { return m_right; }

private:
    Kit::TextLine* m_left;
    Kit::TextLine* m_right;
};

namespace Kit {

// A caption directly above what it names (a group, an editor, a note): stacked with no space
// between, taking the width offered.
QWidget* captioned(SectionLabel* caption, const QList<QWidget*>& content);

} // namespace Kit

// A symbol drawn at a text size, centred in a frame of its own size or of a given one.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(Kit::Symbol symbol, qreal points, const QColor& color,
               QFont::Weight weight = QFont::Normal, QSize frame = QSize(),
               QWidget* parent = nullptr);

    void setSymbol(Kit::Symbol symbol);
    void setColor(const QColor& color);
    Kit::Symbol symbol() const { return m_symbol; }
    QColor color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kit::Symbol m_symbol;
    qreal m_points;
    QColor m_color;
    QFont::Weight m_weight;
    QSize m_frame;
};

// The disclosure glyph at the end of a row that opens something.
class Chevron : public SymbolView {
    Q_OBJECT
public:
    explicit Chevron(QWidget* parent = nullptr);
};

// A 7 × 7 status dot.
class Dot : public QWidget {
    Q_OBJECT
public:
    explicit Dot(const QColor& color, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return m_color; }

    QSize sizeHint() const override { return QSize(7, 7); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};
