#pragma once

// The screen shown while no API token is applied: it takes the first token and hands it to the
// store. Not built yet: the scaffold with its header.

#include "screens/ScreenView.h"

class OnboardingView : public ScreenView {
    Q_OBJECT
public:
    explicit OnboardingView(ScreenContext context, QWidget* parent = nullptr);
};
