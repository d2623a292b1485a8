#include "screens/zone/OverviewView.h"

#include "kit/Headers.h"
#include "kit/Screen.h"
#include "kit/Tabs.h"

OverviewView::OverviewView(ScreenContext context, Zone zone, QWidget* parent)
    : ZoneScreen(std::move(context), std::move(zone), parent) {
    Screen* frame = setScaffold(makeDomainHeader(), makeDomainTabs(0));
    frame->addContent(notBuiltYet());
}
