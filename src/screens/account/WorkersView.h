#pragma once

// The account's Workers, Pages projects and tunnels.
// Not built yet: the scaffold with its header and tabs.

#include "screens/ScreenView.h"

class WorkersView : public ScreenView {
    Q_OBJECT
public:
    explicit WorkersView(ScreenContext context, QWidget* parent = nullptr);
};
