#pragma once

// R2 storage: usage against the free tier, the month's estimated cost and the buckets.
// Not built yet: the scaffold with its header and tabs.

#include "screens/ScreenView.h"

class R2View : public ScreenView {
    Q_OBJECT
public:
    explicit R2View(ScreenContext context, QWidget* parent = nullptr);
};
