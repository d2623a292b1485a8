#pragma once

// A zone's traffic over 24 hours, 7 days or 30 days.
// Not built yet: the scaffold with its header and tabs.

#include "screens/ZoneScreen.h"

class TrafficView : public ZoneScreen {
    Q_OBJECT
public:
    TrafficView(ScreenContext context, Zone zone, QWidget* parent = nullptr);
};
