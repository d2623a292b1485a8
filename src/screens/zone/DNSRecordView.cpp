#include "screens/zone/DNSRecordView.h"

#include "core/AppStore.h"
#include "kit/Headers.h"
#include "kit/Screen.h"

DNSRecordView::DNSRecordView(ScreenContext context, Zone zone, std::optional<DNSRecord> record, QWidget* parent)
    : ZoneScreen(std::move(context), std::move(zone), parent)
    , m_record(std::move(record)) {
    m_header = new SubHeader(m_record ? QStringLiteral("Edit ") : QStringLiteral("Add "), QStringLiteral("record"),
                             this->zone().name, true, [this] { store().setRoute(route::DNS{this->zone().id}); });
    Screen* frame = setScaffold(m_header, nullptr);
    frame->addContent(notBuiltYet());
}

void DNSRecordView::sync() {
    m_header->setTrailing(zone().name);
}
