#include "screens/StartView.h"

#include "kit/Fonts.h"
#include "kit/Headers.h"
#include "kit/Palette.h"
#include "kit/Screen.h"
#include "kit/Text.h"
#include "kit/Titles.h"

#include <QBoxLayout>

StartView::StartView(ScreenContext context, QWidget* parent)
    : ScreenView(std::move(context), parent) {
    // The badge where every screen has it: the title block holds the lines of a title and the
    // line under it, empty, so the header is as high as the next screen's.
    auto* header = new Kit::HeaderBar(14);
    header->add(new Kit::Badge);
    QVBoxLayout* block = header->addTitleBlock();
    block->addWidget(new TitleText(QString(), QString()));
    block->addWidget(new Kit::TextLine(QString(), Kit::font(12), HL::muted));
    setScaffold(header, nullptr)->footer()->hide();
}
