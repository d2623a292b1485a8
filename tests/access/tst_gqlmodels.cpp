/*
 * Feeds JSON replies to json::decodeBytes() and checks how GQLZones, GQLR2 and GQLWorkers come
 * out. A table of small bodies settles which replies are accepted and which are refused as a
 * whole; the other tests decode fixtures through mustDecode() and look at single fields. Together
 * they fix two rules: an optional member that is absent stays distinguishable from an empty list
 * or a zero, and a member of the wrong type anywhere makes the entire reply fail.
 */
#include "access/GqlModels.h"

#include <QtTest>

namespace {

// Decodes a fixture that has to be valid and returns the value itself, so tests can read fields
// without checking an optional first. A body that does not decode ends the whole test program
// through qFatal(), because QVERIFY returns without a value and cannot be used in a function that
// returns T. Bodies that are expected to fail belong in decodesOrRefuses_data().
template <class T> T mustDecode(const QByteArray& body) {
    const std::optional<T> value = json::decodeBytes<T>(body);
    if (!value)
        qFatal("fixture does not decode: %s", body.constData());
    return *value;
}

// A GQLZones reply with one zone whose one hourly group carries `sum`.
QByteArray zonesWithSum(const QByteArray& sum) {
    // sum is pasted in unchecked and must be a complete JSON value. The tail closes, in order, the
    // group, the hourly list, the zone, the zones list, the viewer and the root.
    return R"({"viewer":{"zones":[{"zoneTag":"z1","hourly":[{"sum":)" + sum + "}]}]}}";
}

} // namespace

class TestGqlModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesOrRefuses_data();
    void decodesOrRefuses();
    void zoneGroups();
    void sparklineShape();
    void statusAndCountryEntries();
    void r2Rows();
    void workersRows();
    void emptyAccounts();
};

// The rows probe one departure at a time from an acceptable reply. The containers viewer and zones
// or accounts must be present and not null; inside an entry most members may be missing, but one
// that is there must have the right type.
void TestGqlModels::decodesOrRefuses_data() {
    QTest::addColumn<QString>("root");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");

    // root picks the type to decode and has to be one of the names that decodesOrRefuses()
    // compares with.
    auto row = [](const char* tag, const char* root, const QByteArray& body, bool ok) {
        QTest::newRow(tag) << QString::fromLatin1(root) << body << ok;
    };

    row("zones empty", "zones", R"({"viewer":{"zones":[]}})", true);
    row("viewer without zones", "zones", R"({"viewer":{}})", false);
    row("viewer null", "zones", R"({"viewer":null})", false);
    row("no viewer", "zones", "{}", false);
    row("zones null", "zones", R"({"viewer":{"zones":null}})", false);
    // An entry without members is fine, since its members are optional, but the null in the next
    // row is not an entry at all.
    row("zone entry empty", "zones", R"({"viewer":{"zones":[{}]}})", true);
    row("zone entry null", "zones", R"({"viewer":{"zones":[null]}})", false);
    row("zone tag as number", "zones", R"({"viewer":{"zones":[{"zoneTag":5}]}})", false);
    row("hourly as object", "zones", R"({"viewer":{"zones":[{"hourly":{}}]}})", false);
    row("group with datetime as number", "zones",
        R"({"viewer":{"zones":[{"daily":[{"dimensions":{"date":20240101}}]}]}})", false);
    row("requests as text", "zones", zonesWithSum(R"({"requests":"12"})"), false);
    // Request counts are doubles, so a fraction passes here. The status code below is a qint64,
    // and 503.5 is refused there.
    row("requests fractional", "zones", zonesWithSum(R"({"requests":12.5})"), true);
    row("uniques as text", "zones",
        R"({"viewer":{"zones":[{"daily":[{"uniq":{"uniques":"3"}}]}]}})", false);
    row("status entry", "zones",
        zonesWithSum(R"({"responseStatusMap":[{"edgeResponseStatus":503,"requests":4}]})"), true);
    row("status code as text", "zones",
        zonesWithSum(R"({"responseStatusMap":[{"edgeResponseStatus":"503","requests":4}]})"),
        false);
    row("status code fractional", "zones",
        zonesWithSum(R"({"responseStatusMap":[{"edgeResponseStatus":503.5,"requests":4}]})"),
        false);
    // Both members of a status entry are required, and one incomplete entry is not skipped: it
    // brings down the reply although the entry before it is complete.
    row("status entry without requests", "zones",
        zonesWithSum(R"({"responseStatusMap":[{"edgeResponseStatus":200,"requests":9},
                                              {"edgeResponseStatus":503}]})"),
        false);
    // For a required member null is as bad as missing. Compare the null action type further down,
    // which is optional and passes.
    row("status entry with requests null", "zones",
        zonesWithSum(R"({"responseStatusMap":[{"edgeResponseStatus":503,"requests":null}]})"),
        false);
    row("country entry", "zones",
        zonesWithSum(R"({"countryMap":[{"clientCountryName":"NL","requests":3}]})"), true);
    row("country entry without name", "zones", zonesWithSum(R"({"countryMap":[{"requests":3}]})"),
        false);
    row("country entry without requests", "zones",
        zonesWithSum(R"({"countryMap":[{"clientCountryName":"NL"}]})"), false);
    // The first zone is flawless, yet the error in the second leaves nothing usable: there is no
    // partial result.
    row("bad group in the second zone", "zones",
        R"({"viewer":{"zones":[{"zoneTag":"z1","hourly":[]},
                               {"zoneTag":"z2","hourly":[{"sum":{"bytes":true}}]}]}})",
        false);
    // Members the types do not know are ignored at the root, in the viewer, in a zone and inside a
    // group, so a reply may gain fields without breaking the decoder.
    row("unknown members at every depth", "zones",
        R"({"viewer":{"budget":1,"zones":[{"x":[1],"hourly":[{"avg":{"a":1},
            "sum":{"requests":1,"pageViews":2},"dimensions":{"datetime":"t","ts":{}}}]}]},
            "extensions":{}})",
        true);

    row("r2 accounts empty", "r2", R"({"viewer":{"accounts":[]}})", true);
    row("r2 empty account", "r2", R"({"viewer":{"accounts":[{}]}})", true);
    row("r2 viewer without accounts", "r2", R"({"viewer":{}})", false);
    row("r2 storage as object", "r2", R"({"viewer":{"accounts":[{"storage":{}}]}})", false);
    row("r2 object count as text", "r2",
        R"({"viewer":{"accounts":[{"storage":[{"max":{"objectCount":"5"}}]}]}})", false);
    row("r2 bucket name as number", "r2",
        R"({"viewer":{"accounts":[{"storage":[{"dimensions":{"bucketName":1}}]}]}})", false);
    // Null in an optional member is accepted, just as leaving it out is.
    row("r2 action type null", "r2",
        R"({"viewer":{"accounts":[{"ops":[{"dimensions":{"actionType":null}}]}]}})", true);
    row("r2 ops requests as bool", "r2",
        R"({"viewer":{"accounts":[{"ops":[{"sum":{"requests":false}}]}]}})", false);

    row("workers empty account", "workers", R"({"viewer":{"accounts":[{}]}})", true);
    row("workers viewer null", "workers", R"({"viewer":null})", false);
    // A row may lack a whole block, here quantiles, and still count as a row.
    row("workers row without quantiles", "workers",
        R"({"viewer":{"accounts":[{"workers":[{"sum":{"requests":1,"errors":0}}]}]}})", true);
    row("workers cpu time as text", "workers",
        R"({"viewer":{"accounts":[{"workers":[{"quantiles":{"cpuTimeP50":"1"}}]}]}})", false);
    row("workers script name as number", "workers",
        R"({"viewer":{"accounts":[{"workers":[{"dimensions":{"scriptName":7}}]}]}})", false);
}

// Compares only whether decoding succeeded; the decoded values are checked in the tests below. A
// root name that matches none of the three fails the row instead of passing as a refusal.
void TestGqlModels::decodesOrRefuses() {
    QFETCH(QString, root);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    bool decoded = false;
    if (root == "zones")
        decoded = json::decodeBytes<GQLZones>(body).has_value();
    else if (root == "r2")
        decoded = json::decodeBytes<GQLR2>(body).has_value();
    else if (root == "workers")
        decoded = json::decodeBytes<GQLWorkers>(body).has_value();
    else
        QFAIL(qPrintable(root));
    QCOMPARE(decoded, ok);
}

// Goes through the three states of a group list: absent, present but empty, and filled.
void TestGqlModels::zoneGroups() {
    const auto none = mustDecode<GQLZones>(R"({"viewer":{"zones":[{"zoneTag":"z1"}]}})");
    QCOMPARE(none.viewer.zones.size(), size_t(1));
    QVERIFY(!none.viewer.zones[0].hourly.has_value());
    QVERIFY(!none.viewer.zones[0].daily.has_value());

    const auto empty = mustDecode<GQLZones>(R"({"viewer":{"zones":[{"hourly":[]}]}})");
    // An empty list is a value: the optional is set and the vector in it has no elements, unlike
    // the first fixture, where neither list was sent.
    QVERIFY(empty.viewer.zones[0].hourly.has_value());
    QVERIFY(empty.viewer.zones[0].hourly->empty());
    QVERIFY(!empty.viewer.zones[0].zoneTag.has_value());

    const auto daily = mustDecode<GQLZones>(
        R"({"viewer":{"zones":[{"daily":[
            {"dimensions":{"date":"2024-05-01"},
             "sum":{"requests":1200,"cachedRequests":800,"bytes":5.5e9,"cachedBytes":1e9,
                    "threats":3},
             "uniq":{"uniques":42}},
            {"dimensions":{"date":"2024-05-02"}}]}]}})");
    // A reference into daily, which therefore has to outlive it. The dereference relies on the
    // fixture containing the list.
    const auto& groups = *daily.viewer.zones[0].daily;
    QCOMPARE(groups.size(), size_t(2));
    // Comparing with an optional checks presence and value at once: a missing date fails the
    // comparison instead of being dereferenced.
    QCOMPARE(groups[0].dimensions->date, std::optional<QString>(QStringLiteral("2024-05-01")));
    // The group was sent with a date only, and the decoder does not fill datetime from it.
    QVERIFY(!groups[0].dimensions->datetime.has_value());
    const GQLGroup::Sum& sum = *groups[0].sum;
    QCOMPARE(sum.requests, std::optional<double>(1200));
    QCOMPARE(sum.cachedRequests, std::optional<double>(800));
    // 5.5e9 is more than 32 bits can hold and is written with an exponent, which the decoder has
    // to read as a number.
    QCOMPARE(sum.bytes, std::optional<double>(5.5e9));
    QCOMPARE(sum.cachedBytes, std::optional<double>(1e9));
    QCOMPARE(sum.threats, std::optional<double>(3));
    QVERIFY(!sum.responseStatusMap.has_value());
    QVERIFY(!sum.countryMap.has_value());
    QCOMPARE(groups[0].uniq->uniques, std::optional<double>(42));
    QCOMPARE(groups[1].dimensions->date, std::optional<QString>(QStringLiteral("2024-05-02")));
    // The second group has nothing but its dimensions. It stays in the list, and its missing sums
    // are absent, not zero.
    QVERIFY(!groups[1].sum.has_value());
    QVERIFY(!groups[1].uniq.has_value());
}

void TestGqlModels::sparklineShape() {
    // Only the requests of each hour are asked for; everything else stays absent.
    const auto reply = mustDecode<GQLZones>(zonesWithSum(R"({"requests":12})"));
    // at() throws if the list is empty, where an index would be undefined behaviour. The reference
    // stays valid as long as reply does.
    const GQLGroup& group = reply.viewer.zones[0].hourly->at(0);
    QCOMPARE(reply.viewer.zones[0].zoneTag, std::optional<QString>(QStringLiteral("z1")));
    // zonesWithSum() sends only a sum, so the neighbouring blocks must stay unset.
    QVERIFY(!group.dimensions.has_value());
    QVERIFY(!group.uniq.has_value());
    QCOMPARE(group.sum->requests, std::optional<double>(12));
    QVERIFY(!group.sum->cachedRequests.has_value());
    QVERIFY(!group.sum->bytes.has_value());
    QVERIFY(!group.sum->cachedBytes.has_value());
    QVERIFY(!group.sum->threats.has_value());

    // The fraction has to survive as 12.5; being accepted, which the table checks, would not rule
    // out rounding.
    const auto fractional = mustDecode<GQLZones>(zonesWithSum(R"({"requests":12.5})"));
    QCOMPARE(fractional.viewer.zones[0].hourly->at(0).sum->requests, std::optional<double>(12.5));
}

// Entries keep the order of the reply, so they are looked up by position: index 1 is the 503 with
// 4 requests.
void TestGqlModels::statusAndCountryEntries() {
    const auto reply = mustDecode<GQLZones>(zonesWithSum(
        R"({"responseStatusMap":[{"edgeResponseStatus":200,"requests":90},
                                 {"edgeResponseStatus":503,"requests":4.0}],
            "countryMap":[{"clientCountryName":"NL","requests":60},
                          {"clientCountryName":"US","requests":34}]})"));
    const GQLGroup::Sum& sum = *reply.viewer.zones[0].hourly->at(0).sum;
    QCOMPARE(sum.responseStatusMap->size(), size_t(2));
    // The members of an entry are plain values, not optionals, because an entry that lacks one is
    // refused; they are compared directly.
    QCOMPARE(sum.responseStatusMap->at(1).edgeResponseStatus, qint64(503));
    QCOMPARE(sum.responseStatusMap->at(1).requests, 4.0);
    QCOMPARE(sum.countryMap->size(), size_t(2));
    QCOMPARE(sum.countryMap->at(0).clientCountryName, QStringLiteral("NL"));
    QCOMPARE(sum.countryMap->at(0).requests, 60.0);
    QCOMPARE(sum.countryMap->at(1).clientCountryName, QStringLiteral("US"));
}

// Each list holds one full row and one with gaps, to show that rows are decoded independently and
// that a gap in the second takes nothing from the first.
void TestGqlModels::r2Rows() {
    const auto reply = mustDecode<GQLR2>(
        R"({"viewer":{"accounts":[{
            "storage":[{"max":{"objectCount":12,"payloadSize":2.5e6,"metadataSize":300},
                        "dimensions":{"bucketName":"photos","datetime":"2024-05-01T10:00:00Z"}},
                       {"max":{"objectCount":1}}],
            "ops":[{"sum":{"requests":7},"dimensions":{"actionType":"PutObject"}},
                   {"dimensions":{"actionType":"GetObject"}}]}]}})");
    QCOMPARE(reply.viewer.accounts.size(), size_t(1));
    const GQLR2::A& account = reply.viewer.accounts[0];
    QCOMPARE(account.storage->size(), size_t(2));
    const GQLR2::S& first = account.storage->at(0);
    QCOMPARE(first.max->objectCount, std::optional<double>(12));
    QCOMPARE(first.max->payloadSize, std::optional<double>(2.5e6));
    QCOMPARE(first.max->metadataSize, std::optional<double>(300));
    QCOMPARE(first.dimensions->bucketName, std::optional<QString>(QStringLiteral("photos")));
    // This row came with an object count alone: its dimensions are absent as a block, while max is
    // present and lacks only the sizes.
    QVERIFY(!account.storage->at(1).dimensions.has_value());
    QVERIFY(!account.storage->at(1).max->payloadSize.has_value());

    QCOMPARE(account.ops->size(), size_t(2));
    QCOMPARE(account.ops->at(0).sum->requests, std::optional<double>(7));
    QCOMPARE(account.ops->at(0).dimensions->actionType,
             std::optional<QString>(QStringLiteral("PutObject")));
    // Without a sum there is no request count at all, so code that adds up counts has to handle
    // the missing block.
    QVERIFY(!account.ops->at(1).sum.has_value());
}

// Covers absence at two levels: the second row has no quantiles block, and its sum is there but
// has no errors.
void TestGqlModels::workersRows() {
    const auto reply = mustDecode<GQLWorkers>(
        R"({"viewer":{"accounts":[{"workers":[
            {"sum":{"requests":100,"errors":2},"quantiles":{"cpuTimeP50":1500.5},
             "dimensions":{"scriptName":"api"}},
            {"sum":{"requests":3},"dimensions":{"scriptName":"cron"}}]}]}})");
    const auto& rows = *reply.viewer.accounts[0].workers;
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0].sum->requests, std::optional<double>(100));
    QCOMPARE(rows[0].sum->errors, std::optional<double>(2));
    // The half checks that the time is kept as a double and not cut to a whole number.
    QCOMPARE(rows[0].quantiles->cpuTimeP50, std::optional<double>(1500.5));
    QCOMPARE(rows[0].dimensions->scriptName, std::optional<QString>(QStringLiteral("api")));
    QVERIFY(!rows[1].quantiles.has_value());
    // The absent error count stays unset; whoever reads the row decides whether that means zero.
    QVERIFY(!rows[1].sum->errors.has_value());
}

void TestGqlModels::emptyAccounts() {
    // One body serves both types, since each expects a list of accounts under viewer. The account
    // is kept as an element although nothing in it is set.
    const QByteArray body = R"({"viewer":{"accounts":[{}]}})";
    const auto r2 = mustDecode<GQLR2>(body);
    QCOMPARE(r2.viewer.accounts.size(), size_t(1));
    QVERIFY(!r2.viewer.accounts[0].storage.has_value());
    QVERIFY(!r2.viewer.accounts[0].ops.has_value());

    const auto workers = mustDecode<GQLWorkers>(body);
    QCOMPARE(workers.viewer.accounts.size(), size_t(1));
    QVERIFY(!workers.viewer.accounts[0].workers.has_value());
}

QTEST_GUILESS_MAIN(TestGqlModels)
#include "tst_gqlmodels.moc"
