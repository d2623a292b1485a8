/*
 * Keeps a screen's zone and builds a header and tabs that follow it. The callbacks capture the
 * screen and read `m_zone` when they run, so `updateZone()` has to store the new value before they
 * are called.
 */
#include "screens/ZoneScreen.h"

#include "core/AppStore.h"
#include "kit/Headers.h"
#include "kit/Tabs.h"

ZoneScreen::ZoneScreen(ScreenContext context, Zone zone, QWidget* parent)
    : ScreenView(std::move(context), parent)
    , m_zone(std::move(zone)) {}

void ZoneScreen::updateZone(Zone zone) {
    m_zone = std::move(zone);
}

DomainHeader* ZoneScreen::makeDomainHeader() {
    auto* header = new DomainHeader(&writableStore(), m_zone);
    followStore(header, [this, header] { header->setZone(m_zone); });
    return header;
}

DomainTabs* ZoneScreen::makeDomainTabs(int current) {
    auto* tabs = new DomainTabs(&writableStore(), m_zone, current);
    followStore(tabs, [this, tabs] { tabs->setZone(m_zone); });
    return tabs;
}

QString ZoneScreen::dashboardPath() const {
    QString account;
    // With neither account known, the path starts at the slash.
    if (m_zone.account)
        account = m_zone.account->id;
    else if (const std::optional<Account> selected = store().account())
        account = selected->id;
    return account + QLatin1Char('/') + m_zone.name;
}
