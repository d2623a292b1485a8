// A zone's analytics: its overview (settings and 24-hour figures) and the statistics of one
// period, folded from one GraphQL query that covers the period and the one before it.

#include "core/AppStore.h"

#include "access/GqlModels.h"
#include "core/ApiPaths.h"
#include "core/Describe.h"

#include <QJsonObject>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>

namespace {

const QString hourlyHead = QStringLiteral(
    "query($zone:String!,$since:Time!,$until:Time!){viewer{zones(filter:{zoneTag:$zone}){zoneTag "
    "hourly:httpRequests1hGroups(limit:100,filter:{datetime_geq:$since,datetime_leq:$until},"
    "orderBy:[datetime_ASC]){dimensions{datetime} ");
const QString dailyHead = QStringLiteral(
    "query($zone:String!,$since:Date!,$until:Date!){viewer{zones(filter:{zoneTag:$zone}){zoneTag "
    "daily:httpRequests1dGroups(limit:100,filter:{date_geq:$since,date_leq:$until},"
    "orderBy:[date_ASC]){dimensions{date} ");
const QString statsTail = QStringLiteral(
    "sum{requests cachedRequests bytes cachedBytes threats responseStatusMap{edgeResponseStatus "
    "requests} countryMap{clientCountryName requests}} uniq{uniques}");

constexpr qint64 spanSeconds(StatRange range) {
    switch (range) {
    case StatRange::d7:
        return 604'800;
    case StatRange::d30:
        return 2'592'000;
    case StatRange::h24:
        break;
    }
    return 86'400;
}

void add(Totals& totals, const GQLGroup& group) {
    if (const std::optional<GQLGroup::Sum>& sum = group.sum) {
        totals.requests += sum->requests.value_or(0);
        totals.cached += sum->cachedRequests.value_or(0);
        totals.bytes += sum->bytes.value_or(0);
        totals.threats += sum->threats.value_or(0);
        for (const GQLGroup::Status& s :
             sum->responseStatusMap.value_or(std::vector<GQLGroup::Status>{}))
            if (s.edgeResponseStatus >= 500)
                totals.errors5xx += s.requests;
    }
    if (group.uniq)
        totals.uniques += group.uniq->uniques.value_or(0);
}

// The English name of a region code; the code itself when it names no region.
QString countryName(const QString& code) {
    const QLocale::Territory territory = QLocale::codeToTerritory(code);
    if (territory == QLocale::AnyTerritory)
        return code;
    const QString name = QLocale::territoryToString(territory);
    return name.isEmpty() ? code : name;
}

// The groups dated from `mid` on (before `end`) make the current period, the earlier ones the
// previous period; a group dated at or after `end` is in neither.
ZoneStats fold(const GQLZones& reply, StatRange range, const QDateTime& mid,
               const std::optional<QDateTime>& end) {
    ZoneStats stats;
    std::vector<GQLGroup> groups;
    if (!reply.viewer.zones.empty()) {
        const GQLZones::Z& zone = reply.viewer.zones.front();
        groups =
            (range == StatRange::h24 ? zone.hourly : zone.daily).value_or(std::vector<GQLGroup>{});
    }
    QHash<QString, double> byCountry;
    QStringList countryOrder; // first appearance, so that equal sums keep a stable order
    for (const GQLGroup& group : groups) {
        if (!group.dimensions)
            continue;
        const std::optional<QString> text =
            group.dimensions->datetime ? group.dimensions->datetime : group.dimensions->date;
        const std::optional<QDateTime> date = AppStore::parse(text);
        if (!date || (end && *date >= *end))
            continue;
        if (*date < mid) {
            add(stats.previous, group);
            continue;
        }
        add(stats.current, group);
        stats.points.push_back({*date, group.sum ? group.sum->requests.value_or(0) : 0});
        if (!group.sum || !group.sum->countryMap)
            continue;
        for (const GQLGroup::Country& c : *group.sum->countryMap) {
            if (!byCountry.contains(c.clientCountryName))
                countryOrder << c.clientCountryName;
            byCountry[c.clientCountryName] += c.requests;
        }
    }
    std::stable_sort(countryOrder.begin(), countryOrder.end(),
                     [&byCountry](const QString& a, const QString& b) {
                         return byCountry.value(a) > byCountry.value(b);
                     });
    for (const QString& code : countryOrder.mid(0, 3))
        stats.countries.push_back({countryName(code), byCountry.value(code)});
    return stats;
}

// The two periods of a query. For 24 hours: the 24 hours up to now and the 24 before them, in
// hourly groups. For 7 and 30 days the rule is that both periods hold the same number of whole
// UTC days: the current period is the N days that ended at the start of today (today's partial
// day is in neither), the previous one the N days before them. So flat traffic compares equal.
struct Periods {
    QDateTime since; // the first instant of the previous period
    QDateTime mid;   // the first instant of the current period
    QDateTime until; // the last instant asked for (days: the current period's last day)
    std::optional<QDateTime> end; // days: the first instant after the current period
};

Periods periodsOf(StatRange range, const QDateTime& now) {
    const qint64 span = spanSeconds(range);
    if (range == StatRange::h24)
        return {now.addSecs(-2 * span), now.addSecs(-span), now, std::nullopt};
    const QDateTime today(now.toUTC().date(), QTime(0, 0), QTimeZone::utc());
    const qint64 days = span / 86'400;
    return {today.addDays(-2 * days), today.addDays(-days), today.addDays(-1), today};
}

QCoro::Task<ZoneStats> fetchStats(CFClient client, QString zoneID, StatRange range, QDateTime now) {
    const Periods periods = periodsOf(range, now);
    const bool hourly = range == StatRange::h24;
    const QString query = (hourly ? hourlyHead : dailyHead) + statsTail + QStringLiteral("}}}}");
    const auto format = hourly ? &AppStore::isoFmt : &AppStore::dayFmt;
    const QJsonObject variables{{QStringLiteral("zone"), zoneID},
                                {QStringLiteral("since"), format(periods.since)},
                                {QStringLiteral("until"), format(periods.until)}};
    const GQLZones reply = co_await client.graphql<GQLZones>(query, variables);
    co_return fold(reply, range, periods.mid, periods.end);
}

} // namespace

QCoro::Task<> AppStore::loadOverview(QString zoneID, bool force) {
    if (!m_client)
        co_return;
    QPointer<AppStore> self(this);
    const Scope started = scope();
    if (force || !m_zoneSettings.contains(zoneID)) {
        const CFClient client = *m_client;
        std::optional<std::vector<ZoneSetting>> settings;
        try {
            settings = co_await client.get<std::vector<ZoneSetting>>(
                zonePath(zoneID, QLatin1String("/settings")));
        } catch (...) {
            // The overview shows what it had; the next refresh asks again.
        }
        // Another token or account meanwhile: the overview was of a zone of before.
        if (!self || !isCurrent(started))
            co_return;
        if (settings) {
            QHash<QString, ZoneSettings> map = m_zoneSettings;
            map.insert(zoneID, ZoneSettings::fromSettings(*settings));
            setZoneSettings(std::move(map));
        }
    }
    co_await loadStats(zoneID, StatRange::h24, force);
}

QCoro::Task<> AppStore::loadStats(QString zoneID, StatRange range, bool force) {
    if (!m_client)
        co_return;
    const QString key = statsKey(zoneID, range);
    if (!force) {
        const auto it = m_stats.constFind(key);
        if (it != m_stats.cend() && it->value && !it->loading)
            co_return;
    }
    QPointer<AppStore> self(this);
    const CFClient client = *m_client;
    const Scope started = scope();

    QHash<QString, Loadable<ZoneStats>> map = m_stats;
    map.insert(key, {map.value(key).value, true, std::nullopt});
    setStats(std::move(map));
    const QString entry = QStringLiteral("stats ") + key;
    const quint64 claim = claimLoad(entry);

    std::optional<ZoneStats> stats;
    std::optional<QString> failure;
    try {
        stats = co_await fetchStats(client, zoneID, range, now());
    } catch (...) {
        failure = describe(std::current_exception());
    }
    if (!self)
        co_return;
    const bool latest = releaseLoad(entry, claim);
    // Another token or account meanwhile: the figures are dropped. The flag this load set ends
    // with it, unless a later load of the same figures has set it since.
    if (!isCurrent(started)) {
        if (latest)
            setStats(loadEnded(m_stats, key));
        co_return;
    }
    map = m_stats;
    if (stats) {
        map.insert(key, {std::move(stats), false, std::nullopt});
        setStats(std::move(map));
        setCap(QStringLiteral("Analytics"), CapState::read);
    } else {
        map.insert(key, {map.value(key).value, false, failure});
        setStats(std::move(map));
    }
}
