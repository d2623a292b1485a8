// Placeholders for the zone loaders and actions until they are written.

#include "core/AppStore.h"

// The lone co_return makes the body a coroutine, so the caller gets a task that has already
// finished. refreshAll awaits this one between two checks of the scope and goes straight on to the
// second.
QCoro::Task<> AppStore::probeDNSEdit(QString) {
    co_return;
}
QCoro::Task<> AppStore::probeCapabilities() {
    co_return;
}
QCoro::Task<> AppStore::loadOverview(QString, bool) {
    co_return;
}
QCoro::Task<> AppStore::loadStats(QString, StatRange, bool) {
    co_return;
}
QCoro::Task<> AppStore::loadDNS(QString, bool) {
    co_return;
}
QCoro::Task<> AppStore::saveDNSRecord(Zone, std::optional<QString>, DNSDraft) {
    co_return;
}
QCoro::Task<> AppStore::deleteDNSRecord(Zone, DNSRecord) {
    co_return;
}
QCoro::Task<> AppStore::exportZoneFile(Zone) {
    co_return;
}
QCoro::Task<> AppStore::purge(Zone, PurgeKind, QStringList) {
    co_return;
}
