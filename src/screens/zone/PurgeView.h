#pragma once

// Purging a zone's cache: everything, URLs, host names or cache tags. Not built yet: the
// scaffold with its header.

#include "screens/ZoneScreen.h"

class SubHeader;

class PurgeView : public ZoneScreen {
    Q_OBJECT
public:
    PurgeView(ScreenContext context, Zone zone, QWidget* parent = nullptr);

protected:
    void sync() override;

private:
    SubHeader* m_header;
};
