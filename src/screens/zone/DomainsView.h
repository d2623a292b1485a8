#pragma once

// The domain list, the popover's home screen: the account's zones with counters, search and the
// pending-certificate note. Not built yet: the scaffold with its header and tabs.

#include "screens/ScreenView.h"

class DomainsView : public ScreenView {
    Q_OBJECT
public:
    explicit DomainsView(ScreenContext context, QWidget* parent = nullptr);
};
