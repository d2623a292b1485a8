#include "screens/zone/DomainsView.h"

#include "kit/Headers.h"
#include "kit/Screen.h"
#include "kit/Tabs.h"

DomainsView::DomainsView(ScreenContext context, QWidget* parent) : ScreenView(std::move(context), parent) {
    Screen* frame = setScaffold(makeTopHeader(QStringLiteral("Your "), QStringLiteral("domains")), makeAccountTabs(0));
    frame->addContent(notBuiltYet());
}
