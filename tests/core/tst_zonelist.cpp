// The domain list's data against the fake API: sparkline queries in chunks of ten zones and how
// their rows merge, the "Analytics" row they decide, certificate summaries, and the two totals.

#include "ZoneFixture.h"

#include "support/ZoneApi.h"

#include <QRegularExpression>
#include <QSignalSpy>

using namespace zonefix;

namespace {

// Kept without the API prefix: the `Fixture` helpers take it as it stands, while `SparkServer`
// sees raw requests and compares with `api + graphqlPath`.
const QByteArray graphqlPath = "/graphql";

// The exact text the store must send. `sparklineChunks` compares it character for character and
// also pins its length, so a change to the store's query has to be made here and in that number
// too.
const QString sparkQuery = QStringLiteral(
    "query($tags:[String!],$since:Time!,$until:Time!){viewer{zones(filter:{zoneTag_in:$tags})"
    "{zoneTag hourly:httpRequests1hGroups(limit:30,filter:{datetime_geq:$since,datetime_leq:"
    "$until},orderBy:[datetime_ASC]){dimensions{datetime} sum{requests}}}}}");

// One hourly group in the shape of the reply. Every group carries the same datetime, so the tests
// can only tell hours apart by their place in the array.
QJsonObject group(double requests) {
    return {{"dimensions", QJsonObject{{"datetime", "2025-03-01T10:00:00Z"}}},
            {"sum", QJsonObject{{"requests", requests}}}};
}

// The sparkline GraphQL endpoint: answers each query with the hourly groups of the asked tags it
// knows, unless `failing` gives another reply for the query's tags.
struct SparkServer {
    // Zone tag to its hourly groups. A tag that is missing here is left out of the reply
    // altogether, which is not the same as a tag with an empty list.
    QHash<QString, QJsonArray> hourly;
    // Called with the tags of one query, so a test can fail single chunks. `nullopt` means the
    // normal answer, and leaving the function unset means that no query fails.
    std::function<std::optional<ScriptedReply>(const QStringList& tags)> failing;
    // Read anew for each query: clearing it affects later queries only, and replies already held
    // still need `release()`.
    bool hold = false;
    // The tags of each query in order of arrival, failed queries included.
    QList<QStringList> asked;

    // The responder captures `this`, so the object must stay alive and in place for as long as the
    // server can receive requests.
    void install(Fixture& f) {
        f.server.setResponder([this](const RecordedRequest& request) { return answer(request); });
    }

    std::optional<ScriptedReply> answer(const RecordedRequest& request) {
        if (request.method != "POST" || request.path != api + graphqlPath)
            return std::nullopt; // the scripted routes answer
        QStringList tags;
        for (const QJsonValue& tag :
             bodyOf(request).value("variables").toObject().value("tags").toArray())
            tags << tag.toString();
        // Noted before the reply is chosen, so that a query answered with a failure is counted as
        // well.
        asked << tags;
        ScriptedReply reply;
        // An empty `std::function` throws when called, hence the test of `failing` before its use.
        if (std::optional<ScriptedReply> failure = failing ? failing(tags) : std::nullopt) {
            reply = *failure;
        } else {
            QJsonArray zones;
            for (const QString& tag : tags)
                if (hourly.contains(tag))
                    zones.append(QJsonObject{{"zoneTag", tag}, {"hourly", hourly.value(tag)}});
            reply = ScriptedReply::json(
                200, compact(QJsonObject{
                         {"data", QJsonObject{{"viewer", QJsonObject{{"zones", zones}}}}}}));
        }
        // Set last, so that it applies to failures as well as to normal answers.
        reply.hold = hold;
        return reply;
    }
};

// One value per zone: z<i> has the single hourly value i + 1.
void serveOneValueEach(SparkServer& spark, int n) {
    // The values differ from zone to zone (z0 gets 1, z24 gets 25), so a result merged into the
    // wrong zone shows up in the comparison.
    for (int i = 0; i < n; ++i)
        spark.hourly.insert(QStringLiteral("z%1").arg(i), QJsonArray{group(i + 1)});
}

// The position of a query among the chunks of zones z0, z1, …: its first tag's number / 10.
int chunkOf(const QStringList& tags) {
    // Works only while a query starts at a multiple of ten: a first tag of "z20" gives 20 / 10 =
    // 2. A query without tags gives -1, which matches no chunk.
    return tags.isEmpty() ? -1 : tags.first().mid(1).toInt() / 10;
}

QByteArray packs(const QJsonArray& list) {
    return ok(compact(list));
}

// An undefined status leaves the key out, whereas a JSON null would be inserted. The
// `certificates` key is there even when `expiries` is empty; a pack lacking it has to be built by
// hand, as one row of `certSummary_data` does.
QJsonObject pack(const QJsonValue& status, const QStringList& expiries) {
    QJsonArray certificates;
    for (const QString& e : expiries)
        certificates.append(QJsonObject{{"expires_on", e}});
    QJsonObject p{{"certificates", certificates}};
    if (!status.isUndefined())
        p.insert("status", status);
    return p;
}

// The id goes in unencoded, so this fits plain ids only. `certsReplacedWhole` spells out the
// encoded path for an id with a slash and a question mark.
QByteArray certPath(const QString& zoneID) {
    return "/zones/" + zoneID.toUtf8() + "/ssl/certificate_packs";
}

QDateTime utc(int y, int m, int d, int h = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone::utc());
}

} // namespace

// Qt Test runs each private slot as a test and takes the rows for it from the slot of the same
// name ending in `_data`. Each test builds its own `Fixture` and store, so no test depends on what
// another left behind.
class TestZoneList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sparklineChunks_data();
    void sparklineChunks();
    void sparklineValues_data();
    void sparklineValues();
    void sparklineFailures_data();
    void sparklineFailures();
    void pausedAndUnmentionedZones();
    void tokenChangeDropsResults_data();
    void tokenChangeDropsResults();
    void certSummary_data();
    void certSummary();
    void certsReplacedWhole();
    void totals();
    void refreshCycleBudget_data();
    void refreshCycleBudget();
    void unchangedRefreshRedrawsNothing();
};

// `chunks` holds the expected number of tags per query, in list order.
void TestZoneList::sparklineChunks_data() {
    QTest::addColumn<int>("zones");
    QTest::addColumn<QList<int>>("chunks");

    QTest::newRow("0 zones: no query") << 0 << QList<int>{};
    QTest::newRow("1 zone") << 1 << QList<int>{1};
    QTest::newRow("10 zones: one full query") << 10 << QList<int>{10};
    QTest::newRow("11 zones: 10 and 1") << 11 << QList<int>{10, 1};
    QTest::newRow("25 zones: 10, 10 and 5") << 25 << QList<int>{10, 10, 5};
    // Round brackets matter here: this is twenty entries of 10, while braces would make a list of
    // the two numbers 20 and 10.
    QTest::newRow("200 zones: 20 queries") << 200 << QList<int>(20, 10);
}

void TestZoneList::sparklineChunks() {
    QFETCH(int, zones);
    QFETCH(QList<int>, chunks);

    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    SparkServer spark;
    serveOneValueEach(spark, zones);
    spark.hold = true;
    spark.install(f);
    // Qualified because the fetched column `zones` hides the function of that name.
    store->setZones(zonefix::zones(zones));

    // Not awaited yet: the replies are held, so waiting here would never end. The task is kept and
    // awaited after the release.
    QCoro::Task<> load = store->loadSparklines(*store->client());
    // Every query is out before any answer is read (as many as the six connections carry).
    const int together = std::min<int>(chunks.size(), 6);
    // With 200 zones there are 20 queries but only 6 can be out, so the test waits for 6. With no
    // zones the condition is true at once.
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == together; }));
    // Must come before `release()`. With 200 zones the other 14 queries go out only once the first
    // ones are answered; if they were held too, the `await` below would not finish.
    spark.hold = false;
    f.server.release();
    await(std::move(load));

    QCOMPARE(spark.asked.size(), chunks.size());
    // The queries may arrive in any order; in chunk order they cover the zones in list order.
    std::sort(spark.asked.begin(), spark.asked.end(),
              [](const QStringList& a, const QStringList& b) { return chunkOf(a) < chunkOf(b); });
    // Number of the first zone of the current query. For 25 zones it goes 0, 10, 20, and the last
    // query must then hold z20 to z24.
    int next = 0;
    for (qsizetype q = 0; q < spark.asked.size(); ++q) {
        QStringList expected;
        for (int i = 0; i < chunks.at(q); ++i)
            expected << QStringLiteral("z%1").arg(next + i);
        QCOMPARE(spark.asked.at(q), expected);
        next += chunks.at(q);
    }
    QCOMPARE(sparkQuery.size(), 245);
    for (const RecordedRequest& r : f.requestsTo(graphqlPath)) {
        const QJsonObject body = bodyOf(r);
        QCOMPARE(body.value("query").toString(), sparkQuery);
        // The window is exactly 24 hours long. Both ends are constants, so the test needs a store
        // whose time does not follow the real clock.
        QCOMPARE(body.value("variables").toObject().value("since").toString(),
                 QStringLiteral("2025-02-28T12:00:00Z"));
        QCOMPARE(body.value("variables").toObject().value("until").toString(),
                 QStringLiteral("2025-03-01T12:00:00Z"));
    }
    QCOMPARE(store->spark().size(), zones);
    QCOMPARE(store->req24().size(), zones);
    for (int i = 0; i < zones; ++i) {
        const QString id = QStringLiteral("z%1").arg(i);
        QCOMPARE(store->spark().value(id), std::vector<double>{double(i + 1)});
        QCOMPARE(store->req24().value(id), double(i + 1));
    }
    // Without zones no query runs, so nothing decides the row and it stays `unknown`.
    QCOMPARE(capState(*store, "Analytics"), zones ? CapState::read : CapState::unknown);
}

void TestZoneList::sparklineValues_data() {
    QTest::addColumn<QJsonValue>("hourly");
    QTest::addColumn<QList<double>>("values");

    QJsonArray many;
    QList<double> last24;
    for (int i = 1; i <= 26; ++i) {
        many.append(group(i));
        // Skips the two oldest of the 26 groups, leaving the 24 values 3 to 26. Their sum, 348, is
        // what the day's count must then be.
        if (i > 2)
            last24 << i;
    }
    QTest::newRow("26 groups keep the last 24") << QJsonValue(many) << last24;
    QTest::newRow("5 groups keep 5")
        << QJsonValue(QJsonArray{group(1), group(2), group(3), group(4), group(5.5)})
        << QList<double>{1, 2, 3, 4, 5.5};
    QTest::newRow("a group without sum counts 0")
        << QJsonValue(QJsonArray{group(4), QJsonObject{{"dimensions", QJsonObject{}}}, group(6)})
        << QList<double>{4, 0, 6};
    QTest::newRow("a sum without requests counts 0")
        << QJsonValue(QJsonArray{QJsonObject{{"sum", QJsonObject{}}}, group(3)})
        << QList<double>{0, 3};
    // A null value stands for "leave the key out": the test inserts `hourly` only when it is
    // neither null nor undefined.
    QTest::newRow("no hourly list: an empty line") << QJsonValue() << QList<double>{};
    QTest::newRow("an empty hourly list") << QJsonValue(QJsonArray{}) << QList<double>{};
}

void TestZoneList::sparklineValues() {
    QFETCH(QJsonValue, hourly);
    QFETCH(QList<double>, values);

    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    QJsonObject entry{{"zoneTag", "z0"}};
    if (!hourly.isUndefined() && !hourly.isNull())
        entry.insert("hourly", hourly);
    // An entry without a zone tag is skipped.
    const QJsonArray zones{QJsonObject{{"hourly", QJsonArray{group(99)}}}, entry};
    f.onJson(
        "POST", graphqlPath, 200,
        compact(QJsonObject{{"data", QJsonObject{{"viewer", QJsonObject{{"zones", zones}}}}}}));
    store->setZones({zone("z0")});
    // Old values are put in first, so the rows with an empty result prove that the reply replaces
    // them.
    store->setSpark({{"z0", {7, 7}}});

    await(store->loadSparklines(*store->client()));

    const std::vector<double> expected(values.cbegin(), values.cend());
    QCOMPARE(store->spark().value("z0"), expected);
    double sum = 0;
    for (double v : values)
        sum += v;
    // The default of -1 tells a missing entry from a real sum of 0, which the two empty rows
    // expect.
    QCOMPARE(store->req24().value("z0", -1), sum);
    // Shows that the entry without a tag added nothing, and that an empty line still has its own
    // entry in the map.
    QCOMPARE(store->spark().size(), 1);
}

void TestZoneList::sparklineFailures_data() {
    // How each of the three queries (25 zones) is answered: "ok", or a failure: "drop" (the
    // connection closes), "403", "9109" (HTTP 400 with that code), "gql-denied" (a GraphQL
    // authorisation error) or "500".
    QTest::addColumn<QByteArrayList>("answers");
    // The rows show the order of precedence: one success is enough for `read`; without any success
    // one denial gives `none`; other failures alone leave the row at its starting value,
    // `unknown`.
    QTest::addColumn<CapState>("analytics");

    QTest::newRow("one fails with 403, the others succeed")
        << QByteArrayList{"ok", "403", "ok"} << CapState::read;
    QTest::newRow("all fail in transport: row unchanged")
        << QByteArrayList{"drop", "drop", "drop"} << CapState::unknown;
    QTest::newRow("all fail with code 9109: no right")
        << QByteArrayList{"9109", "9109", "9109"} << CapState::none;
    QTest::newRow("all fail with a GraphQL authorisation error: no right")
        << QByteArrayList{"gql-denied", "gql-denied", "gql-denied"} << CapState::none;
    QTest::newRow("all fail with HTTP 500: row unchanged")
        << QByteArrayList{"500", "500", "500"} << CapState::unknown;
    QTest::newRow("one denied, the others fail otherwise: no right")
        << QByteArrayList{"drop", "403", "500"} << CapState::none;
}

void TestZoneList::sparklineFailures() {
    QFETCH(QByteArrayList, answers);
    QFETCH(CapState, analytics);

    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    SparkServer spark;
    serveOneValueEach(spark, 25);
    spark.failing = [&answers](const QStringList& tags) -> std::optional<ScriptedReply> {
        // The chunk number picks the answer, so the outcome does not depend on the order in which
        // the three queries arrive.
        const QByteArray answer = answers.value(chunkOf(tags));
        if (answer == "drop") {
            ScriptedReply reply;
            reply.drop = true;
            return reply;
        }
        if (answer == "403")
            return ScriptedReply::json(403, refused(0, "Forbidden"));
        if (answer == "9109")
            return ScriptedReply::json(400, refused(9109, "Unauthorized"));
        // The status is 200 here, so the denial can only be recognised from the `errors` in the
        // body.
        if (answer == "gql-denied")
            return ScriptedReply::json(
                200, R"({"data":null,"errors":[{"message":"not authorized for that zone"}]})");
        if (answer == "500")
            return ScriptedReply::json(500, refused(0, "Internal"));
        return std::nullopt;
    };
    spark.install(f);
    store->setZones(zonefix::zones(25));
    QHash<QString, std::vector<double>> before;
    QHash<QString, double> before24;
    for (int i = 0; i < 25; ++i) {
        before.insert(QStringLiteral("z%1").arg(i), {7});
        before24.insert(QStringLiteral("z%1").arg(i), 7);
    }
    // Every zone starts with 7 in both maps, so that values kept after a failure can be checked.
    store->setSpark(before);
    store->setReq24(before24);

    // One log line per failed query, and no more.
    for (qsizetype i = 0; i < answers.size() - answers.count("ok"); ++i)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Orvex: sparkline analytics failed: .+"));
    // Each `ignoreMessage` above uses up one warning and fails the test if it never comes. This
    // line catches the opposite case, a sparkline warning beyond the expected number.
    QTest::failOnWarning(QRegularExpression("sparkline"));

    await(store->loadSparklines(*store->client()));

    QCOMPARE(capState(*store, "Analytics"), analytics);
    for (int i = 0; i < 25; ++i) {
        // Zone i belongs to query i / 10. With the answers ok, 403, ok, z17 falls in query 1 and
        // keeps its 7, while z5 falls in query 0 and gets 6.
        const QString id = QStringLiteral("z%1").arg(i);
        // A failed query leaves its zones' values as they were.
        const bool kept = answers.at(i / 10) != "ok";
        QCOMPARE(store->spark().value(id), std::vector<double>{kept ? 7.0 : i + 1.0});
        QCOMPARE(store->req24().value(id), kept ? 7.0 : i + 1.0);
    }
}

void TestZoneList::pausedAndUnmentionedZones() {
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    SparkServer spark;
    spark.hourly.insert("on", QJsonArray{group(5)});
    spark.hourly.insert("unset", QJsonArray{group(6)});
    // The server has data for the paused zone, so asking for it by mistake would change its stored
    // values and not pass unnoticed.
    spark.hourly.insert("off", QJsonArray{group(100)});
    spark.install(f);
    f.onJson("GET", certPath("on"), 200, packs({}));
    f.onJson("GET", certPath("unset"), 200, packs({}));
    f.onJson("GET", certPath("quiet"), 200, packs({}));
    f.onJson("GET", certPath("new"), 200, packs({}));
    store->setZones({zone("on", {}, false), zone("off", {}, true), zone("unset"), zone("quiet"),
                     zone("new", {}, false, "pending")});
    store->setSpark({{"off", {1, 2}}, {"quiet", {3}}});
    store->setReq24({{"off", 3}, {"quiet", 3}});

    await(store->loadSparklines(*store->client()));
    await(store->loadCerts(*store->client()));

    // The paused zone is neither asked for nor changed; "quiet" is asked for but not mentioned.
    QCOMPARE(spark.asked, QList<QStringList>{QStringList({"on", "unset", "quiet", "new"})});
    QCOMPARE(store->spark().value("off"), (std::vector<double>{1, 2}));
    QCOMPARE(store->spark().value("quiet"), std::vector<double>{3});
    QCOMPARE(store->spark().value("on"), std::vector<double>{5});
    QCOMPARE(store->spark().value("unset"), std::vector<double>{6});
    QVERIFY(!store->spark().contains("new"));
    QCOMPARE(f.count("GET", certPath("off")), 0);
    // "on", "unset", "quiet" and "new": a pending zone is asked for its certificates too, and an
    // empty pack list still makes an entry.
    QCOMPARE(store->certs().size(), 4);
    QCOMPARE(store->activeCount(), qint64(3)); // "off" is paused, "new" is pending
}

void TestZoneList::tokenChangeDropsResults_data() {
    QTest::addColumn<bool>("certs");
    QTest::newRow("sparklines") << false;
    QTest::newRow("certificates") << true;
}

void TestZoneList::tokenChangeDropsResults() {
    QFETCH(bool, certs);

    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    SparkServer spark;
    serveOneValueEach(spark, 3);
    spark.hold = true;
    spark.install(f);
    // The pack has a usable expiry, so the reply would fill `certs()` if it were not dropped.
    ScriptedReply held = ScriptedReply::json(200, packs({pack("active", {"2025-04-01"})}));
    held.hold = true;
    for (const QString id : {"z0", "z1", "z2"})
        f.server.on("GET", api + certPath(id), held);
    store->setZones(zonefix::zones(3));
    // A copy, so that the load in progress does not lean on the store's own client, which signing
    // out may take away.
    const CFClient client = *store->client();

    QCoro::Task<> load = certs ? store->loadCerts(client) : store->loadSparklines(client);
    // Three zones make three certificate requests but only one sparkline query. Waiting for them
    // ensures that the sign-out falls between request and reply.
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == (certs ? 3 : 1); }));
    // The token goes away while the replies are out.
    await(store->signOut());
    // Only after the sign-out has finished, so the replies reach a store whose token is already
    // gone. The load must still run to its end.
    f.server.release();
    await(std::move(load));

    QVERIFY(store->spark().isEmpty());
    QVERIFY(store->req24().isEmpty());
    QVERIFY(store->certs().isEmpty());
    QCOMPARE(capState(*store, "Analytics"), CapState::unknown);
}

void TestZoneList::certSummary_data() {
    QTest::addColumn<QJsonArray>("packs");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QDateTime>("expires"); // invalid: absent

    QTest::newRow("the earliest expiry of the active pack; a pending pack beside it")
        << QJsonArray{pack("active", {"2025-07-01T00:00:00Z", "2025-06-01T00:00:00Z"}),
                      pack("pending_validation", {"2025-05-01T00:00:00Z"})}
        << false << utc(2025, 6, 1);
    // The candidates are 1 June 10:00:00.5 UTC, 20 May read as midnight UTC, and 1 August 00:00 at
    // +02:00, which is 31 July 22:00 UTC. The date without a time wins.
    QTest::newRow("the earliest over every active pack, in all three date forms")
        << QJsonArray{pack("active", {"2025-06-01T10:00:00.500Z"}),
                      pack("active", {"2025-05-20", "2025-08-01T00:00:00+02:00"})}
        << false << utc(2025, 5, 20);
    QTest::newRow("only pending_validation")
        << QJsonArray{pack("pending_validation", {"2025-06-01"})} << true << QDateTime();
    QTest::newRow("only initializing")
        << QJsonArray{pack("initializing", {})} << true << QDateTime();
    // The status is matched by case: "Pending" does not count as pending.
    QTest::newRow("Pending with a capital P")
        << QJsonArray{pack("Pending", {})} << false << QDateTime();
    QTest::newRow("a pack without status")
        << QJsonArray{pack(QJsonValue::Undefined, {})} << false << QDateTime();
    QTest::newRow("an empty pack list") << QJsonArray{} << false << QDateTime();
    // None of the three is accepted: free text, a month 13, and a time without a zone.
    QTest::newRow("unreadable expiry texts are skipped")
        << QJsonArray{pack("active", {"next week", "2025-13-01", "2025-06-01T10:00:00"})} << false
        << QDateTime();
    // The mere presence of an active pack keeps `pending` false, even when it has no expiry to
    // show.
    QTest::newRow("an active pack without certificates, a pending one")
        << QJsonArray{QJsonObject{{"status", "active"}}, pack("pending_issuance", {})} << false
        << QDateTime();
    QTest::newRow("expiries of packs that are not active do not count")
        << QJsonArray{pack("expired", {"2025-01-01"}), pack("active", {"2025-09-09"})} << false
        << utc(2025, 9, 9);
}

void TestZoneList::certSummary() {
    QFETCH(QJsonArray, packs);
    QFETCH(bool, pending);
    QFETCH(QDateTime, expires);

    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    // The global `packs` function builds the body; the `::` is needed because the fetched column
    // has the same name.
    f.onJson("GET", certPath("z0"), 200, ::packs(packs));
    store->setZones({zone("z0")});

    await(store->loadCerts(*store->client()));

    // The entry must exist even when there is neither an expiry nor a pending pack to report.
    QVERIFY(store->certs().contains("z0"));
    const CertInfo info = store->certs().value("z0");
    QCOMPARE(info.pending, pending);
    // An absent expiry becomes an invalid date, which equals the `QDateTime()` that the rows use
    // for "absent".
    QCOMPARE(info.expires.value_or(QDateTime()), expires);
    const QList<RecordedRequest> asked = f.requestsTo(certPath("z0"));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().query, QByteArray("status=all"));
}

void TestZoneList::certsReplacedWhole() {
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    f.onJson("GET", certPath("good"), 200, packs({pack("active", {"2025-06-01"})}));
    f.onJson("GET", certPath("broken"), 500, refused(0, "Internal"));
    f.onJson("GET", certPath("empty"), 200, ok("null"));
    // An id that is not a plain word goes into the path as one encoded segment.
    f.onJson("GET", "/zones/a%2Fb%3Fc/ssl/certificate_packs", 200, packs({}));
    store->setZones(
        {zone("good"), zone("broken"), zone("empty"), zone("paused", {}, true), zone("a/b?c")});
    // Old entries for a zone whose request fails, a paused zone and one no longer listed. All
    // three must go, unlike sparkline values, which survive a failed query.
    store->setCerts({{"broken", CertInfo{true, {}}},
                     {"paused", CertInfo{true, {}}},
                     {"gone", CertInfo{true, {}}}});

    await(store->loadCerts(*store->client()));

    // Only "good" and "a/b?c" remain: an empty list is an answer, but a null result is not. Four
    // requests for five zones, as the paused one is not asked for.
    QCOMPARE(store->certs().size(), 2);
    QCOMPARE(store->certs().value("good").expires, std::optional(utc(2025, 6, 1)));
    QVERIFY(store->certs().contains("a/b?c"));
    QCOMPARE(f.server.requests().size(), 4);

    // No unpaused zone: an empty map.
    store->setZones({zone("paused", {}, true)});
    // Forgets the four requests of the first load, so that the check below sees only the second
    // one.
    f.server.clearRequests();
    await(store->loadCerts(*store->client()));
    QVERIFY(store->certs().isEmpty());
    QVERIFY(f.server.requests().isEmpty());
}

void TestZoneList::totals() {
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    QCOMPARE(store->totalRequests24(), 0.0);
    store->setZones({zone("a")});
    // Every entry counts, also those of zones no longer listed.
    store->setReq24({{"a", 1.5}, {"gone", 40}, {"paused", 0.25}});
    // 1.5 + 40 + 0.25. These fractions are exact in binary, so the sum can be compared directly.
    QCOMPARE(store->totalRequests24(), 41.75);
}

void TestZoneList::refreshCycleBudget_data() {
    QTest::addColumn<int>("zones");
    QTest::addColumn<int>("listed");
    QTest::addColumn<int>("pages");

    QTest::newRow("none") << 0 << 0 << 1;
    QTest::newRow("one") << 1 << 1 << 1;
    QTest::newRow("50") << 50 << 50 << 1;
    QTest::newRow("51") << 51 << 51 << 2;
    QTest::newRow("200") << 200 << 200 << 4;
    // At 50 zones a page, 230 would need five pages. The listing stops after four, so the later
    // steps deal with 4 × 50 = 200 zones.
    QTest::newRow("230: only four pages are listed") << 230 << 200 << 4;
}

void TestZoneList::refreshCycleBudget() {
    QFETCH(int, zones);
    QFETCH(int, listed);
    QFETCH(int, pages);

    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    ZoneApi zoneApi(zones);
    zoneApi.install(f.server);

    await(store->refreshAll());

    // The whole map is compared, so a request to any other endpoint fails the test as surely as a
    // wrong count does.
    QMap<QByteArray, int> expected{{"GET /accounts", 1}, {"GET /zones", pages}};
    // With no zones these keys must be missing, not zero, for the maps to be equal.
    if (listed) {
        // Division rounded up to whole chunks of ten: 51 zones give 60 / 10 = 6 queries, 50 give
        // 5.
        expected.insert("POST /graphql", (listed + 9) / 10);
        expected.insert("GET /zones/{id}/ssl/certificate_packs", listed);
        // A single PATCH for the whole refresh, however many zones are listed.
        expected.insert("PATCH /zones/{id}/dns_records/00000000000000000000000000000000", 1);
    }
    QCOMPARE(zoneApi.countByEndpoint(f.server.requests()), expected);
    QCOMPARE(store->zones().size(), size_t(listed));
    QCOMPARE(store->spark().size(), listed);
    QCOMPARE(store->certs().size(), listed);
    QCOMPARE(store->canEditDNS(QString::fromUtf8(ZoneApi::zoneID(0))), listed > 0);
    QVERIFY(store->lastUpdated());
}

// A refresh that brings back exactly what the store holds announces only its own progress:
// `loading` going on and off, nothing for the zones, sparklines, counts or certificates.
void TestZoneList::unchangedRefreshRedrawsNothing() {
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    ZoneApi zoneApi(3);
    zoneApi.install(f.server);
    await(store->refreshAll());
    // Makes sure the first refresh really filled the store; otherwise the second would have
    // nothing to leave unchanged.
    QCOMPARE(store->certs().size(), 3);
    QCOMPARE(store->spark().size(), 3);

    // Attached after the first refresh, whose own signals would otherwise be counted.
    QSignalSpy changes(store.get(), &AppStore::changed);
    QList<bool> loading;
    // Records `loading()` at the moment of each signal, since the count alone would not show which
    // two changes were announced.
    connect(store.get(), &AppStore::changed, store.get(), [&] { loading << store->loading(); });
    await(store->refreshAll());
    QCOMPARE(changes.count(), 2);
    QCOMPARE(loading, (QList<bool>{true, false}));
}

QTEST_GUILESS_MAIN(TestZoneList)
#include "tst_zonelist.moc"
