#include "screens/account/WorkersView.h"

#include "kit/Headers.h"
#include "kit/Screen.h"
#include "kit/Tabs.h"

WorkersView::WorkersView(ScreenContext context, QWidget* parent) : ScreenView(std::move(context), parent) {
    Screen* frame = setScaffold(makeTopHeader(QStringLiteral("Workers "), QStringLiteral("and Pages")), makeAccountTabs(2));
    frame->addContent(notBuiltYet());
}
