#include "screens/zone/PurgeView.h"

#include "core/AppStore.h"
#include "kit/Headers.h"
#include "kit/Screen.h"

PurgeView::PurgeView(ScreenContext context, Zone zone, QWidget* parent)
    : ZoneScreen(std::move(context), std::move(zone), parent) {
    m_header = new SubHeader(QStringLiteral("Purge "), QStringLiteral("cache"), this->zone().name, true, [this] {
        store().setRoute(route::Overview{this->zone().id});
    });
    Screen* frame = setScaffold(m_header, nullptr);
    frame->addContent(notBuiltYet());
}

void PurgeView::sync() {
    m_header->setTrailing(zone().name);
}
