// What the token may do, found by sending requests that change nothing: a DNS update of a record
// that cannot exist, the account's product lists, and a cache purge without a target.

#include "core/AppStore.h"

#include "core/AccountLoads.h"
#include "core/ApiPaths.h"
#include "core/Permission.h"

#include <QJsonObject>

namespace {

// A record id that no zone has.
const QString noRecord = QString(32, u'0');

// Runs the action when the probe ends, whichever way it ends, unless the store is gone.
struct ProbeGuard {
    QPointer<AppStore> store;
    std::function<void()> done;
    ~ProbeGuard() {
        if (store)
            done();
    }
};

// True when the list could be read.
template <class T>
QCoro::Task<bool> readable(CFClient client, QString path, CFClient::Query query = {}) {
    const std::optional<T> list =
        co_await account_loads::attempt<T>(std::move(client), std::move(path), std::move(query));
    co_return list.has_value();
}

// The purge right a refusal proves: absent when it proves nothing.
std::optional<CapState> purgeRight(const std::exception_ptr& failure) {
    if (!failure)
        return CapState::edit;
    try {
        std::rethrow_exception(failure);
    } catch (const CFAPIError& e) {
        return lacksPermission(e) ? CapState::none : CapState::edit;
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<> AppStore::probeDNSEdit(QString zoneID) {
    if (!m_client || m_dnsEdit.contains(zoneID))
        co_return;
    QPointer<AppStore> self(this);
    const CFClient client = *m_client;
    const Scope started = scope();
    std::optional<bool> editable;
    try {
        co_await client.envelope<Empty>(QStringLiteral("PATCH"),
                                        zonePath(zoneID, QLatin1String("/dns_records/")) + noRecord,
                                        {}, QJsonObject());
    } catch (const CFAPIError& e) {
        editable = !lacksPermission(e);
    } catch (...) {
        // Not an answer from Cloudflare: nothing is known; the next refresh asks again.
    }
    // The zone's entry belongs to the token and the account the probe began with.
    if (!self || !isCurrent(started) || !editable)
        co_return;
    setDNSEdit(zoneID, *editable);
}

QCoro::Task<> AppStore::probeCapabilities(std::function<bool()> wanted) {
    if (!m_client || (wanted && !wanted()))
        co_return;
    QPointer<AppStore> self(this);
    const CFClient client = *m_client;
    // A change of token or account ends the probe at its next step, writing nothing more; so
    // does the end of the caller's interest, after recording what has come in.
    const Scope started = scope();
    const auto goOn = [&wanted] { return !wanted || wanted(); };
    ++m_probeRuns;
    setProbing(true);
    ProbeGuard guard{self, [this] {
                         --m_probeRuns;
                         setProbing(m_probeRuns > 0);
                     }};

    if (const std::optional<Account> a = account()) {
        const QString base = account_loads::accountPath(a->id);
        const CFClient::Query live{{QStringLiteral("is_deleted"), QStringLiteral("false")}};
        std::vector<QCoro::Task<bool>> lists;
        lists.push_back(readable<R2BucketList>(client, base + QStringLiteral("/r2/buckets")));
        lists.push_back(
            readable<std::vector<WorkerScript>>(client, base + QStringLiteral("/workers/scripts")));
        lists.push_back(
            readable<std::vector<PagesProject>>(client, base + QStringLiteral("/pages/projects")));
        lists.push_back(
            readable<std::vector<Tunnel>>(client, base + QStringLiteral("/cfd_tunnel"), live));
        bool any = false;
        for (QCoro::Task<bool>& list : lists)
            any = (co_await std::move(list)) || any;
        if (!self || !isCurrent(started))
            co_return;
        setCap(QStringLiteral("R2, Workers, Pages, Tunnels"),
               any ? CapState::read : CapState::none);
    }

    if (m_zones.empty() || !goOn())
        co_return;
    const QString first = m_zones.front().id;
    co_await probeDNSEdit(first);
    if (!self || !isCurrent(started) || !goOn())
        co_return;

    std::exception_ptr failure;
    try {
        co_await client.envelope<PurgeResult>(QStringLiteral("POST"),
                                              zonePath(first, QLatin1String("/purge_cache")), {},
                                              QJsonObject());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isCurrent(started))
        co_return;
    if (const std::optional<CapState> right = purgeRight(failure))
        setCap(QStringLiteral("Cache purge"), *right);
}
