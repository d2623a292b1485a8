#include "screens/account/OnboardingView.h"

#include "kit/Fonts.h"
#include "kit/Headers.h"
#include "kit/Palette.h"
#include "kit/Screen.h"
#include "kit/Text.h"
#include "kit/Titles.h"

#include <QBoxLayout>

OnboardingView::OnboardingView(ScreenContext context, QWidget* parent) : ScreenView(std::move(context), parent) {
    // The top header's frame without its buttons and menu.
    auto* header = new Kit::HeaderBar(14);
    header->add(new Kit::Badge);
    QVBoxLayout* block = header->addTitleBlock();
    block->addWidget(new TitleText(QStringLiteral("Connect "), QStringLiteral("Cloudflare")));
    block->addWidget(new Kit::TextLine(QStringLiteral("One read-only API token"), Kit::font(12), HL::muted));
    Screen* frame = setScaffold(header, nullptr);
    frame->addContent(notBuiltYet());
}
