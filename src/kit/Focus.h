#pragma once

// The keyboard focus ring: a soft ink ring that follows a control's outline while the user has
// reached it with Tab, Backtab or a shortcut. A click, or focus given by the program, shows none.
//
// The ring lies just outside the control (inside it for rows, which fill their card's width), so
// it is drawn by one overlay above the window's widgets (or above a scroll view's content),
// which follows the control as it moves, resizes or hides.

#include "kit/Shapes.h"

#include <Qt>

#include <functional>

class QWidget;

namespace Kit {

struct FocusRingStyle {
    // 2 points wide, ink at low opacity, 0.5 points off the outline.
    static constexpr qreal width = 2;
    static constexpr qreal gap = 0.5;
    static constexpr qreal opacity = 0.3;
};

// Shows the ring around `ringed` (the focusable widget itself when null) while `focusable`
// holds keyboard focus. `outline` gives the ringed widget's outline in its own coordinates,
// read each time the ring is drawn; `inside` draws the ring within the outline.
void trackFocusRing(QWidget* focusable, std::function<RoundedRect()> outline, bool inside = false,
                    QWidget* ringed = nullptr);

// The widget the ring is around now; null when no ring is shown.
QWidget* focusRingTarget();

// Whether focus that arrives for `reason` was moved by the keyboard: Tab, Backtab or a shortcut,
// with a key as the latest input. Qt also gives the Tab reason when it moves focus on by itself
// (the focused widget was hidden or deleted, say after a click that changed the screen): after
// a click or a touch, that is not the keyboard's doing.
bool isKeyboardFocus(Qt::FocusReason reason);

} // namespace Kit
