#pragma once

// What the popover shows from the program's start until start-up has read the token from the
// keyring (a locked keyring may keep it waiting at login): the scaffold's header with the badge
// and an empty body, without a footer; nothing to read or type. It gives way to the screen of the
// route once a token is applied, or to the onboarding screen when there is none or it could not be
// read.

#include "screens/ScreenView.h"

class StartView : public ScreenView {
    Q_OBJECT
public:
    explicit StartView(ScreenContext context, QWidget* parent = nullptr);
};
