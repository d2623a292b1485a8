/*
 * Fills a store with a fixed set of made-up data, so that screens have something to show without a
 * request to the API. Zones and DNS records are built as JSON and go through the decoder; the rest
 * is built directly as structs. The zone ids "1" to "4" tie the parts together, and times are
 * counted back from the `now` passed in, so the same `now` gives the same data.
 */
#include "screens/Sample.h"

#include "access/Json.h"
#include "core/AppStore.h"

#include <QJsonArray>
#include <QJsonObject>

namespace Sample {

namespace {

// Shared by zone 1 and its records, so that the record names stay inside the zone.
const QString kZone = QStringLiteral("acmestudio.dev");
const QString kTail = QStringLiteral("9f3c");

// The literals are read as UTF-8 because some hold characters outside ASCII, such as the dot in a
// profile's name.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// The records of zone 1, as the API lists them (none says whether it may be proxied).
QJsonArray dnsRecords() {
    return QJsonArray{
        QJsonObject{{s("id"), s("1")},
                    {s("type"), s("A")},
                    {s("name"), kZone},
                    {s("content"), s("192.0.2.10")},
                    {s("proxied"), true},
                    {s("ttl"), 1}},
        QJsonObject{{s("id"), s("2")},
                    {s("type"), s("CNAME")},
                    {s("name"), s("api.") + kZone},
                    {s("content"), s("edge.") + kZone},
                    {s("proxied"), false},
                    {s("ttl"), 300}},
        QJsonObject{{s("id"), s("3")},
                    {s("type"), s("MX")},
                    {s("name"), kZone},
                    {s("content"), s("mail.") + kZone},
                    {s("proxied"), false},
                    {s("ttl"), 1},
                    {s("priority"), 10}},
    };
}

ZoneStats dayOfZone1(const QDateTime& now) {
    static constexpr double hourly[] = {22, 18, 14, 12, 10, 11, 15, 24, 36, 48, 56, 62,
                                        66, 64, 70, 78, 86, 92, 84, 70, 58, 46, 36, 30};
    ZoneStats stats;
    // Points run from oldest to newest: i = 0 gives 24 hours before `now` with 22, i = 23 gives
    // one hour before `now` with 30.
    for (int i = 0; i < 24; ++i)
        stats.points.push_back(SeriesPoint{now.addSecs(-3600 * (24 - i)), hourly[i]});
    // The hourly values above add up to 1108, so they give the chart its shape and are no
    // breakdown of these totals. The first total, 184200, appears again as zone 1's value in
    // setReq24() below; change both together.
    stats.current = Totals{184200, 168200, 6.8e9, 1204, 21400, 740};
    stats.previous = Totals{170000, 154000, 6.6e9, 1370, 0, 0};
    stats.countries = {{s("United States"), 84700}, {s("Germany"), 25800}, {s("Hungary"), 16600}};
    return stats;
}

R2Data storage() {
    R2Data r2;
    r2.buckets = {R2Bucket{s("media-assets"), 3.9e9, 18204, true},
                  R2Bucket{s("backups"), 2.1e9, 96, false}};
    r2.totalBytes = 6.42e9;
    r2.classA = 412000;
    r2.classB = 3100000;
    r2.estimatedCost = 0;
    return r2;
}

WorkersData compute(const QDateTime& now) {
    WorkersData data;
    data.workers = {WorkerRow{s("edge-router"), 1400000, 140, 3},
                    WorkerRow{s("image-resize"), 8900, 187, 6}};
    // Deployed 7200 seconds, two hours, before `now`.
    data.pages = {PageRow{.name = s("marketing-site"),
                          .branch = s("main"),
                          .production = true,
                          .building = false,
                          .failed = false,
                          .deployed = now.addSecs(-7200)}};
    data.tunnels = {TunnelRow{s("t"), s("office-gateway"), s("healthy"), 4, s("2026.10")}};
    return data;
}

// Wraps a value with the flag off and the last member empty, the form in which fill() stores
// stats, storage, workers and DNS.
template <class T> Loadable<T> loaded(T value) {
    return Loadable<T>{std::move(value), false, std::nullopt};
}

} // namespace

// Builds a zone through the JSON decoder, so the plan is nested in an object of its own as the
// decoder expects. Every zone made here gets the same two name servers.
Zone z(const QString& id, const QString& name, const QString& plan, const QString& status,
       bool paused) {
    const QJsonObject object{
        {s("id"), id},
        {s("name"), name},
        {s("status"), status},
        {s("paused"), paused},
        {s("plan"), QJsonObject{{s("name"), plan}}},
        {s("name_servers"), QJsonArray{s("ada.ns.cloudflare.com"), s("bob.ns.cloudflare.com")}},
    };
    // Every key the decoder requires is set above, so this always decodes.
    return json::decode<Zone>(object).value_or(Zone{});
}

void fill(AppStore& store, const QDateTime& now) {
    // resolve() shows the screen of the route only once the store has a token; without this it
    // would stay on onboarding.
    store.setTokenKnown(true);
    store.setHasToken(true);
    store.setTokenTail(kTail);
    store.setTokenValid(true);
    store.setAccounts({Account{s("a"), s("Acme Studio")}});

    // Two assignments, as the settings screen would make them: the profiles, then the active one.
    Prefs prefs = store.prefs();
    // The first profile repeats the token tail and the account id set above, so it matches the
    // applied token; the second has no account.
    prefs.profiles = {TokenProfile{s("p1"), s("Acme Studio"), kTail, s("a")},
                      TokenProfile{s("p2"), s("Client · Fernbrook"), s("4e1a"), std::nullopt}};
    store.setPrefs(prefs);
    // Must be the id of one of the profiles stored just before.
    prefs.activeProfileID = s("p1");
    store.setPrefs(prefs);

    // The last zone is paused although its status is active, so both fields can be seen to differ.
    store.setZones({z(s("1"), kZone, s("Pro Website"), s("active"), false),
                    z(s("2"), s("fernbrook.co"), s("Free Website"), s("active"), false),
                    z(s("3"), s("lumenlabs.io"), s("Pro Website"), s("active"), false),
                    z(s("4"), s("oldharbor.net"), s("Free Website"), s("active"), true)});
    // Twelve values for each zone. Zone 4 has no entry here or in the next map, which leaves a
    // zone without figures to show.
    store.setSpark({{s("1"), {3, 5, 4, 8, 6, 9, 7, 12, 10, 14, 9, 16}},
                    {s("2"), {5, 4, 6, 5, 8, 6, 9, 7, 8, 6, 9, 10}},
                    {s("3"), {2, 3, 2, 5, 4, 6, 5, 7, 6, 8, 7, 9}}});
    store.setReq24({{s("1"), 184200}, {s("2"), 482000}, {s("3"), 96000}});
    store.setCerts({{s("3"), CertInfo{true, std::nullopt}}});
    store.setLastUpdated(now.addSecs(-12));
    // The key comes from statsKey(), so a lookup by zone and range finds it; only zone 1 over 24
    // hours has stats.
    store.setStats({{AppStore::statsKey(s("1"), StatRange::h24), loaded(dayOfZone1(now))}});
    store.setZoneSettings(
        {{s("1"), ZoneSettings{s("strict"), s("on"), s("on"), s("on"), QString()}}});
    store.setR2(loaded(storage()));
    store.setWorkers(loaded(compute(now)));

    // If decoding failed, the list would be empty and the rest of the store still filled.
    const std::vector<DNSRecord> records =
        json::decode<std::vector<DNSRecord>>(dnsRecords()).value_or(std::vector<DNSRecord>{});
    // Only zone 1 has a DNS list. A route to its record "2" resolves to the editor, while a record
    // route in zones 2 to 4 falls back to their DNS screen.
    store.setDns({{s("1"), loaded(AppStore::DNSList{records, 28})}});
}

} // namespace Sample
