#pragma once

// Containers and labels the screens build their lists and figures from: the card `HLGroup`
// stacking rows with hairlines, the row `HLRow`, the two-line `RowText`, the padded card `Tile`
// and its figure form `StatTile`, the caption `SectionLabel`, the glyphs `Chevron` and
// `SymbolView`, and the status `Dot`.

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
    // Removes and deletes (later) one item, or all of them.
    void remove(QWidget* item);
    void clear();
    QList<QWidget*> items() const;

    // The card's outline in its own coordinates; rows clip their highlight to it.
    QPainterPath surface() const;
    QPainterPath shadowShape() const override { return surface(); }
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
// high. With an action the whole row is clickable and highlights under the pointer.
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void run();

    QHBoxLayout* m_box;
    std::function<void()> m_action;
    bool m_hover = false;
    bool m_pressed = false;
};

// A row's title (13 points, medium) over an optional muted subtitle (12 points), each on one
// line; takes all the width offered.
class RowText : public QWidget {
    Q_OBJECT
public:
    RowText(const QString& title, std::optional<QString> subtitle = std::nullopt, bool mono = false,
            bool monoTitle = false, QWidget* parent = nullptr);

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

    QPainterPath shadowShape() const override;
    Kit::Shadow shadow() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_stack;
};

// A figure on a tile: its label, the value (shrinking to 0.7 of `size` before it is cut) and an
// optional monospaced change.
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
    Kit::TextLine* left() const { return m_left; }
    Kit::TextLine* right() const { return m_right; }

private:
    Kit::TextLine* m_left;
    Kit::TextLine* m_right;
};

// A symbol drawn at a text size, centred in a frame of its own size or of a given one.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(Kit::Symbol symbol, qreal points, const QColor& color,
               QFont::Weight weight = QFont::Normal, QSize frame = QSize(), QWidget* parent = nullptr);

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};
