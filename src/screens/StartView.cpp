#include "screens/StartView.h"

#include "kit/Headers.h"
#include "kit/Screen.h"

StartView::StartView(ScreenContext context, QWidget* parent)
    : ScreenView(std::move(context), parent) {
    // The badge where every screen has it; its title block stays empty.
    auto* header = new Kit::HeaderBar(14);
    header->add(new Kit::Badge);
    header->addTitleBlock();
    setScaffold(header, nullptr)->footer()->hide();
}
