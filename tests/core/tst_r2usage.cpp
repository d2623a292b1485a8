// The R2 overview against the fake API: sizes and operations from the analytics, the cost table,
// public access from the two domain look-ups, the usage messages, a failing bucket list, the
// requests sent, the unforced/forced rule and a token or account switch while a load runs.

#include "AccountFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

// Drives the store's R2 load through a scripted HTTP server and compares what the store then holds
// with values worked out by hand. Small builders write the JSON of the bucket list, the analytics
// and the domain look-ups, and rendered() turns the resulting buckets into one line of text each,
// so that a table row can state a whole outcome. Several replies scripted for one path are used in
// the order they were added, so that order has to match the order of the requests. Tests of
// overlapping loads hold one reply back, wait until its request has arrived, change the store and
// only then release it.
Q_DECLARE_METATYPE(ScriptedReply)

using namespace account_fixture;

namespace {

// The path for the fixture's own helpers such as onGet and count. Calls that go to the server
// itself, and comparisons with a recorded path, need api in front of it.
const QByteArray base = "/accounts/acc-1/r2/buckets";

// Gives the body of a complete one-page list without paging information. The names go into the
// JSON unescaped, so a quote or a backslash in one would break the reply.
QByteArray bucketList(const QList<QByteArray>& names) {
    QList<QByteArray> items;
    for (const QByteArray& n : names)
        items << R"({"name":")" + n + R"(","creation_date":"2024-01-01T00:00:00Z"})";
    return ok(R"({"buckets":)" + list(items) + "}");
}

// One page of the bucket list; a cursor (empty: an empty one) when more pages follow.
ScriptedReply bucketPage(const QList<QByteArray>& names,
                         const std::optional<QByteArray>& cursor = std::nullopt) {
    QList<QByteArray> items;
    for (const QByteArray& n : names)
        items << R"({"name":")" + n + R"("})";
    // Absent and empty are different cases here: without a value the cursor key is left out
    // altogether, while an empty value is sent as "cursor":"". Both have to end the list.
    const QByteArray info = cursor ? R"({"cursor":")" + *cursor + R"(","per_page":1000})"
                                   : QByteArray(R"({"per_page":1000})");
    return ScriptedReply::json(200, ok(R"({"buckets":)" + list(items) + "}", info));
}

// Fifteen significant digits keep values such as 11000000000.5 intact. The default of six would
// send 1.1e+10, and the row about fractional sizes would then test a whole number.
QByteArray number(double v) {
    return QByteArray::number(v, 'g', 15);
}

// One storage row of the analytics. The time is the same in every row, so where a bucket has two
// rows only their order in the list can decide which one counts.
QByteArray stored(const QByteArray& name, double payload, double metadata, double objects) {
    return R"({"max":{"objectCount":)" + number(objects) + R"(,"payloadSize":)" + number(payload) +
           R"(,"metadataSize":)" + number(metadata) + R"(},"dimensions":{"bucketName":")" + name +
           R"(","datetime":"2024-05-17T09:00:00Z"}})";
}

// One operations row. The action name alone decides whether its requests go to class A, to class B
// or to neither.
QByteArray op(const QByteArray& action, double requests) {
    return R"({"sum":{"requests":)" + number(requests) + R"(},"dimensions":{"actionType":")" +
           action + R"("}})";
}

// The keys storage and ops are the aliases that the load's GraphQL query gives its two groups, so
// a change of alias in the query has to be made here too.
QByteArray usage(const QList<QByteArray>& storage, const QList<QByteArray>& ops) {
    return gql(R"({"viewer":{"accounts":[{"storage":)" + list(storage) + R"(,"ops":)" + list(ops) +
               "}]}}");
}

// "name bytes objects public" per bucket; public is yes, no or ? (unknown).
QStringList rendered(const std::vector<R2Bucket>& buckets) {
    QStringList out;
    for (const R2Bucket& b : buckets)
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(b.name)
                   .arg(b.bytes, 0, 'f', 0)
                   .arg(b.objects, 0, 'f', 0)
                   .arg(b.isPublic ? (*b.isPublic ? "yes" : "no") : "?");
    return out;
}

// Turns a word from a table row into a reply. Anything but the three special words is taken as the
// JSON of the result and wrapped in a successful envelope, so a misspelt word would be sent as
// broken JSON.
ScriptedReply lookup(const QByteArray& kind) {
    if (kind == "refused")
        return ScriptedReply::json(403, refused(10000, "Authentication error"));
    if (kind == "dropped")
        return dropped();
    if (kind == "no result")
        return ScriptedReply::json(200, ok("null"));
    return ScriptedReply::json(200, ok(kind)); // the result itself
}

// Expected in three rows of usageMessages, which reach it by status, by error code and by message
// text. The text holds a middle dot outside ASCII, hence the conversion from UTF-8.
const QString permissionMessage =
    QString::fromUtf8("Bucket sizes need the Account \u00B7 Account Analytics: Read permission on "
                      "your token.");

} // namespace

// Qt Test pairs each slot ending in _data with the slot of the same name without it and runs the
// latter once for each row. Every row has its own init and cleanup, so rows share no store and no
// scripted replies.
class TestR2Usage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void usageAndCost_data();
    void usageAndCost();
    void usageMessages_data();
    void usageMessages();
    void publicAccess_data();
    void publicAccess();
    void bucketListFailure_data();
    void bucketListFailure();
    void bucketListPages_data();
    void bucketListPages();
    void bucketListEnds_data();
    void bucketListEnds();
    void endlessBucketListLetsTheCycleEnd();
    void lookUpsRunAFewAtATime();
    void droppedLoadEndsItsFlag_data();
    void droppedLoadEndsItsFlag();
    void requestsWithEncodedIds();
    void unforcedKeepsAValueForcedReloads();
    void tokenSwitchWhileLoading_data();
    void tokenSwitchWhileLoading();
    void accountSwitchWhileLoading();

private:
    // Runs one forced load to its end and gives its value. Tests that expect the load to fail, or
    // that look at the store in the middle of it, call loadR2 themselves.
    R2Data loaded() { return valueAfter(f->store->loadR2(true), f->store->r2()); }

    // Held by pointer so that a test can put a differently set up fixture in place of the one init
    // has signed in.
    std::unique_ptr<Fixture> f;
};

void TestR2Usage::init() {
    f = std::make_unique<Fixture>();
    QVERIFY(f->signIn());
}

void TestR2Usage::cleanup() {
    f.reset();
}

// No domain look-up is scripted for these rows, so both fail for every bucket and each flag is
// expected as "?". The costs follow from 0.015 per GB above 10 GB, 4.5 per million class A above 1
// million and 0.36 per million class B above 10 million.
void TestR2Usage::usageAndCost_data() {
    QTest::addColumn<QList<QByteArray>>("buckets");
    QTest::addColumn<QByteArray>("analytics");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<double>("totalBytes");
    QTest::addColumn<double>("classA");
    QTest::addColumn<double>("classB");
    QTest::addColumn<double>("cost");

    // Payload and metadata both count: 10 + 0.5 GB leaves 0.5 GB to pay, 0.0075. Class A pays for
    // 0.5 million, 2.25. Class B is exactly at its allowance and adds nothing, which gives 2.2575.
    QTest::newRow("10.5 GB, 1.5 M class A, exactly 10 M class B")
        << QList<QByteArray>{"data"}
        << usage({stored("data", 10e9, 0.5e9, 42)}, {op("PutObject", 1.5e6), op("GetObject", 10e6)})
        << QStringList{"data 10500000000 42 ?"} << 10.5e9 << 1.5e6 << 10e6 << 2.2575;
    // Storage and class A lie exactly on their limits and class B just below, so no part may go
    // negative and none may be charged.
    QTest::newRow("under every free allowance")
        << QList<QByteArray>{"data"}
        << usage({stored("data", 9e9, 1e9, 3)}, {op("PutObject", 1e6), op("GetObject", 9.9e6)})
        << QStringList{"data 10000000000 3 ?"} << 10e9 << 1e6 << 9.9e6 << 0.0;
    // The query asks for the newest rows first, so the first row of a bucket is its current size.
    // Taking the largest, or adding the rows up, would show more than 110 bytes.
    QTest::newRow("first storage row of a bucket wins, even when smaller")
        << QList<QByteArray>{"a"} << usage({stored("a", 100, 10, 5), stored("a", 9e9, 1, 9)}, {})
        << QStringList{"a 110 5 ?"} << 110.0 << 0.0 << 0.0 << 0.0;
    // The row for z belongs to no listed bucket and must stay out of the total too: 7 bytes, not
    // 12.
    QTest::newRow("bucket without a storage row has zero, not unknown")
        << QList<QByteArray>{"a", "b"} << usage({stored("a", 7, 0, 1), stored("z", 5, 0, 1)}, {})
        << QStringList{"a 7 1 ?", "b 0 0 ?"} << 7.0 << 0.0 << 0.0 << 0.0;
    // Action names are compared with their case, so the 11 requests of "getobject" are dropped
    // along with the 3 deletions, leaving 7 in class A and 5 in class B.
    QTest::newRow("operation classes; other action types not counted")
        << QList<QByteArray>{}
        << usage({}, {op("GetObject", 5), op("PutObject", 7), op("DeleteObject", 3),
                      op("getobject", 11)})
        << QStringList{} << 0.0 << 7.0 << 5.0 << 0.0;
    // Class A pays for 2 million at 4.5, which is 9, and class B for 2.5 million at 0.36, which is
    // 0.9. An empty bucket list must not cut the calculation short.
    QTest::newRow("no buckets: cost from operations alone")
        << QList<QByteArray>{} << usage({}, {op("ListObjects", 3e6), op("HeadObject", 12.5e6)})
        << QStringList{} << 0.0 << 3e6 << 12.5e6 << 9.9;
    QTest::newRow("analytics without an account: counts zero")
        << QList<QByteArray>{"a"} << gql(R"({"viewer":{"accounts":[]}})") << QStringList{"a 0 0 ?"}
        << 0.0 << 0.0 << 0.0 << 0.0;
    // The first row for a has no numbers, yet it still counts as that bucket's row, so the later
    // 80 bytes are ignored. Requests without an action are dropped, and PutObject comes to 0 + 2.
    QTest::newRow("rows without a name or action, absent numbers count zero")
        << QList<QByteArray>{"a", "b"}
        << usage({R"({"max":{"payloadSize":50}})", R"({"dimensions":{"bucketName":"a"}})",
                  stored("a", 80, 0, 8),
                  R"({"max":{"payloadSize":4},"dimensions":{"bucketName":"b"}})"},
                 {R"({"sum":{"requests":5}})", R"({"dimensions":{"actionType":"PutObject"}})",
                  R"({"sum":{},"dimensions":{"actionType":"GetObject"}})", op("PutObject", 2)})
        << QStringList{"a 0 0 ?", "b 4 0 ?"} << 4.0 << 2.0 << 0.0 << 0.0;
    QTest::newRow("absent lists") << QList<QByteArray>{"a"}
                                  << gql(R"({"viewer":{"accounts":[{}]}})")
                                  << QStringList{"a 0 0 ?"} << 0.0 << 0.0 << 0.0 << 0.0;

    // Sizes and counts are whole, never negative, and stop at the largest qint64 (2^63 − 1,
    // shown here as the double nearest to it, 2^63), as the bucket listing's sizes do.
    const QString most = QStringLiteral("9223372036854775808");
    // Worked out from the capped total and not from the sizes sent, because the cost must agree
    // with the total shown beside it: 2^63 bytes in GB, less the free 10, at 0.015.
    const double mostCost = (0x1p63 / 1e9 - 10) * 0.015;
    // Payload and metadata of b together exceed what a double can hold and become infinity, which
    // must still come out as the largest size and not as infinity or zero.
    QTest::newRow("two buckets of 1e308 bytes: each and the total at the largest")
        << QList<QByteArray>{"a", "b"}
        << usage({stored("a", 1e308, 0, 1), stored("b", 1e308, 1e308, 2)}, {})
        << QStringList{"a " + most + " 1 ?", "b " + most + " 2 ?"} << 0x1p63 << 0.0 << 0.0
        << mostCost;
    // Each part fits on its own, but 6e18 + 6e18 is 1.2e19 and the limit is about 9.22e18, so the
    // limit has to hold for the sum and not just for the parts.
    QTest::newRow("payload and metadata past the largest")
        << QList<QByteArray>{"a"} << usage({stored("a", 6e18, 6e18, 1)}, {})
        << QStringList{"a " + most + " 1 ?"} << 0x1p63 << 0.0 << 0.0 << mostCost;
    // Both buckets keep their own 6e18; only the total over them reaches the limit.
    QTest::newRow("buckets' sum past the largest")
        << QList<QByteArray>{"a", "b"}
        << usage({stored("a", 6e18, 0, 1), stored("b", 6e18, 0, 1)}, {})
        << QStringList{"a 6000000000000000000 1 ?", "b 6000000000000000000 1 ?"} << 0x1p63 << 0.0
        << 0.0 << mostCost;
    // GetObject and HeadObject fit singly and pass the limit only when added up in class B. The
    // cost is taken from the capped counts.
    QTest::newRow("operations past the largest")
        << QList<QByteArray>{}
        << usage({}, {op("PutObject", 1e308), op("PutObject", 1e308), op("GetObject", 6e18),
                      op("HeadObject", 6e18)})
        << QStringList{} << 0.0 << 0x1p63 << 0x1p63
        << (0x1p63 - 1e6) / 1e6 * 4.5 + (0x1p63 - 10e6) / 1e6 * 0.36;
    // Each number is set to zero before it is added. The 7 bytes of metadata and the 6 requests
    // therefore survive next to large negative values, which would otherwise pull the sums below
    // zero.
    QTest::newRow("negative sizes and counts are zero")
        << QList<QByteArray>{"a", "b"}
        << usage({stored("a", -5e9, 7, -3), stored("b", -1e308, -1e308, -1)},
                 {op("PutObject", -4e6), op("PutObject", 6), op("GetObject", -1e308)})
        << QStringList{"a 7 0 ?", "b 0 0 ?"} << 7.0 << 6.0 << 0.0 << 0.0;
    // A fractional number is dropped whole, not rounded: 11e9 + 0.5 bytes count as 0 and only the
    // 3 bytes of metadata remain. Rounding would give a total above 10 GB and so a cost.
    QTest::newRow("fractional sizes and counts are zero")
        << QList<QByteArray>{"a"}
        << usage({stored("a", 11e9 + 0.5, 3, 1.5)},
                 {op("GetObject", 0.5), op("GetObject", 2), op("PutObject", 2e6 + 0.25)})
        << QStringList{"a 3 0 ?"} << 3.0 << 0.0 << 2.0 << 0.0;
}

// One load per row checks the buckets, the totals and the cost together, so a total that does not
// fit its buckets shows up in the same row.
void TestR2Usage::usageAndCost() {
    QFETCH(QList<QByteArray>, buckets);
    QFETCH(QByteArray, analytics);
    QFETCH(QStringList, rows);
    QFETCH(double, totalBytes);
    QFETCH(double, classA);
    QFETCH(double, classB);
    QFETCH(double, cost);

    f->onGet(base, 200, bucketList(buckets));
    f->onGraphql(200, analytics);
    const R2Data data = loaded();
    QCOMPARE(rendered(data.buckets), rows);
    QCOMPARE(data.totalBytes, totalBytes);
    QCOMPARE(data.classA, classA);
    QCOMPARE(data.classB, classB);
    // QCOMPARE allows doubles a difference relative to their size, which is no difference at all
    // at zero. A free month is therefore compared exactly, and the actual cost is printed when it
    // is not zero.
    if (cost == 0)
        QVERIFY2(data.estimatedCost == 0, qPrintable(QString::number(data.estimatedCost)));
    else
        QCOMPARE(data.estimatedCost, cost);
    QCOMPARE(data.usageError, std::nullopt);
    // The capability comes from the bucket list having been read. The rows of usageMessages expect
    // the same value although their analytics are refused.
    QCOMPARE(f->cap(productsRow), CapState::read);
}

// A failed analytics query does not fail the load: the buckets and their flags are still shown,
// with zero sizes and one of the two messages.
void TestR2Usage::usageMessages_data() {
    QTest::addColumn<ScriptedReply>("analytics");
    QTest::addColumn<QString>("message");

    const QString couldNot = QStringLiteral("Couldn't load bucket sizes: ");
    QTest::newRow("status 403") << ScriptedReply::json(403, refused(10000, "Authentication error"))
                                << permissionMessage;
    // The status is not 403 here, so the code in the envelope alone must lead to the permission
    // message.
    QTest::newRow("code 9109 under status 400")
        << ScriptedReply::json(400, refused(9109, "Unauthorized")) << permissionMessage;
    // GraphQL reports errors under status 200, so neither the status nor a code helps; the words
    // "not authorized" in the message make the difference from the row below.
    QTest::newRow("GraphQL: not authorized")
        << ScriptedReply::json(200, R"({"data":null,"errors":[{"message":"not authorized for )"
                                    R"(that account"}]})")
        << permissionMessage;
    QTest::newRow("GraphQL: another error")
        << ScriptedReply::json(200, R"({"data":null,"errors":[{"message":"quota exceeded"}]})")
        << couldNot + "quota exceeded";
    // A body that is no JSON envelope has no message to pass on, so a fixed text takes its place
    // after the prefix.
    QTest::newRow("status 500 without an envelope")
        << ScriptedReply::text(500, "oops", "text/plain")
        << couldNot + "Unexpected analytics response";
    QTest::newRow("transport failure")
        << ScriptedReply::cutShort(200, R"({"data":)", 100)
        << couldNot + "The connection closed before the whole reply arrived.";
}

void TestR2Usage::usageMessages() {
    QFETCH(ScriptedReply, analytics);
    QFETCH(QString, message);

    f->onGet(base, 200, bucketList({"a"}));
    f->onGet(base + "/a/domains/managed", 200, ok(R"({"enabled":true})"));
    f->onGet(base + "/a/domains/custom", 200, ok(R"({"domains":[]})"));
    f->onGraphql(analytics);
    const R2Data data = loaded();
    QCOMPARE(data.usageError, message);
    // The flag is "yes" although the sizes are zero: the domain look-ups do not depend on the
    // analytics having worked.
    QCOMPARE(rendered(data.buckets), QStringList{"a 0 0 yes"});
    QVERIFY(data.classA == 0 && data.classB == 0 && data.estimatedCost == 0);
    QCOMPARE(f->cap(productsRow), CapState::read);
}

// One look-up that says public is enough for "yes". Without that, one look-up that answered is
// enough for "no", even if the other failed. Only when both fail is the flag unknown.
void TestR2Usage::publicAccess_data() {
    QTest::addColumn<QByteArray>("managed");
    QTest::addColumn<QByteArray>("custom");
    QTest::addColumn<QString>("flag");

    QTest::newRow("managed on, custom failing")
        << QByteArray(R"({"enabled":true})") << QByteArray("refused") << "yes";
    QTest::newRow("both failing") << QByteArray("dropped") << QByteArray("refused") << "?";
    QTest::newRow("managed off, custom failing")
        << QByteArray(R"({"enabled":false})") << QByteArray("dropped") << "no";
    QTest::newRow("managed off, a custom domain")
        << QByteArray(R"({"enabled":false})")
        << QByteArray(R"({"domains":[{"domain":"cdn.example.com"}]})") << "yes";
    QTest::newRow("managed off, no custom domain")
        << QByteArray(R"({"enabled":false})") << QByteArray(R"({"domains":[]})") << "no";
    // The entry is an empty object: the number of entries decides, not what they hold.
    QTest::newRow("managed failing, a custom domain")
        << QByteArray("refused") << QByteArray(R"({"domains":[{}]})") << "yes";
    QTest::newRow("managed failing, custom without domains")
        << QByteArray("refused") << QByteArray("{}") << "no";
    QTest::newRow("managed without its flag, no custom domain")
        << QByteArray("{}") << QByteArray(R"({"domains":[]})") << "no";
    // A successful envelope with a null result tells nothing about the bucket, unlike the empty
    // object in the row above, which counts as an answer of "not enabled".
    QTest::newRow("managed without a result counts as failing")
        << QByteArray("no result") << QByteArray("refused") << "?";
}

void TestR2Usage::publicAccess() {
    QFETCH(QByteArray, managed);
    QFETCH(QByteArray, custom);
    QFETCH(QString, flag);

    f->onGet(base, 200, bucketList({"a"}));
    f->onGet(base + "/a/domains/managed", lookup(managed));
    f->onGet(base + "/a/domains/custom", lookup(custom));
    f->onGraphql(200, usage({}, {}));
    QCOMPARE(rendered(loaded().buckets), QStringList{"a 0 0 " + flag});
}

// A bucket list that cannot be read fails the load: its message shows, the value shown before
// stays, and neither the analytics nor the look-ups are asked.
void TestR2Usage::bucketListFailure_data() {
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("message");

    QTest::newRow("refused") << ScriptedReply::json(403, refused(10000, "Authentication error"))
                             << "Authentication error";
    // A single bucket without a name makes the whole list unreadable; it is not skipped.
    QTest::newRow("undecodable") << ScriptedReply::json(200, ok(R"({"buckets":[{}]})"))
                                 << "Unexpected response from Cloudflare";
    QTest::newRow("transport") << ScriptedReply::cutShort(200, R"({"success":)", 100)
                               << "The connection closed before the whole reply arrived.";
}

void TestR2Usage::bucketListFailure() {
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, message);

    f->onGet(base, 200, bucketList({"old"}));
    // The second reply for the same path, so it goes to the second load. The first load has to
    // succeed to leave a value that the failure could wrongly clear.
    f->onGet(base, reply);
    f->onGraphql(200, usage({}, {}));
    QCOMPARE(rendered(loaded().buckets), QStringList{"old 0 0 ?"});
    // Forgets the requests of the first load, so that the comparison at the end sees those of the
    // failing one alone.
    f->server.clearRequests();

    await(f->store->loadR2(true));
    const Loadable<R2Data>& r2 = f->store->r2();
    QVERIFY(!r2.loading);
    QCOMPARE(r2.error, message);
    QCOMPARE(rendered(r2.value->buckets), QStringList{"old 0 0 ?"});
    QCOMPARE(f->sent(), QStringList{"GET /accounts/acc-1/r2/buckets?per_page=1000"});
}

// The bucket list comes a page at a time with a cursor to the next page: every page is read,
// 1,000 buckets at a time, and a list of one page costs one request.
void TestR2Usage::bucketListPages_data() {
    QTest::addColumn<QList<ScriptedReply>>("pages");
    QTest::addColumn<QStringList>("rows"); // empty: the load failed with `error`
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("queries");

    // The first page is asked for without a cursor parameter, not with an empty one.
    const QString first = "per_page=1000";
    QTest::newRow("one page") << QList<ScriptedReply>{bucketPage({"a", "b"})}
                              << QStringList{"a 0 0 ?", "b 5 1 ?"} << "" << QStringList{first};
    // The first cursor holds a slash and an equals sign, which must arrive percent-encoded;
    // otherwise the server would get back something other than what it sent.
    QTest::newRow("three pages") << QList<ScriptedReply>{bucketPage({"a"}, "c/1="),
                                                         bucketPage({"b"}, "c2"), bucketPage({"c"})}
                                 << QStringList{"a 0 0 ?", "b 5 1 ?", "c 0 0 ?"} << ""
                                 << QStringList{first, "cursor=c%2F1%3D&per_page=1000",
                                                "cursor=c2&per_page=1000"};
    QTest::newRow("an empty cursor ends the list")
        << QList<ScriptedReply>{bucketPage({"a"}, "")} << QStringList{"a 0 0 ?"} << ""
        << QStringList{first};
    // The second page brings a new bucket but offers the cursor it was itself fetched with. The
    // repeated cursor wins: the load fails after two requests instead of asking for the same page
    // again.
    QTest::newRow("a cursor that comes round again")
        << QList<ScriptedReply>{bucketPage({"a"}, "x"), bucketPage({"b"}, "x")} << QStringList{}
        << "Cloudflare sent a page of the bucket list twice."
        << QStringList{first, "cursor=x&per_page=1000"};
    // Bucket a has already been read, but a list cut off by an error is not shown as if it were
    // whole, so the load ends without a value.
    QTest::newRow("a later page refused")
        << QList<ScriptedReply>{bucketPage({"a"}, "x"),
                                ScriptedReply::json(403, refused(10000, "Authentication error"))}
        << QStringList{} << "Authentication error" << QStringList{first, "cursor=x&per_page=1000"};
    QTest::newRow("a later page without a result")
        << QList<ScriptedReply>{bucketPage({"a"}, "x"), ScriptedReply::json(200, ok("null"))}
        << QStringList{} << "Empty response" << QStringList{first, "cursor=x&per_page=1000"};
}

void TestR2Usage::bucketListPages() {
    QFETCH(QList<ScriptedReply>, pages);
    QFETCH(QStringList, rows);
    QFETCH(QString, error);
    QFETCH(QStringList, queries);

    f->server.script("GET", api + base, pages);
    // Gives b a size, which in the three-page row comes from the second page. That shows that
    // buckets of later pages are matched with their storage rows as well.
    f->onGraphql(200, usage({stored("b", 5, 0, 1)}, {}));
    await(f->store->loadR2(true));

    const Loadable<R2Data>& r2 = f->store->r2();
    // This is the store's first R2 load, so a failure must leave no value at all, not an empty
    // list or the pages read so far.
    if (rows.isEmpty()) {
        QCOMPARE(r2.error, error);
        QVERIFY(!r2.value);
    } else {
        QCOMPARE(r2.error, std::nullopt);
        QVERIFY(r2.value);
        QCOMPARE(rendered(r2.value->buckets), rows);
    }
    QStringList sent;
    // The path has to match exactly, because the domain look-ups lie below the same path and would
    // otherwise be counted as pages.
    for (const RecordedRequest& r : f->server.requests())
        if (r.path == api + base)
            sent << QString::fromUtf8(r.query);
    QCOMPARE(sent, queries);
}

// A server whose pages never stop offering a cursor cannot keep the load going: the list ends
// with a page that brings no bucket not listed before, or, marked partial, after ten pages.
void TestR2Usage::bucketListEnds_data() {
    QTest::addColumn<QList<ScriptedReply>>("pages");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<int>("requests");

    // Twelve pages are ready although ten may be read, so a load that went on too far would get
    // real answers and be caught by its extra rows and requests.
    QList<ScriptedReply> endless;
    QStringList tenPages;
    for (int i = 0; i < 12; ++i) {
        endless << bucketPage({"b" + QByteArray::number(i)}, "c" + QByteArray::number(i + 1));
        if (i < 10)
            tenPages << QStringLiteral("b%1 0 0 ?").arg(i);
    }
    QTest::newRow("a new cursor on every page") << endless << tenPages << true << 10;
    // The repeated page adds no second row for a and ends the list there. Bucket b waits on a
    // third page that must not be asked for, and the list is not marked partial.
    QTest::newRow("a page with nothing new")
        << QList<ScriptedReply>{bucketPage({"a"}, "c1"), bucketPage({"a"}, "c2"), bucketPage({"b"})}
        << QStringList{"a 0 0 ?"} << false << 2;
    QTest::newRow("an empty page with a cursor")
        << QList<ScriptedReply>{bucketPage({"a"}, "c1"), bucketPage({}, "c2"), bucketPage({"b"})}
        << QStringList{"a 0 0 ?"} << false << 2;
    // The test for something new applies to a page as a whole: b keeps the list going, and the
    // second a on that page is kept as well, hence its two rows.
    QTest::newRow("a page with something new goes on")
        << QList<ScriptedReply>{bucketPage({"a"}, "c1"), bucketPage({"a", "b"}, "c2"),
                                bucketPage({"c"})}
        << QStringList{"a 0 0 ?", "a 0 0 ?", "b 0 0 ?", "c 0 0 ?"} << false << 3;
}

void TestR2Usage::bucketListEnds() {
    QFETCH(QList<ScriptedReply>, pages);
    QFETCH(QStringList, rows);
    QFETCH(bool, partial);
    QFETCH(int, requests);

    f->server.script("GET", api + base, pages);
    f->onGraphql(200, usage({}, {}));
    const R2Data data = loaded();
    QCOMPARE(rendered(data.buckets), rows);
    QCOMPARE(data.partial, partial);
    QCOMPARE(f->count("GET", base), requests);
}

// The refresh cycle awaits the R2 load: against a server that answers every page with a new
// cursor and a new bucket for ever, the cycle still ends.
void TestR2Usage::endlessBucketListLetsTheCycleEnd() {
    // Shared by the responder and the test, and not reset between loads. The second load therefore
    // gets bucket-11 onwards, and no cursor ever comes round again to end the list early.
    auto served = std::make_shared<int>(0);
    f->server.setResponder([served](const RecordedRequest& r) -> std::optional<ScriptedReply> {
        // Other paths get no answer from here, which leaves the analytics to the reply scripted
        // below.
        if (r.path != api + base)
            return std::nullopt;
        const QByteArray n = QByteArray::number(++*served);
        return bucketPage({"bucket-" + n}, "cursor-" + n);
    });
    f->onGraphql(200, usage({}, {}));
    // Being on the R2 screen is what adds the second, forced load to the cycle, so it must be set
    // before the refresh starts.
    f->store->setRoute(route::R2{});
    QCoro::Task<> cycle = f->store->refreshAll();
    AppStore& s = *f->store;
    // Waits with a limit before the cycle is awaited, so that a cycle without end fails here after
    // 30 seconds.
    QVERIFY(QTest::qWaitFor([&s] { return !s.loading(); }, 30000));
    await(std::move(cycle));
    QVERIFY(drain());
    f->server.setResponder({});

    const Loadable<R2Data>& r2 = f->store->r2();
    QVERIFY(r2.value && !r2.loading && !r2.error);
    QVERIFY(r2.value->partial);
    QCOMPARE(r2.value->buckets.size(), size_t(10));
    QCOMPARE(*served, 20); // the cycle's own load, then the forced one of the R2 screen
}

// Every bucket's two look-ups wait their turn outside the network queue, whose time-out runs
// from the moment a request is queued: with many buckets and a slow answer, each still gets
// its tag.
void TestR2Usage::lookUpsRunAFewAtATime() {
    // The fixture from init is already signed in, so a new one takes its place and gets its short
    // time-out before it signs in.
    f = std::make_unique<Fixture>();
    f->requestTimeout = std::chrono::milliseconds(1500);
    QVERIFY(f->signIn());
    QList<QByteArray> names;
    QStringList rows;
    // 150 answers of 100 ms each are 15 s of waiting in all. Even six at a time that takes 2.5 s,
    // so look-ups queued all at once would pass the 1.5 s time-out and lose their flags.
    for (int i = 0; i < 150; ++i) {
        names << "b" + QByteArray::number(i);
        rows << QStringLiteral("b%1 0 0 yes").arg(i);
        ScriptedReply managed = ScriptedReply::json(200, ok(R"({"enabled":true})"));
        managed.delayMs = 100;
        f->onGet(base + "/" + names.back() + "/domains/managed", managed);
    }
    f->onGet(base, 200, bucketList(names));
    f->onGraphql(200, usage({}, {}));
    QCOMPARE(rendered(loaded().buckets), rows);
}

// The account the store works with changes without a reset (the account list arrived after
// the zones): the load's late answer is dropped, and the flag it set ends with it unless a
// later load has set it since.
void TestR2Usage::droppedLoadEndsItsFlag_data() {
    QTest::addColumn<bool>("laterLoad");
    QTest::newRow("alone") << false;
    QTest::newRow("with a later load") << true;
}

void TestR2Usage::droppedLoadEndsItsFlag() {
    QFETCH(bool, laterLoad);

    f->onGet(base, held(200, bucketList({"first-account"})));
    ScriptedReply slow = ScriptedReply::json(200, bucketList({"second-account"}));
    // The delay keeps the later load waiting while the first one ends. Without it both could be
    // finished by the time the loading flag is checked, and the row would prove nothing.
    slow.delayMs = 1000;
    f->onGet("/accounts/acc-2/r2/buckets", slow);
    f->onGraphql(200, usage({}, {}));
    QCoro::Task<> load = f->store->loadR2(true);
    QVERIFY(holding(f->server));
    f->store->setAccounts({Account{"acc-2", "Other"}});
    // Optional because only one of the two rows starts a second load; the task has to outlive the
    // block that starts it, since it is awaited at the end.
    std::optional<QCoro::Task<>> later;
    if (laterLoad)
        later.emplace(f->store->loadR2(true));
    f->server.release();
    await(std::move(load));

    // The first load may clear the flag only if it is still its own. With a later load running,
    // the flag must stay set until that one is done.
    QCOMPARE(f->store->r2().loading, laterLoad);
    QVERIFY(!f->store->r2().value);
    QCOMPARE(f->store->r2().error, std::nullopt);
    if (!laterLoad)
        return;
    await(std::move(*later));
    QVERIFY(!f->store->r2().loading);
    QCOMPARE(rendered(f->store->r2().value->buckets), QStringList{"second-account 0 0 ?"});
}

// Account ids and bucket names may hold slashes and spaces. In a path they must be percent-encoded
// as one segment, while the GraphQL variables carry the id as it is.
void TestR2Usage::requestsWithEncodedIds() {
    f = std::make_unique<Fixture>();
    QVERIFY(f->signIn({account("acc/1 x", "Odd")}));
    const QByteArray odd = "/accounts/acc%2F1%20x/r2/buckets";
    f->onGet(odd, 200, bucketList({"my bucket", "a/b"}));
    f->onGet(odd + "/a%2Fb/domains/managed", 200, ok(R"({"enabled":true})"));
    f->onGraphql(200, usage({}, {}));
    QCOMPARE(rendered(loaded().buckets), (QStringList{"my bucket 0 0 ?", "a/b 0 0 yes"}));

    // The look-ups overlap and may arrive in any order, so the requests are sorted before they are
    // compared.
    QStringList sent = f->sent();
    sent.sort();
    QCOMPARE(sent,
             (QStringList{"GET /accounts/acc%2F1%20x/r2/buckets/a%2Fb/domains/custom",
                          "GET /accounts/acc%2F1%20x/r2/buckets/a%2Fb/domains/managed",
                          "GET /accounts/acc%2F1%20x/r2/buckets/my%20bucket/domains/custom",
                          "GET /accounts/acc%2F1%20x/r2/buckets/my%20bucket/domains/managed",
                          "GET /accounts/acc%2F1%20x/r2/buckets?per_page=1000", "POST /graphql"}));
    const QJsonObject body = QJsonDocument::fromJson(f->graphqlBody()).object();
    // The whole text is compared because the results depend on its details: newest rows first for
    // the storage, and the aliases that the reply is read by.
    QCOMPARE(body.value("query").toString(),
             QString("query($acct:String!,$start:Time!,$mstart:Time!,$end:Time!){viewer{"
                     "accounts(filter:{accountTag:$acct}){storage:r2StorageAdaptiveGroups("
                     "limit:1000,filter:{datetime_geq:$start,datetime_leq:$end},orderBy:["
                     "datetime_DESC]){max{objectCount payloadSize metadataSize} dimensions{"
                     "bucketName datetime}} ops:r2OperationsAdaptiveGroups(limit:10000,filter:{"
                     "datetime_geq:$mstart,datetime_leq:$end}){sum{requests} dimensions{"
                     "actionType}}}}}"));
    // Storage looks back two days from the present moment, enough to find a recent row for each
    // bucket that has one, while operations count from the first of the month, as the monthly
    // allowances do.
    QCOMPARE(body.value("variables").toObject(), (QJsonObject{{"acct", "acc/1 x"},
                                                              {"start", "2024-05-15T10:20:30Z"},
                                                              {"mstart", "2024-05-01T00:00:00Z"},
                                                              {"end", "2024-05-17T10:20:30Z"}}));
}

void TestR2Usage::unforcedKeepsAValueForcedReloads() {
    f->onGet(base, 200, bucketList({"a"}));
    f->onGet(base, held(200, bucketList({"a", "b"})));
    f->onGraphql(200, usage({}, {}));
    QCOMPARE(rendered(loaded().buckets), QStringList{"a 0 0 ?"});
    f->server.clearRequests();

    // A value is already there, so the unforced call must return without a single request, not
    // even for the bucket list.
    await(f->store->loadR2(false));
    QCOMPARE(f->server.requests().size(), 0);

    QCoro::Task<> load = f->store->loadR2(true);
    QVERIFY(holding(f->server));
    // While the forced load waits, the flag is set and the old value stays in place, so a screen
    // can go on showing it.
    QVERIFY(f->store->r2().loading);
    QCOMPARE(rendered(f->store->r2().value->buckets), QStringList{"a 0 0 ?"});
    f->server.release();
    await(std::move(load));
    QVERIFY(!f->store->r2().loading);
    QCOMPARE(rendered(f->store->r2().value->buckets), (QStringList{"a 0 0 ?", "b 0 0 ?"}));
}

// A token change while a step of the load waits: its late answer writes nothing. Signing out
// leaves the reset state; with another token for the same account, the refresh it starts has
// the last word.
void TestR2Usage::tokenSwitchWhileLoading_data() {
    QTest::addColumn<int>("step"); // 0 bucket list, 1 analytics, 2 domain look-up
    QTest::addColumn<bool>("anotherToken");
    for (const bool another : {false, true}) {
        const char* how = another ? "another token" : "signing out";
        QTest::addRow("%s during the bucket list", how) << 0 << another;
        QTest::addRow("%s during the analytics", how) << 1 << another;
        QTest::addRow("%s during a domain look-up", how) << 2 << another;
    }
}

void TestR2Usage::tokenSwitchWhileLoading() {
    QFETCH(int, step);
    QFETCH(bool, anotherToken);

    const QString second = anotherToken ? f->addSecondToken() : QString();
    // An empty second token means signing out, so a failure to add one would silently turn this
    // row into the other case.
    QVERIFY(!anotherToken || !second.isEmpty());
    // The load that is overtaken sees bucket a; the one after the switch sees bucket b.
    const QByteArray analytics = usage({stored("a", 5, 0, 1), stored("b", 6, 0, 1)}, {});
    const QByteArray managed = ok(R"({"enabled":true})");
    // Exactly one step is held in each row. The others answer at once, so the load runs up to the
    // held step and stops there.
    f->onGet(base, step == 0 ? held(200, bucketList({"a"}))
                             : ScriptedReply::json(200, bucketList({"a"})));
    f->onGet(base, 200, bucketList({"b"}));
    f->onGraphql(step == 1 ? held(200, analytics) : ScriptedReply::json(200, analytics));
    f->onGraphql(200, analytics);
    f->onGet(base + "/a/domains/managed",
             step == 2 ? held(200, managed) : ScriptedReply::json(200, managed));
    QCoro::Task<> load = f->store->loadR2(true);
    // Without this wait the token could change before the load has reached the step under test.
    QVERIFY(holding(f->server));
    QVERIFY(f->switchToken(second));
    f->server.release();
    await(std::move(load));
    QVERIFY(drain());

    const Loadable<R2Data>& r2 = f->store->r2();
    QVERIFY(!r2.loading && !r2.error);
    if (step == 1) // nothing more is asked with the token that was replaced
        QCOMPARE(f->count("GET", base + "/a/domains/managed"), 0);
    // The new refresh has read bucket b. Its flag is unknown because look-ups are scripted for a
    // alone, so "yes" here would have come from the old load.
    if (anotherToken) {
        QCOMPARE(rendered(r2.value->buckets), QStringList{"b 6 1 ?"});
        return;
    }
    QVERIFY(!r2.value);
    // Signing out puts the capabilities back as well, and the late answer must not mark R2 as
    // readable again.
    QCOMPARE(f->store->caps(), AppStore::defaultCaps());
}

// Switching to another account while the first account's bucket list is on its way: the refresh
// that follows loads the new account, and the first account's late answer never lands.
void TestR2Usage::accountSwitchWhileLoading() {
    f->onGet(base, held(200, bucketList({"first-account"})));
    f->onGet("/accounts/acc-2/r2/buckets", 200, bucketList({"second-account"}));
    f->onGraphql(200, usage({}, {}));
    QCoro::Task<> load = f->store->loadR2(true);
    QVERIFY(holding(f->server));

    f->store->selectAccount(Account{"acc-2", "Other"});
    // The reset takes effect within the call itself: the flag is down although the first account's
    // load is still waiting for its answer.
    QVERIFY(!f->store->r2().value && !f->store->r2().loading);
    AppStore& s = *f->store;
    // The new account's value has to be in place before the old reply is released. The old answer
    // then arrives last and would overwrite the value if the load did not drop it.
    QVERIFY(QTest::qWaitFor([&s] { return s.r2().value && !s.loading(); }, 20000));
    f->server.release();
    await(std::move(load));
    QVERIFY(drain());

    QCOMPARE(rendered(f->store->r2().value->buckets), QStringList{"second-account 0 0 ?"});
}

// The tests need an event loop for the network and the coroutines but no windows, so the main
// function without a GUI will do. The class with Q_OBJECT is defined in a .cpp file, so its moc
// output has to be included after it.
QTEST_GUILESS_MAIN(TestR2Usage)
#include "tst_r2usage.moc"
