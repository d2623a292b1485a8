#include "screens/account/SettingsView.h"

#include "core/AppStore.h"
#include "kit/Headers.h"
#include "kit/Screen.h"

SettingsView::SettingsView(ScreenContext context, QWidget* parent) : ScreenView(std::move(context), parent) {
    // Back goes where settings were opened from.
    auto* header = new SubHeader(QStringLiteral("Connection "), QStringLiteral("settings"), std::nullopt, false,
                                 [this] { store().setRoute(store().settingsReturn()); });
    Screen* frame = setScaffold(header, nullptr);
    frame->addContent(notBuiltYet());
}
