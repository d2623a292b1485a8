#pragma once

// A zone's overview: settings tags, 24-hour figures and quick actions.
// Not built yet: the scaffold with its header and tabs.

#include "screens/ZoneScreen.h"

class OverviewView : public ZoneScreen {
    Q_OBJECT
public:
    OverviewView(ScreenContext context, Zone zone, QWidget* parent = nullptr);
};
