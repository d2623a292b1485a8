#pragma once

// Settings: token profiles, the token's permissions, the refresh interval, updates, alerts and
// sign-out. It reads the update front end through `updater()`. Not built yet: the scaffold with
// its header.

#include "screens/ScreenView.h"

class SettingsView : public ScreenView {
    Q_OBJECT
public:
    explicit SettingsView(ScreenContext context, QWidget* parent = nullptr);
};
