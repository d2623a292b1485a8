#pragma once

// Pull-down menus: the face a menu hangs from (`MenuButton`) and the items the screens put in
// it. A menu is built afresh each time it opens, so its items and check marks show the state of
// that moment; it pops up under its face and deletes itself when it closes.

#include "kit/Shapes.h"
#include "kit/Symbols.h"

#include <QAbstractButton>

#include <functional>

class QMenu;

namespace Kit {

// Adds an item that shows `title` exactly as written (an "&" stays an "&"), with a check mark
// when `checked`, and runs `action` when chosen.
QAction* addMenuItem(QMenu* menu, const QString& title, bool checked, std::function<void()> action);

// Marks an item as one that destroys something ("Remove"): its title is drawn in `HL.red`.
void markDestructive(QAction* item);

// A menu of the kit, in its face at 13 points.
QMenu* newMenu(QWidget* parent);

} // namespace Kit

class MenuButton : public QAbstractButton {
    Q_OBJECT
public:
    // The boxed face: the shown value and an up-and-down chevron, 6 points apart, 13-point medium
    // `HL.ink`, on white in a rounded box with a 1-point `HL.lineStrong` border.
    struct Box {
        qreal inset; // leading and trailing
        int height;
        qreal radius; // continuous corners
    };
    static constexpr Box kFilterBox{12, 28, 8}; // as beside a search field
    static constexpr Box kFieldBox{10, 26, 7};  // as in a form row

    using Builder = std::function<void(QMenu* menu)>;

    // A boxed face showing `value`; `label` is its accessible name.
    MenuButton(const QString& value, Box box, const QString& label, Builder build = {},
               QWidget* parent = nullptr);
    // A bare face: `symbol` at `points` in `color`, centred in `frame` (the "…" of a row is
    // "ellipsis", 12 points, `HL.inkSoft`, 22 × 22).
    MenuButton(Kit::Symbol symbol, qreal points, const QColor& color, QSize frame,
               const QString& label, Builder build = {}, QWidget* parent = nullptr);

    void setBuilder(Builder build) { m_build = std::move(build); }
    // The value a boxed face shows.
    void setValue(const QString& value);
    const QString& value() const { return m_value; }
    bool boxed() const { return !m_symbol; }

    // Builds the menu and pops it up under the face, as a click does; the menu is returned
    // (tests choose its items) and deletes itself when it closes.
    QMenu* open();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MenuButton(const QString& label, Builder build, QWidget* parent);
    Kit::RoundedRect outline() const;

    QString m_value;
    Box m_box{};
    Kit::Symbol m_symbol;
    qreal m_points = 0;
    QColor m_color;
    QSize m_frame;
    Builder m_build;
};
