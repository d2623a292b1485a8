#include "screens/account/BucketView.h"

#include "core/AppStore.h"
#include "kit/Headers.h"
#include "kit/Screen.h"

BucketView::BucketView(ScreenContext context, QString name, QWidget* parent)
    : ScreenView(std::move(context), parent)
    , m_name(std::move(name)) {
    m_header = new SubHeader(m_name, QString(), QStringLiteral("/"), true, [this] { store().browseUp(); });
    Screen* frame = setScaffold(m_header, nullptr);
    frame->addContent(notBuiltYet());
}

void BucketView::sync() {
    m_header->setTrailing(QStringLiteral("/") + store().browse().prefix);
}
