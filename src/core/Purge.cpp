// Purging a zone's cache: everything, or a list of URLs, host names or cache tags.

#include "core/AppStore.h"

#include "core/ApiPaths.h"
#include "core/Describe.h"
#include "core/Permission.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// "<n> <noun>", with "s" unless n is 1.
QString counted(qsizetype n, QLatin1String noun) {
    return QString::number(n) + QLatin1Char(' ') + noun +
           (n == 1 ? QString() : QStringLiteral("s"));
}

struct PurgeRequest {
    QJsonObject body;
    QString label;
};

PurgeRequest purgeRequest(AppStore::PurgeKind kind, const QStringList& items) {
    const QJsonArray list = QJsonArray::fromStringList(items);
    switch (kind) {
    case AppStore::PurgeKind::files:
        return {{{QStringLiteral("files"), list}}, counted(items.size(), QLatin1String("URL"))};
    case AppStore::PurgeKind::hosts:
        return {{{QStringLiteral("hosts"), list}},
                counted(items.size(), QLatin1String("hostname"))};
    case AppStore::PurgeKind::tags:
        return {{{QStringLiteral("tags"), list}}, counted(items.size(), QLatin1String("tag"))};
    case AppStore::PurgeKind::everything:
        break;
    }
    return {{{QStringLiteral("purge_everything"), true}}, QStringLiteral("everything")};
}

} // namespace

QCoro::Task<> AppStore::purge(Zone zone, PurgeKind kind, QStringList items) {
    if (!m_client)
        co_return;
    QPointer<AppStore> self(this);
    const CFClient client = *m_client;
    const qint64 session = m_session;
    const PurgeRequest request = purgeRequest(kind, items);
    setPurgeState(PurgeState::running(zone.id));

    bool purged = false;
    bool denied = false;
    QString failure;
    try {
        co_await client.envelope<PurgeResult>(QStringLiteral("POST"),
                                              zonePath(zone.id, QLatin1String("/purge_cache")), {},
                                              request.body);
        purged = true;
    } catch (const CFAPIError& e) {
        denied = lacksPermission(e);
        failure = e.message();
    } catch (...) {
        failure = describe(std::current_exception());
    }
    if (!self)
        co_return;

    // The state and the right the outcome proves belong to the token the purge was sent with:
    // after another token was applied they are not recorded (the state is the one the change
    // left). The purge was carried out all the same, and the notification says so.
    // A purge of another zone started since owns the state now; the right is recorded all the
    // same.
    if (m_session == session) {
        const bool current = m_purgeState == PurgeState::running(zone.id);
        if (purged) {
            if (current)
                setPurgeState(PurgeState::done(zone.id, QStringLiteral("Purged ") + request.label));
            setCap(QStringLiteral("Cache purge"), CapState::edit);
        } else if (denied) {
            setCap(QStringLiteral("Cache purge"), CapState::none);
            if (current)
                setPurgeState(PurgeState::failed(
                    zone.id, QStringLiteral("Token can't purge cache. Add Cache & Performance · "
                                            "Cache Purge · Purge.")));
        } else if (current) {
            setPurgeState(PurgeState::failed(zone.id, failure));
        }
    }
    if (purged && m_prefs.purgeNotify)
        notify(QStringLiteral("Cache purged"),
               zone.name + QStringLiteral(": purged ") + request.label + QLatin1Char('.'));
}
