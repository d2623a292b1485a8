// A zone's DNS records: the cached list, creating, updating and deleting a record, and the
// zone-file export. Every write records whether the token may edit the zone's DNS.

#include "core/AppStore.h"

#include "core/ApiPaths.h"
#include "core/Describe.h"
#include "core/ExportSink.h"
#include "core/Permission.h"

#include <QJsonObject>
#include <QScopeGuard>

#include <algorithm>

namespace {

constexpr qint64 recordsPerPage = 500;
constexpr qint64 recordPages = 6;

// The body of a create (POST) and of an update (PATCH). An update keeps every member it does not
// name, so "proxied" is always sent: a proxied A or CNAME record turned into a TXT, MX or NS
// record would otherwise keep `proxied: true`, which Cloudflare refuses for those types.
QJsonObject recordBody(const AppStore::DNSDraft& draft, const QString& zoneName) {
    const bool proxied = DNSRecord::proxiableTypes.contains(draft.type) && draft.proxied;
    QJsonObject body{{QStringLiteral("type"), draft.type},
                     {QStringLiteral("name"), AppStore::fqdn(draft.name, zoneName)},
                     {QStringLiteral("content"), draft.content},
                     {QStringLiteral("ttl"), proxied ? qint64(1) : draft.ttl},
                     {QStringLiteral("proxied"), proxied}};
    if (draft.type == QLatin1String("MX"))
        body.insert(QStringLiteral("priority"), draft.priority.value_or(10));
    return body;
}

// What a write without a token throws: there is nothing to send it with.
CFAPIError noToken() {
    return CFAPIError(0, std::nullopt, QStringLiteral("No API token is set. Add one in Settings."));
}

// Runs one DNS write of the zone. Its outcome proves whether the token may edit the zone's DNS,
// recorded while the store still works with the token and account of `scope`; a refusal for want
// of that right is thrown again with a message that says what to add.
template <class T>
QCoro::Task<T> dnsWrite(QPointer<AppStore> store, AppStore::Scope scope, Zone zone,
                        QCoro::Task<T> operation) {
    std::exception_ptr failure;
    try {
        T result = co_await std::move(operation);
        if (store && store->isCurrent(scope))
            store->setDNSEdit(zone.id, true);
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        std::rethrow_exception(failure);
    } catch (const CFAPIError& e) {
        if (!lacksPermission(e))
            throw;
        if (store && store->isCurrent(scope))
            store->setDNSEdit(zone.id, false);
        throw CFAPIError(e.status(), e.code(),
                         QStringLiteral("This token can't edit DNS for ") + zone.name +
                             QStringLiteral(". Add Zone · DNS · Edit."));
    }
}

// Applies the change to the zone's loaded list in the map; false when the zone has none.
template <class F>
bool changeLoaded(QHash<QString, Loadable<AppStore::DNSList>>& map, const QString& zoneID,
                  F change) {
    const auto entry = map.find(zoneID);
    if (entry == map.end() || !entry->value)
        return false;
    change(*entry->value);
    return true;
}

// A file name offered for the export: the zone's name with anything that would lead into
// another folder replaced.
QString exportName(const QString& zoneName) {
    QString name = zoneName + QStringLiteral(".txt");
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    return name;
}

// The key of a record in the set of running deletes.
QString deleteKey(const QString& zoneID, const QString& recordID) {
    return zoneID + QLatin1Char('/') + recordID;
}

} // namespace

QCoro::Task<> AppStore::loadDNS(QString zoneID, bool force) {
    if (!m_client || (!force && m_dns.value(zoneID).value))
        co_return;
    QPointer<AppStore> self(this);
    const CFClient client = *m_client;
    const Scope started = scope();

    QHash<QString, Loadable<DNSList>> map = m_dns;
    map.insert(zoneID, {map.value(zoneID).value, true, std::nullopt});
    setDns(std::move(map));
    const QString entry = QStringLiteral("dns ") + zoneID;
    const quint64 claim = claimLoad(entry);

    std::optional<PagedList<DNSRecord>> list;
    std::optional<QString> failure;
    try {
        list = co_await client.getAll<DNSRecord>(zonePath(zoneID, QLatin1String("/dns_records")),
                                                 {}, recordsPerPage, recordPages);
    } catch (...) {
        failure = describe(std::current_exception());
    }
    if (!self)
        co_return;
    const bool latest = releaseLoad(entry, claim);
    // Another token or account meanwhile: the records are dropped. The flag this load set ends
    // with it, unless a later load of the same list has set it since.
    if (!isCurrent(started)) {
        if (latest)
            setDns(loadEnded(m_dns, zoneID));
        co_return;
    }
    map = m_dns;
    if (list)
        map.insert(zoneID, {DNSList{std::move(list->items), list->total}, false, std::nullopt});
    else
        map.insert(zoneID, {map.value(zoneID).value, false, failure});
    setDns(std::move(map));
}

QCoro::Task<> AppStore::saveDNSRecord(Zone zone, std::optional<QString> recordID, DNSDraft draft) {
    if (!m_client)
        throw noToken();
    QPointer<AppStore> self(this);
    const CFClient client = *m_client;
    const Scope started = scope();
    const QJsonObject body = recordBody(draft, zone.name);
    const QString records = zonePath(zone.id, QLatin1String("/dns_records"));
    QCoro::Task<DNSRecord> write =
        recordID
            ? client.write<DNSRecord>(QStringLiteral("PATCH"),
                                      records + QLatin1Char('/') + pathSegment(*recordID), body)
            : client.write<DNSRecord>(QStringLiteral("POST"), records, body);
    const DNSRecord saved = co_await dnsWrite(self, started, zone, std::move(write));
    if (!self || !isCurrent(started))
        co_return;

    QHash<QString, Loadable<DNSList>> map = m_dns;
    const bool created = !recordID;
    const bool changed = changeLoaded(map, zone.id, [&saved, created](DNSList& list) {
        const auto same = std::find_if(list.records.begin(), list.records.end(),
                                       [&saved](const DNSRecord& r) { return r.id == saved.id; });
        if (same != list.records.end()) {
            *same = saved;
            return;
        }
        list.records.push_back(saved);
        // Only a new record adds to the zone's count: an updated one that the loaded (perhaps
        // truncated) list did not hold was counted already.
        if (created)
            ++list.total;
    });
    if (changed)
        setDns(std::move(map));
}

bool AppStore::deletingDNSRecord(const QString& zoneID, const QString& recordID) const {
    return m_dnsDeletes.contains(deleteKey(zoneID, recordID));
}

QCoro::Task<> AppStore::deleteDNSRecord(Zone zone, DNSRecord record) {
    if (!m_client)
        throw noToken();
    const QString key = deleteKey(zone.id, record.id);
    if (m_dnsDeletes.contains(key))
        co_return; // one delete per record: the running one reports how it ends
    QPointer<AppStore> self(this);
    const CFClient client = *m_client;
    const Scope started = scope();
    QSet<QString> running = m_dnsDeletes;
    running.insert(key);
    publish(m_dnsDeletes, std::move(running));
    const auto ended = qScopeGuard([self, key] {
        if (!self)
            return;
        QSet<QString> left = self->m_dnsDeletes;
        left.remove(key);
        self->publish(self->m_dnsDeletes, std::move(left));
    });
    co_await dnsWrite(self, started, zone,
                      client.write<Empty>(QStringLiteral("DELETE"),
                                          zonePath(zone.id, QLatin1String("/dns_records/")) +
                                              pathSegment(record.id)));
    if (!self || !isCurrent(started))
        co_return;

    QHash<QString, Loadable<DNSList>> map = m_dns;
    const bool changed = changeLoaded(map, zone.id, [&record](DNSList& list) {
        std::erase_if(list.records, [&record](const DNSRecord& r) { return r.id == record.id; });
        list.total = std::max<qint64>(0, list.total - 1);
    });
    if (changed)
        setDns(std::move(map));
}

QCoro::Task<> AppStore::exportZoneFile(Zone zone) {
    const std::shared_ptr<ExportSink> sink = m_env.exportSink;
    if (!m_client || !sink)
        co_return;
    QPointer<AppStore> self(this);
    const CFClient client = *m_client;

    std::optional<QString> text;
    std::optional<QString> failure;
    try {
        text = co_await client.text(zonePath(zone.id, QLatin1String("/dns_records/export")));
    } catch (...) {
        failure = describe(std::current_exception());
    }
    if (!self)
        co_return;
    if (!failure) {
        try {
            failure = co_await sink->save(exportName(zone.name), *text);
        } catch (...) {
            failure = describe(std::current_exception());
        }
        if (!self)
            co_return;
    }
    if (failure)
        sink->failed(*failure);
}
