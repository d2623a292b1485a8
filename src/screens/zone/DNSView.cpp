#include "screens/zone/DNSView.h"

#include "kit/Headers.h"
#include "kit/Screen.h"
#include "kit/Tabs.h"

DNSView::DNSView(ScreenContext context, Zone zone, QWidget* parent)
    : ZoneScreen(std::move(context), std::move(zone), parent) {
    Screen* frame = setScaffold(makeDomainHeader(), makeDomainTabs(1));
    frame->addContent(notBuiltYet());
}
