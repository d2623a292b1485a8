#include "screens/account/R2View.h"

#include "kit/Headers.h"
#include "kit/Screen.h"
#include "kit/Tabs.h"

R2View::R2View(ScreenContext context, QWidget* parent) : ScreenView(std::move(context), parent) {
    Screen* frame = setScaffold(makeTopHeader(QStringLiteral("R2 "), QStringLiteral("storage")), makeAccountTabs(1));
    frame->addContent(notBuiltYet());
}
