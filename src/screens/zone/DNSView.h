#pragma once

// A zone's DNS records: search, type filter, copy, edit and delete.
// Not built yet: the scaffold with its header and tabs.

#include "screens/ZoneScreen.h"

class DNSView : public ZoneScreen {
    Q_OBJECT
public:
    DNSView(ScreenContext context, Zone zone, QWidget* parent = nullptr);
};
