#pragma once

// The keyboard focus ring: a soft ink ring that follows a control's outline while the user has
// reached it with Tab or Backtab. A click, or focus given by the program, shows none.
//
// The ring lies just outside the control (inside it for rows, which fill their card's width), so
// it is drawn by one overlay above the window's widgets (or above a scroll view's content),
// which follows the control as it moves, resizes or hides.

#include "kit/Shapes.h"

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

} // namespace Kit
