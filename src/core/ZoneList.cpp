// The domain list's data: each zone's hourly sparkline and 24-hour request count, and its
// certificate summary. Both loads fan out over the unpaused zones and store their results only
// when the token and the account they started with are still the store's. The three maps hold
// entries only for the listed zones that are not paused.

#include "core/AppStore.h"

#include "access/GqlModels.h"
#include "core/ApiPaths.h"
#include "core/Describe.h"
#include "core/Permission.h"

#include <QDebug>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

constexpr qsizetype zonesPerQuery = 10;
constexpr qint64 windowSeconds = 86'400;
constexpr std::size_t valuesKept = 24;

const QString sparkQuery = QStringLiteral(
    "query($tags:[String!],$since:Time!,$until:Time!){viewer{zones(filter:{zoneTag_in:$tags})"
    "{zoneTag hourly:httpRequests1hGroups(limit:30,filter:{datetime_geq:$since,datetime_leq:"
    "$until},orderBy:[datetime_ASC]){dimensions{datetime} sum{requests}}}}}");

using SparkRow = std::pair<QString, std::vector<double>>;

// What one analytics query brought back: its rows, or nothing when it failed, and whether that
// failure was a missing right.
struct SparkChunk {
    std::optional<std::vector<SparkRow>> rows;
    bool denied = false;
};

std::vector<SparkRow> sparkRows(const GQLZones& reply) {
    std::vector<SparkRow> rows;
    for (const GQLZones::Z& zone : reply.viewer.zones) {
        if (!zone.zoneTag)
            continue;
        std::vector<double> values;
        for (const GQLGroup& group : zone.hourly.value_or(std::vector<GQLGroup>{}))
            values.push_back(group.sum ? group.sum->requests.value_or(0) : 0);
        if (values.size() > valuesKept)
            values.erase(values.begin(), values.end() - valuesKept);
        rows.emplace_back(*zone.zoneTag, std::move(values));
    }
    return rows;
}

QCoro::Task<SparkChunk> sparkChunk(CFClient client, QStringList tags, QString since,
                                   QString until) {
    const QJsonObject variables{{QStringLiteral("tags"), QJsonArray::fromStringList(tags)},
                                {QStringLiteral("since"), since},
                                {QStringLiteral("until"), until}};
    std::optional<QString> failure;
    bool denied = false;
    try {
        const GQLZones reply = co_await client.graphql<GQLZones>(sparkQuery, variables);
        co_return SparkChunk{sparkRows(reply), false};
    } catch (const CFAPIError& e) {
        failure = e.message();
        denied = lacksPermission(e);
    } catch (const std::exception& e) {
        failure = describe(e);
    } catch (...) {
        failure = describe(std::current_exception());
    }
    qWarning().noquote() << QStringLiteral("Orvex: sparkline analytics failed: ") + *failure;
    co_return SparkChunk{std::nullopt, denied};
}

// The summary of a zone's certificate packs.
CertInfo certSummary(const std::vector<CertPack>& packs) {
    CertInfo info;
    bool anyActive = false;
    bool anyPending = false;
    for (const CertPack& pack : packs) {
        const QString status = pack.status.value_or(QString());
        if (status == QLatin1String("active")) {
            anyActive = true;
            for (const CertPack::Cert& cert :
                 pack.certificates.value_or(std::vector<CertPack::Cert>{})) {
                const std::optional<QDateTime> date = AppStore::parse(cert.expires_on);
                if (date && (!info.expires || *date < *info.expires))
                    info.expires = date;
            }
        } else if (status.startsWith(QLatin1String("pending")) ||
                   status == QLatin1String("initializing")) {
            anyPending = true;
        }
    }
    info.pending = !anyActive && anyPending;
    return info;
}

QCoro::Task<std::optional<CertInfo>> certFor(CFClient client, QString zoneID) {
    const CFClient::Query all{{QStringLiteral("status"), QStringLiteral("all")}};
    try {
        const std::vector<CertPack> packs = co_await client.get<std::vector<CertPack>>(
            zonePath(zoneID, QLatin1String("/ssl/certificate_packs")), all);
        co_return certSummary(packs);
    } catch (...) {
        // The zone shows no certificate state; nothing is reported.
    }
    co_return std::nullopt;
}

QStringList unpausedIDs(const std::vector<Zone>& zones) {
    QStringList ids;
    for (const Zone& z : zones)
        if (z.paused != true)
            ids << z.id;
    return ids;
}

// The map without the entries whose keys are not kept.
template <class T> QHash<QString, T> keptOnly(QHash<QString, T> map, const QSet<QString>& kept) {
    for (auto it = map.begin(); it != map.end();)
        it = kept.contains(it.key()) ? std::next(it) : map.erase(it);
    return map;
}

} // namespace

QCoro::Task<> AppStore::loadSparklines(CFClient client) {
    QPointer<AppStore> self(this);
    const QStringList ids = unpausedIDs(m_zones);
    if (ids.isEmpty())
        co_return;
    const QDateTime at = now();
    const Scope started = scope();
    const QString since = isoFmt(at.addSecs(-windowSeconds));
    const QString until = isoFmt(at);

    std::vector<QCoro::Task<SparkChunk>> chunks;
    for (qsizetype from = 0; from < ids.size(); from += zonesPerQuery)
        chunks.push_back(sparkChunk(client, ids.mid(from, zonesPerQuery), since, until));

    QHash<QString, std::vector<double>> merged;
    bool succeeded = false;
    bool denied = false;
    for (QCoro::Task<SparkChunk>& chunk : chunks) {
        SparkChunk result = co_await std::move(chunk);
        if (result.rows) {
            succeeded = true;
            for (SparkRow& row : *result.rows)
                merged.insert(row.first, std::move(row.second));
        }
        denied = denied || result.denied;
    }
    if (!self || !isCurrent(started))
        co_return;

    if (succeeded)
        setCap(QStringLiteral("Analytics"), CapState::read);
    else if (denied)
        setCap(QStringLiteral("Analytics"), CapState::none);
    if (merged.isEmpty())
        co_return;
    QHash<QString, std::vector<double>> spark = m_spark;
    QHash<QString, double> req24 = m_req24;
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        double sum = 0;
        for (double v : it.value())
            sum += v;
        spark.insert(it.key(), it.value());
        req24.insert(it.key(), sum);
    }
    setSpark(std::move(spark));
    setReq24(std::move(req24));
}

QCoro::Task<> AppStore::loadCerts(CFClient client) {
    QPointer<AppStore> self(this);
    const QStringList ids = unpausedIDs(m_zones);
    const Scope started = scope();

    std::vector<QCoro::Task<std::optional<CertInfo>>> requests;
    requests.reserve(ids.size());
    for (const QString& id : ids)
        requests.push_back(certFor(client, id));

    QHash<QString, CertInfo> certs;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (std::optional<CertInfo> info = co_await std::move(requests[i]))
            certs.insert(ids.at(i), *info);
    }
    if (!self || !isCurrent(started))
        co_return;
    setCerts(std::move(certs));
}

void AppStore::setZoneList(std::vector<Zone> zones) {
    const QStringList ids = unpausedIDs(zones);
    const QSet<QString> kept(ids.cbegin(), ids.cend());
    setZones(std::move(zones));
    // Nothing refreshes the others, and the list shows none of them: a paused zone shows no
    // count, a zone no longer listed nothing at all. So the total is the sum the list shows.
    setSpark(keptOnly(m_spark, kept));
    setReq24(keptOnly(m_req24, kept));
    setCerts(keptOnly(m_certs, kept));
}
