// A zone's analytics against the fake API: the query and dates of each period, how the groups
// fold into the two periods, points, totals and top countries, and the loaders' states.

#include "ZoneFixture.h"

using namespace zonefix;

Q_DECLARE_METATYPE(StatRange)

namespace {

const QByteArray graphqlPath = "/graphql";
const QByteArray settingsPath = "/zones/z1/settings";

// The query texts, exactly as sent.
const QString hourlyQuery = QStringLiteral(
    "query($zone:String!,$since:Time!,$until:Time!){viewer{zones(filter:{zoneTag:$zone}){zoneTag"
    " hourly:httpRequests1hGroups(limit:100,filter:{datetime_geq:$since,datetime_leq:$until},"
    "orderBy:[datetime_ASC]){dimensions{datetime} sum{requests cachedRequests bytes cachedBytes"
    " threats responseStatusMap{edgeResponseStatus requests} countryMap{clientCountryName"
    " requests}} uniq{uniques}}}}}");
const QString dailyQuery = QStringLiteral(
    "query($zone:String!,$since:Date!,$until:Date!){viewer{zones(filter:{zoneTag:$zone}){zoneTag"
    " daily:httpRequests1dGroups(limit:100,filter:{date_geq:$since,date_leq:$until},"
    "orderBy:[date_ASC]){dimensions{date} sum{requests cachedRequests bytes cachedBytes"
    " threats responseStatusMap{edgeResponseStatus requests} countryMap{clientCountryName"
    " requests}} uniq{uniques}}}}}");

// A reply whose first zone carries the groups under the alias ("hourly" or "daily").
QByteArray reply(const QByteArray& alias, const QByteArray& groups) {
    return R"({"data":{"viewer":{"zones":[{"zoneTag":"z1",")" + alias + R"(":)" + groups +
           R"(}]}}})";
}

// One group: its dimensions (JSON), its sum (JSON, or empty for none) and its uniques.
QByteArray group(const QByteArray& dimensions, const QByteArray& sum, double uniques = 0) {
    QByteArray g = R"({"dimensions":)" + dimensions;
    if (!sum.isEmpty())
        g += R"(,"sum":)" + sum;
    return g + R"(,"uniq":{"uniques":)" + QByteArray::number(uniques) + "}}";
}

QByteArray sum(double requests, const QByteArray& countries = "[]",
               const QByteArray& statuses = "[]") {
    return R"({"requests":)" + QByteArray::number(requests) + R"(,"cachedRequests":)" +
           QByteArray::number(requests / 2) + R"(,"bytes":)" + QByteArray::number(requests * 10) +
           R"(,"cachedBytes":1,"threats":1,"responseStatusMap":)" + statuses + R"(,"countryMap":)" +
           countries + "}";
}

QList<double> totals(const Totals& t) {
    return {t.requests, t.cached, t.bytes, t.threats, t.uniques, t.errors5xx};
}

QStringList points(const ZoneStats& stats) {
    QStringList list;
    for (const SeriesPoint& p : stats.points)
        list << AppStore::isoFmt(p.date) + QLatin1Char('=') + QString::number(p.requests);
    return list;
}

QStringList countries(const ZoneStats& stats) {
    QStringList list;
    for (const ZoneStats::Country& c : stats.countries)
        list << c.name + QLatin1Char('=') + QString::number(c.requests);
    return list;
}

} // namespace

class TestAnalytics : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void periods_data();
    void periods();
    void flatTrafficComparesEqualPeriods_data();
    void flatTrafficComparesEqualPeriods();
    void countries_data();
    void countries();
    void loadStatsStates();
    void failedReloadKeepsTheFigures();
    void overview();
    void nothingWithoutAToken();
    void lateStatsAreDropped_data();
    void lateStatsAreDropped();
    void droppedLoadEndsItsFlag_data();
    void droppedLoadEndsItsFlag();
    void lateOverviewIsDropped_data();
    void lateOverviewIsDropped();
};

void TestAnalytics::periods_data() {
    QTest::addColumn<StatRange>("range");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("since");
    QTest::addColumn<QString>("until");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("points");
    QTest::addColumn<QList<double>>("current"); // requests, cached, bytes, threats, uniques, 5xx
    QTest::addColumn<QList<double>>("previous");

    // Now is 2025-03-01 12:00:00 UTC.
    const QByteArray statuses = R"([{"edgeResponseStatus":499,"requests":4},)"
                                R"({"edgeResponseStatus":500,"requests":2},)"
                                R"({"edgeResponseStatus":503,"requests":1}])";
    QTest::newRow("24 hours")
        << StatRange::h24 << hourlyQuery << "2025-02-27T12:00:00Z"
        << "2025-03-01T12:00:00Z"
        << reply("hourly",
                 "[" + group(R"({"datetime":"2025-02-28T11:00:00Z"})", sum(100), 5) + "," +
                     // exactly 24 hours before now: the current period
                     group(R"({"datetime":"2025-02-28T12:00:00Z"})", sum(10, "[]", statuses), 3) +
                     "," +
                     // no sum: a point of 0, its visitors still count
                     group(R"({"datetime":"2025-03-01T09:00:00.250Z"})", "", 2) + "," +
                     // dated by "date" when "datetime" is absent
                     group(R"({"date":"2025-03-01"})", sum(20), 1) + "," +
                     // no date at all, or one that cannot be read: ignored
                     group(R"({})", sum(1000), 1000) + "," +
                     group(R"({"datetime":"yesterday"})", sum(1000), 1000) + "]")
        << QStringList{"2025-02-28T12:00:00Z=10", "2025-03-01T09:00:00Z=0",
                       "2025-03-01T00:00:00Z=20"}
        << QList<double>{30, 15, 300, 2, 6, 3} << QList<double>{100, 50, 1000, 1, 5, 0};
    // Days: the current period is the seven (thirty) whole days before today, the previous one
    // the same number of days before them; today's partial day is in neither.
    QTest::newRow("7 days") << StatRange::d7 << dailyQuery << "2025-02-15"
                            << "2025-02-28"
                            << reply("daily",
                                     "[" + group(R"({"date":"2025-02-15"})", sum(1), 1) + "," +
                                         // the last day of the previous period
                                         group(R"({"date":"2025-02-21"})", sum(2), 1) + "," +
                                         // the first day of the current period
                                         group(R"({"date":"2025-02-22"})", sum(3), 1) + "," +
                                         group(R"({"date":"2025-02-28"})", sum(4), 1) + "," +
                                         // today, had it been sent: in neither period
                                         group(R"({"date":"2025-03-01"})", sum(1000), 1000) + "]")
                            << QStringList{"2025-02-22T00:00:00Z=3", "2025-02-28T00:00:00Z=4"}
                            << QList<double>{7, 3.5, 70, 2, 2, 0}
                            << QList<double>{3, 1.5, 30, 2, 2, 0};
    QTest::newRow("30 days") << StatRange::d30 << dailyQuery << "2024-12-31"
                             << "2025-02-28"
                             << reply("daily",
                                      "[" + group(R"({"date":"2025-01-29"})", sum(8), 1) + "," +
                                          group(R"({"date":"2025-01-30"})", sum(9), 1) + "]")
                             << QStringList{"2025-01-30T00:00:00Z=9"}
                             << QList<double>{9, 4.5, 90, 1, 1, 0}
                             << QList<double>{8, 4, 80, 1, 1, 0};
    QTest::newRow("no group list: empty figures")
        << StatRange::h24 << hourlyQuery << "2025-02-27T12:00:00Z"
        << "2025-03-01T12:00:00Z"
        << QByteArray(R"({"data":{"viewer":{"zones":[{"zoneTag":"z1"}]}}})") << QStringList{}
        << QList<double>{0, 0, 0, 0, 0, 0} << QList<double>{0, 0, 0, 0, 0, 0};
    QTest::newRow("no zone: empty figures")
        << StatRange::d7 << dailyQuery << "2025-02-15"
        << "2025-02-28" << QByteArray(R"({"data":{"viewer":{"zones":[]}}})") << QStringList{}
        << QList<double>{0, 0, 0, 0, 0, 0} << QList<double>{0, 0, 0, 0, 0, 0};
}

void TestAnalytics::periods() {
    QFETCH(StatRange, range);
    QFETCH(QString, query);
    QFETCH(QString, since);
    QFETCH(QString, until);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, points);
    QFETCH(QList<double>, current);
    QFETCH(QList<double>, previous);

    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    f.onJson("POST", graphqlPath, 200, body);

    await(store->loadStats("z1", range, false));

    QCOMPARE(f.server.requests().size(), 1);
    const QJsonObject sent = bodyOf(f.server.requests().first());
    QCOMPARE(sent.value("query").toString(), query);
    QCOMPARE(sent.value("variables").toObject(),
             (QJsonObject{{"zone", "z1"}, {"since", since}, {"until", until}}));

    const QString key = QStringLiteral("z1|%1").arg(rawValue(range));
    QVERIFY(store->stats().contains(key));
    const Loadable<ZoneStats> entry = store->stats().value(key);
    QVERIFY(!entry.loading);
    QVERIFY(!entry.error);
    QVERIFY(entry.value);
    QCOMPARE(::points(*entry.value), points);
    QCOMPARE(totals(entry.value->current), current);
    QCOMPARE(totals(entry.value->previous), previous);
    QCOMPARE(capState(*store, "Analytics"), CapState::read);
}

void TestAnalytics::flatTrafficComparesEqualPeriods_data() {
    QTest::addColumn<StatRange>("range");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("since");
    QTest::addColumn<QString>("until");
    // Now is 2025-03-01 12:00:00 UTC.
    QTest::newRow("7 days") << StatRange::d7 << 7 << "2025-02-15"
                            << "2025-02-28";
    QTest::newRow("30 days") << StatRange::d30 << 30 << "2024-12-31"
                             << "2025-02-28";
}

// A site with the same traffic every day: both periods hold as many whole days, so the figures
// are equal (the screens show +0.0 %).
void TestAnalytics::flatTrafficComparesEqualPeriods() {
    QFETCH(StatRange, range);
    QFETCH(int, days);
    QFETCH(QString, since);
    QFETCH(QString, until);

    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    // Every day the query asks for, 100 requests; today as well, had it been asked for.
    f.server.setResponder([](const RecordedRequest& r) -> std::optional<ScriptedReply> {
        if (r.path != api + graphqlPath)
            return std::nullopt;
        const QJsonObject variables = bodyOf(r).value("variables").toObject();
        const QDate from = QDate::fromString(variables.value("since").toString(), Qt::ISODate);
        const QDate to = QDate::fromString(variables.value("until").toString(), Qt::ISODate);
        QByteArrayList groups;
        for (QDate d = from; d.isValid() && d <= to; d = d.addDays(1))
            groups << group(R"({"date":")" + d.toString(Qt::ISODate).toUtf8() + R"("})", sum(100),
                            10);
        return ScriptedReply::json(200, reply("daily", "[" + groups.join(',') + "]"));
    });

    await(store->loadStats("z1", range, false));

    const QJsonObject variables = bodyOf(f.server.requests().first()).value("variables").toObject();
    QCOMPARE(variables.value("since").toString(), since);
    QCOMPARE(variables.value("until").toString(), until);
    const Loadable<ZoneStats> entry = store->stats().value(AppStore::statsKey("z1", range));
    QVERIFY(entry.value);
    QCOMPARE(entry.value->points.size(), size_t(days));
    QCOMPARE(entry.value->current.requests, 100.0 * days);
    QCOMPARE(totals(entry.value->previous), totals(entry.value->current));
}

void TestAnalytics::countries_data() {
    QTest::addColumn<QByteArrayList>("maps"); // the countryMap of each current group
    QTest::addColumn<QStringList>("top");

    QTest::newRow("sums over groups, the three largest")
        << QByteArrayList{R"([{"clientCountryName":"US","requests":5},)"
                          R"({"clientCountryName":"DE","requests":7}])",
                          R"([{"clientCountryName":"US","requests":4},)"
                          R"({"clientCountryName":"GB","requests":8},)"
                          R"({"clientCountryName":"FR","requests":1}])"}
        << QStringList{"United States=9", "United Kingdom=8", "Germany=7"};
    QTest::newRow("a code without a name stays a code; fewer than three")
        << QByteArrayList{R"([{"clientCountryName":"XX","requests":3},)"
                          R"({"clientCountryName":"T1","requests":2}])"}
        << QStringList{"XX=3", "T1=2"};
    QTest::newRow("none") << QByteArrayList{"[]"} << QStringList{};
}

void TestAnalytics::countries() {
    QFETCH(QByteArrayList, maps);
    QFETCH(QStringList, top);

    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    QByteArrayList groups;
    for (const QByteArray& map : maps)
        groups << group(R"({"datetime":"2025-03-01T10:00:00Z"})", sum(1, map));
    // Countries of the previous period do not count.
    groups << group(R"({"datetime":"2025-02-28T10:00:00Z"})",
                    sum(1, R"([{"clientCountryName":"JP","requests":100}])"));
    f.onJson("POST", graphqlPath, 200, reply("hourly", "[" + groups.join(',') + "]"));

    await(store->loadStats("z1", StatRange::h24, false));
    const Loadable<ZoneStats> entry = store->stats().value("z1|0");
    QVERIFY(entry.value);
    QCOMPARE(::countries(*entry.value), top);
}

void TestAnalytics::loadStatsStates() {
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    const QByteArray one = reply("daily", "[" + group(R"({"date":"2025-03-01"})", sum(1)) + "]");
    ScriptedReply held = ScriptedReply::json(200, one);
    held.hold = true;
    f.server.script("POST", api + graphqlPath, {held, ScriptedReply::json(200, one)});

    QCoro::Task<> first = store->loadStats("z1", StatRange::d30, false);
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));
    QVERIFY(store->stats().value("z1|2").loading);
    // Loading without a value does not hold an unforced load back.
    await(store->loadStats("z1", StatRange::d30, false));
    QCOMPARE(f.count("POST", graphqlPath), 2);
    QVERIFY(store->stats().value("z1|2").value);
    f.server.release();
    await(std::move(first));

    // Loaded and not loading: an unforced load sends nothing, a forced one does.
    await(store->loadStats("z1", StatRange::d30, false));
    QCOMPARE(f.count("POST", graphqlPath), 2);
    await(store->loadStats("z1", StatRange::d30, true));
    QCOMPARE(f.count("POST", graphqlPath), 3);
    QCOMPARE(store->stats().keys(), QStringList{"z1|2"});
}

void TestAnalytics::failedReloadKeepsTheFigures() {
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    f.onJson("POST", graphqlPath, 200,
             reply("hourly", "[" + group(R"({"datetime":"2025-03-01T10:00:00Z"})", sum(42)) + "]"));
    await(store->loadStats("z1", StatRange::h24, false));
    store->setCap(QStringLiteral("Analytics"), CapState::unknown);

    // A denied token shows its message; the row is not decided here.
    f.onJson("POST", graphqlPath, 200,
             R"({"data":null,"errors":[{"message":"not authorized for that zone"}]})");
    await(store->loadStats("z1", StatRange::h24, true));
    const Loadable<ZoneStats> entry = store->stats().value("z1|0");
    QVERIFY(!entry.loading);
    QCOMPARE(entry.error, std::optional<QString>("not authorized for that zone"));
    QVERIFY(entry.value);
    QCOMPARE(entry.value->current.requests, 42.0);
    QCOMPARE(capState(*store, "Analytics"), CapState::unknown);
}

void TestAnalytics::overview() {
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    f.onJson("GET", settingsPath, 200,
             ok(R"([{"id":"ssl","value":"strict"},{"id":"tls_1_3","value":"on"},)"
                R"({"id":"http3","value":"off"},{"id":"always_use_https","value":"on"},)"
                R"({"id":"development_mode","value":"off"}])"));
    f.onJson("POST", graphqlPath, 200, reply("hourly", "[]"));

    await(store->loadOverview("z1", false));
    QCOMPARE(store->zoneSettings().value("z1").ssl, QStringLiteral("strict"));
    QCOMPARE(store->zoneSettings().value("z1").alwaysHTTPS, QStringLiteral("on"));
    QVERIFY(store->stats().value("z1|0").value);
    QCOMPARE(f.count("GET", settingsPath), 1);
    QCOMPARE(f.count("POST", graphqlPath), 1);

    // Unforced, both are there: nothing is sent.
    await(store->loadOverview("z1", false));
    QCOMPARE(f.server.requests().size(), 2);

    // Forced: both again; a failed settings request leaves the settings as they were.
    f.onJson("GET", settingsPath, 403, refused(10000, "Authentication error"));
    await(store->loadOverview("z1", true));
    QCOMPARE(f.count("GET", settingsPath), 2);
    QCOMPARE(f.count("POST", graphqlPath), 2);
    QCOMPARE(store->zoneSettings().value("z1").ssl, QStringLiteral("strict"));
    QVERIFY(!store->stats().value("z1|0").error);
}

void TestAnalytics::nothingWithoutAToken() {
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    await(store->signOut());
    await(store->loadOverview("z1", true));
    await(store->loadStats("z1", StatRange::d7, true));
    QVERIFY(f.server.requests().isEmpty());
    QVERIFY(store->stats().isEmpty());
    QVERIFY(store->zoneSettings().isEmpty());
}

void TestAnalytics::lateStatsAreDropped_data() {
    QTest::addColumn<bool>("account"); // an account switch, else a token switch
    QTest::newRow("token switch") << false;
    QTest::newRow("account switch") << true;
}

// The figures asked for by the previous token or account arrive after the change: they are
// dropped, and the load of the same figures begun since keeps its own state.
void TestAnalytics::lateStatsAreDropped() {
    QFETCH(bool, account);
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    Fixture::twoAccounts(*store);
    ScriptedReply late = ScriptedReply::json(
        200, reply("daily", "[" + group(R"({"date":"2025-02-27"})", sum(42)) + "]"));
    late.hold = true;
    ScriptedReply next = ScriptedReply::json(
        200, reply("daily", "[" + group(R"({"date":"2025-02-27"})", sum(7)) + "]"));
    next.hold = true;
    // The zone's figures get these two answers, both held; what else the store asks of the
    // analytics meanwhile (the Workers of the account switched to) the routes answer.
    int asked = 0;
    f.server.setResponder([&](const RecordedRequest& r) -> std::optional<ScriptedReply> {
        if (!r.body.contains("httpRequests1dGroups"))
            return std::nullopt;
        return asked++ == 0 ? late : next;
    });

    QCoro::Task<> old = store->loadStats("z1", StatRange::d7, false);
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));
    QVERIFY(f.change(*store, account));
    QVERIFY(!store->stats().contains("z1|1"));
    QCoro::Task<> fresh = store->loadStats("z1", StatRange::d7, false);
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 2; }));
    f.server.releaseFirst();
    await(std::move(old));

    Loadable<ZoneStats> entry = store->stats().value("z1|1");
    QVERIFY(entry.loading); // the new load's
    QVERIFY(!entry.value);
    QVERIFY(!entry.error);
    QCOMPARE(capState(*store, "Analytics"), CapState::unknown);

    f.server.release();
    await(std::move(fresh));
    entry = store->stats().value("z1|1");
    QVERIFY(!entry.loading);
    QVERIFY(entry.value);
    QCOMPARE(entry.value->current.requests, 7.0);
    QCOMPARE(capState(*store, "Analytics"), CapState::read);
}

// The account the store works with appears without a reset (the first account list failed and
// the zones named none; a later refresh brought it): the figures asked for before are dropped,
// and the "Loading…" their load set ends with it, unless a later load has set it since.
void TestAnalytics::droppedLoadEndsItsFlag_data() {
    QTest::addColumn<bool>("laterLoad");
    QTest::newRow("alone") << false;
    QTest::newRow("with a later load") << true;
}

void TestAnalytics::droppedLoadEndsItsFlag() {
    QFETCH(bool, laterLoad);
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    QVERIFY(!store->account());
    ScriptedReply late = ScriptedReply::json(
        200, reply("daily", "[" + group(R"({"date":"2025-02-27"})", sum(42)) + "]"));
    late.hold = true;
    ScriptedReply next = ScriptedReply::json(
        200, reply("daily", "[" + group(R"({"date":"2025-02-27"})", sum(7)) + "]"));
    next.hold = true;
    f.server.script("POST", api + graphqlPath, {late, next});

    QCoro::Task<> old = store->loadStats("z1", StatRange::d7, true);
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));
    Fixture::twoAccounts(*store);
    QVERIFY(store->stats().value("z1|1").loading); // nothing reset the figures
    std::optional<QCoro::Task<>> later;
    if (laterLoad) {
        later.emplace(store->loadStats("z1", StatRange::d7, true));
        QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 2; }));
    }
    f.server.releaseFirst();
    await(std::move(old));

    Loadable<ZoneStats> entry = store->stats().value("z1|1");
    QCOMPARE(entry.loading, laterLoad);
    QVERIFY(!entry.value);
    QVERIFY(!entry.error);
    if (!laterLoad)
        return;
    f.server.release();
    await(std::move(*later));
    entry = store->stats().value("z1|1");
    QVERIFY(!entry.loading);
    QCOMPARE(entry.value->current.requests, 7.0);
}

void TestAnalytics::lateOverviewIsDropped_data() {
    QTest::addColumn<bool>("account");
    QTest::newRow("token switch") << false;
    QTest::newRow("account switch") << true;
}

// The settings asked for by the previous token or account arrive after the change: they are
// dropped, and the overview asks for no figures for the zone of before.
void TestAnalytics::lateOverviewIsDropped() {
    QFETCH(bool, account);
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    Fixture::twoAccounts(*store);
    ScriptedReply held = ScriptedReply::json(200, ok(R"([{"id":"ssl","value":"strict"}])"));
    held.hold = true;
    f.server.script("GET", api + settingsPath, {held});
    f.onJson("POST", graphqlPath, 200, reply("hourly", "[]"));

    QCoro::Task<> old = store->loadOverview("z1", false);
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));
    QVERIFY(f.change(*store, account));
    f.server.clearRequests();
    f.server.release();
    await(std::move(old));

    QVERIFY(store->zoneSettings().isEmpty());
    QVERIFY(store->stats().isEmpty());
    QCOMPARE(f.count("POST", graphqlPath), 0);
}

QTEST_GUILESS_MAIN(TestAnalytics)
#include "tst_analytics.moc"
