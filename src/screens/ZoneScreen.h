#pragma once

// The base of the screens of one zone. The root resolves the zone by id at every pass and hands
// the newest value over before it syncs the screen, so `zone()` is always the store's current
// value; the domain header and tab strip made with the factories follow it.

#include "access/RestModels.h"
#include "screens/ScreenView.h"

class DomainHeader;
class DomainTabs;

class ZoneScreen : public ScreenView {
    Q_OBJECT
public:
    ZoneScreen(ScreenContext context, Zone zone, QWidget* parent = nullptr);

    const Zone& zone() const { return m_zone; }
    // Called by the root before `refresh()`.
    void updateZone(Zone zone);

protected:
    DomainHeader* makeDomainHeader();
    DomainTabs* makeDomainTabs(int current);
    // The zone's page in the dashboard: its account id (the zone's own, else the store's
    // account's, else empty), "/" and its name.
    QString dashboardPath() const;

private:
    Zone m_zone;
};
