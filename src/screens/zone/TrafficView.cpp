#include "screens/zone/TrafficView.h"

#include "kit/Headers.h"
#include "kit/Screen.h"
#include "kit/Tabs.h"

TrafficView::TrafficView(ScreenContext context, Zone zone, QWidget* parent)
    : ZoneScreen(std::move(context), std::move(zone), parent) {
    Screen* frame = setScaffold(makeDomainHeader(), makeDomainTabs(2));
    frame->addContent(notBuiltYet());
}
