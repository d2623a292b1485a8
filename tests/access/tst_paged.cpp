/*
 * Exercises CFClient::getAll, which requests list pages one after another and joins their items
 * into a PagedList. Each test queues replies for one path on a FakeServer, runs the call through
 * await or awaitError, and then checks both the outcome and the requests the server recorded.
 * Counting requests matters as much as the items, since it shows where paging stopped. The server
 * is made anew by init, and client() takes its address from it, so a client can be made only
 * between init and cleanup.
 */
#include "access/CFClient.h"

#include "support/ApiError.h"
#include "support/Await.h"
#include "support/FakeServer.h"

#include <QtTest>

#include <memory>

namespace {

struct Item {
    QString id;
    qint64 n;
    static Item decode(const json::Object& o) { return {o.req<QString>("id"), o.req<qint64>("n")}; }
};

// The full path as the server sees it. The tests pass just "/zones" to getAll, because client()
// already puts "/client/v4" in the base address.
const QByteArray kZones = "/client/v4/zones";

// A successful list page with the given item ids and paging block (none when empty).
QByteArray page(const QStringList& ids, const QByteArray& resultInfo = {}) {
    QByteArray result = "[";
    for (const QString& id : ids) {
        // The opening bracket alone has size 1, so a comma is added from the second id on: a and b
        // give [{"id":"a","n":1},{"id":"b","n":1}]. Ids go in unescaped and must not contain
        // quotes or backslashes.
        if (result.size() > 1)
            result += ',';
        result += R"({"id":")" + id.toUtf8() + R"(","n":1})";
    }
    result += ']';
    // The closing brace is held back until the return, so that result_info can be appended as one
    // more member. With an empty resultInfo the member is left out altogether, which differs from
    // an empty paging block.
    QByteArray body = R"({"success":true,"errors":[],"result":)" + result;
    if (!resultInfo.isEmpty())
        body += R"(,"result_info":)" + resultInfo;
    return body + '}';
}

// A page that must never be asked for; the fake server repeats its last reply, so an extra
// request would bring these items in.
const QByteArray kNeverFetched = page({"never"}, R"({"total_count":999,"total_pages":99})");

// Order and duplicates are kept, so comparing this list also checks that items arrive in reply
// order.
QStringList idsOf(const std::vector<Item>& items) {
    QStringList ids;
    for (const Item& item : items)
        ids << item.id;
    return ids;
}

} // namespace

class TestPaged : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void stops_data();
    void stops();
    void pagingKeysOverrideTheCallersAndSortWithThem();
    void failureOnAnyPageReturnsNothing_data();
    void failureOnAnyPageReturnsNothing();
    void transportFailureOnALaterPage();

private:
    CFClient client() const {
        return CFClient(QStringLiteral("tok"), m_server->origin() + QStringLiteral("/client/v4"));
    }

    std::unique_ptr<FakeServer> m_server;
};

// Qt Test runs this before every data row as well, so replies one row left unused cannot reach the
// next and the request count starts at zero.
void TestPaged::init() {
    m_server = std::make_unique<FakeServer>();
}

void TestPaged::cleanup() {
    m_server.reset();
}

// The pages are queued in the order they are to be served, and requests is how many of them may be
// fetched. The expected total is the total_count of the last page fetched or, without one, the
// number of items collected.
void TestPaged::stops_data() {
    QTest::addColumn<QList<QByteArray>>("pages");
    QTest::addColumn<qint64>("maxPages");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<qint64>("total");

    // A page stands ready, yet a limit below 1 must give an empty list and a total of 0 without
    // any request.
    QTest::newRow("maxPages 0: nothing asked")
        << QList<QByteArray>{page({"a"})} << qint64(0) << 0 << QStringList{} << qint64(0);
    QTest::newRow("maxPages negative: nothing asked")
        << QList<QByteArray>{page({"a"})} << qint64(-2) << 0 << QStringList{} << qint64(0);
    QTest::newRow("no paging block: total counts the items")
        << QList<QByteArray>{page({"a", "b"}), kNeverFetched} << qint64(4) << 1
        << QStringList{"a", "b"} << qint64(2);
    // Without total_pages the first page counts as the only one. The total is still the server's
    // 40, so it can exceed the number of items returned.
    QTest::newRow("paging block without total_pages")
        << QList<QByteArray>{page({"a"}, R"({"total_count":40})"), kNeverFetched} << qint64(4) << 1
        << QStringList{"a"} << qint64(40);
    QTest::newRow("no total_count, total_pages 3, maxPages 4")
        << QList<QByteArray>{page({"a", "b"}, R"({"total_pages":3})"),
                             page({"c"}, R"({"total_pages":3})"),
                             page({"d", "e"}, R"({"total_pages":3})"), kNeverFetched}
        << qint64(4) << 3 << QStringList{"a", "b", "c", "d", "e"} << qint64(5);
    // The limit of 4 ends the call before the 10 pages do. Eight items come back, and the total is
    // 97 from the fourth reply, not the 100 of the three before it.
    QTest::newRow("total_pages 10, maxPages 4: the fourth reply's total_count")
        << QList<QByteArray>{page({"a", "b"}, R"({"total_count":100,"total_pages":10})"),
                             page({"c", "d"}, R"({"total_count":100,"total_pages":10})"),
                             page({"e", "f"}, R"({"total_count":100,"total_pages":10})"),
                             page({"g", "h"}, R"({"total_count":97,"total_pages":10})"),
                             kNeverFetched}
        << qint64(4) << 4 << QStringList{"a", "b", "c", "d", "e", "f", "g", "h"} << qint64(97);
    QTest::newRow("total_pages 0: one request")
        << QList<QByteArray>{page({"a"}, R"({"total_pages":0})"), kNeverFetched} << qint64(4) << 1
        << QStringList{"a"} << qint64(1);
    QTest::newRow("last page reached before maxPages")
        << QList<QByteArray>{page({"a", "b"}, R"({"total_count":3,"total_pages":2})"),
                             page({"c"}, R"({"total_count":3,"total_pages":2})"), kNeverFetched}
        << qint64(6) << 2 << QStringList{"a", "b", "c"} << qint64(3);
    QTest::newRow("maxPages 1") << QList<QByteArray>{page({"a"},
                                                          R"({"total_count":5,"total_pages":5})"),
                                                     kNeverFetched}
                                << qint64(1) << 1 << QStringList{"a"} << qint64(5);
    // A successful reply whose result is null is an empty page, not an error. Neither page has a
    // total_count, so the total is the one item collected.
    QTest::newRow("null result adds nothing and paging goes on")
        << QList<QByteArray>{QByteArray(R"({"success":true,"result":null,)"
                                        R"("result_info":{"total_pages":2}})"),
                             page({"a"}, R"({"total_pages":2})"), kNeverFetched}
        << qint64(4) << 2 << QStringList{"a"} << qint64(1);
    QTest::newRow("total from the last page fetched")
        << QList<QByteArray>{page({"a"}, R"({"total_count":10,"total_pages":2})"),
                             page({"b"}, R"({"total_count":4,"total_pages":2})"), kNeverFetched}
        << qint64(4) << 2 << QStringList{"a", "b"} << qint64(4);
    QTest::newRow("duplicates kept in reply order")
        << QList<QByteArray>{page({"b", "a"}, R"({"total_pages":2})"),
                             page({"a"}, R"({"total_pages":2})"), kNeverFetched}
        << qint64(4) << 2 << QStringList{"b", "a", "a"} << qint64(3);
}

void TestPaged::stops() {
    QFETCH(QList<QByteArray>, pages);
    QFETCH(qint64, maxPages);
    QFETCH(int, requests);
    QFETCH(QStringList, ids);
    QFETCH(qint64, total);

    for (const QByteArray& body : pages)
        m_server->onJson("GET", kZones, 200, body);
    // The scripted pages hold far fewer than 25 items, so this also shows that a short page is not
    // taken for the last one.
    const PagedList<Item> list =
        await(client().getAll<Item>(QStringLiteral("/zones"), {}, 25, maxPages));
    QCOMPARE(idsOf(list.items), ids);
    QCOMPARE(list.total, total);
    QCOMPARE(m_server->requests().size(), requests);
    // Pages are numbered from 1, so request 0 must ask for page=1. Comparing whole targets also
    // rules out extra query keys.
    for (int i = 0; i < requests; ++i)
        QCOMPARE(m_server->requests().at(i).target,
                 kZones + "?page=" + QByteArray::number(i + 1) + "&per_page=25");
}

// The caller's page 9 and per_page 7 must give way to 1 and 50 instead of appearing twice. All
// keys are sent sorted by name, so account.id comes before the paging keys and status after them,
// and the space in "acc 1" is sent as %20.
void TestPaged::pagingKeysOverrideTheCallersAndSortWithThem() {
    m_server->onJson("GET", kZones, 200, page({"a"}, R"({"total_pages":2})"));
    m_server->onJson("GET", kZones, 200, page({"b"}, R"({"total_pages":2})"));
    const CFClient::Query query{
        {"status", "active"}, {"page", "9"}, {"per_page", "7"}, {"account.id", "acc 1"}};
    const PagedList<Item> list =
        await(client().getAll<Item>(QStringLiteral("/zones"), query, 50, 4));
    QCOMPARE(idsOf(list.items), QStringList({"a", "b"}));
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(m_server->requests().at(0).target,
             kZones + "?account.id=acc%201&page=1&per_page=50&status=active");
    QCOMPARE(m_server->requests().at(1).target,
             kZones + "?account.id=acc%201&page=2&per_page=50&status=active");
}

// An invalid QVariant in code means the error carries no API code; the message is then a fallback
// text and not one from the reply.
void TestPaged::failureOnAnyPageReturnsNothing_data() {
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QList<QByteArray>>("bodies");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("errorStatus");
    QTest::addColumn<QVariant>("code");
    QTest::addColumn<QString>("message");

    const QByteArray ok = page({"a", "b"}, R"({"total_count":6,"total_pages":3})");
    QTest::newRow("403 on page 2")
        << QList<int>{200, 403}
        << QList<QByteArray>{ok, R"({"success":false,"errors":[{"code":10000,)"
                                 R"("message":"Authentication error"}]})"}
        << 2 << 403 << QVariant(qint64(10000)) << QStringLiteral("Authentication error");
    // HTTP 200 does not make a reply a success: success false fails the call, and the items of the
    // two good pages are dropped with it.
    QTest::newRow("success false without errors on page 3")
        << QList<int>{200, 200, 200} << QList<QByteArray>{ok, ok, R"({"success":false})"} << 3
        << 200 << QVariant() << QStringLiteral("HTTP 200");
    QTest::newRow("HTML 502 on page 2")
        << QList<int>{200, 502} << QList<QByteArray>{ok, "<html>bad gateway</html>"} << 2 << 502
        << QVariant() << QStringLiteral("HTTP 502");
    // The second item lacks n. Status and success flag are both good, so the failure comes from
    // decoding alone, and item a is not returned either.
    QTest::newRow("one undecodable item on page 1")
        << QList<int>{200}
        << QList<QByteArray>{R"({"success":true,"result":[{"id":"a","n":1},{"id":"b"}],)"
                             R"("result_info":{"total_pages":2}})"}
        << 1 << 200 << QVariant() << QStringLiteral("Unexpected response from Cloudflare");
    // The result is no list, but the reply's own error entry takes precedence: code 1004 and its
    // text are reported, not the message for an unexpected response.
    QTest::newRow("undecodable page with an error entry")
        << QList<int>{200, 400}
        << QList<QByteArray>{ok, R"({"success":false,"result":{"not":"a list"},)"
                                 R"("errors":[{"code":1004,"message":"bad page"}]})"}
        << 2 << 400 << QVariant(qint64(1004)) << QStringLiteral("bad page");
}

void TestPaged::failureOnAnyPageReturnsNothing() {
    QFETCH(QList<int>, statuses);
    QFETCH(QList<QByteArray>, bodies);
    QFETCH(int, requests);
    QFETCH(int, errorStatus);
    QFETCH(QVariant, code);
    QFETCH(QString, message);

    for (qsizetype i = 0; i < statuses.size(); ++i)
        m_server->onJson("GET", kZones, statuses.at(i), bodies.at(i));
    // Queued behind the failing reply: a call that carried on would receive this valid page, and
    // the request count would exceed the expected one.
    m_server->onJson("GET", kZones, 200, kNeverFetched);
    const auto error =
        awaitError<CFAPIError>(client().getAll<Item>(QStringLiteral("/zones"), {}, 2, 5));
    QVERIFY2(error, "no CFAPIError");
    QCOMPARE(describeError(*error), describeError(errorStatus, code, message));
    QCOMPARE(m_server->requests().size(), requests);
}

void TestPaged::transportFailureOnALaterPage() {
    m_server->onJson("GET", kZones, 200, page({"a"}, R"({"total_pages":3})"));
    ScriptedReply drop;
    drop.drop = true;
    m_server->on("GET", kZones, drop);
    const auto error =
        awaitError<TransportError>(client().getAll<Item>(QStringLiteral("/zones"), {}, 1, 5));
    QVERIFY2(error, "no TransportError");
    QVERIFY(!error->message().isEmpty());
    // Qt may send a GET once more when the connection closes before any reply byte (writes go
    // out once only); either way the call stops at page 2.
    QVERIFY(m_server->requests().size() >= 2);
    // Index 0 is the request for page 1 and is skipped. Each later one must ask for page 2 again,
    // which shows that page 3 was not tried although total_pages is 3.
    for (qsizetype i = 1; i < m_server->requests().size(); ++i)
        QCOMPARE(m_server->requests().at(i).query, QByteArray("page=2&per_page=1"));
}

QTEST_GUILESS_MAIN(TestPaged)
#include "tst_paged.moc"
