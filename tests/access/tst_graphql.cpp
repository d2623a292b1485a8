/*
 * Runs CFClient::graphql() against a FakeServer and checks the request that goes out and how each
 * kind of reply is read. A test first scripts the reply with on() or onJson(), then sends the
 * query and waits for either a decoded Viewer or a particular error type, and may then look at the
 * requests the server recorded. Replies are read by their body before their HTTP status: usable
 * data wins, GraphQL errors take their status from the message, and only what is left over is
 * reported with the real HTTP status.
 */
#include "access/CFClient.h"

#include "support/ApiError.h"
#include "support/Await.h"
#include "support/FakeServer.h"

#include <QtTest>

#include <limits>
#include <memory>

namespace {

// The smallest result type graphql() can decode into. count is required, so data in which it has
// another type counts as an unexpected response.
struct Viewer {
    qint64 count;
    static Viewer decode(const json::Object& o) { return {o.req<qint64>("count")}; }
};

// The path of the base address given in client() plus "/graphql"; replies are scripted and counted
// under this exact target.
const QByteArray kGraphQL = "/client/v4/graphql";
// Contains no quote or backslash, which is why request() can paste it unescaped into the JSON body
// it expects.
const QString kQuery = QStringLiteral("query Q($zoneTag: string) { viewer { zones { count } } }");

} // namespace

class TestGraphQL : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gets a server of its own, so scripted replies and recorded requests do not carry
    // over and the counts start at zero.
    void init();
    void cleanup();

    void request();
    void returnsData_data();
    void returnsData();
    void fails_data();
    void fails();
    void nonFiniteVariablesSendNothing();
    void droppedQuery_data();
    void droppedQuery();

private:
    // Builds a new client for each call, which needs the server from init() for its address. In
    // the tests the temporary lives until the end of the full expression, so it is still there
    // while await() or awaitError() waits.
    CFClient client() const {
        return CFClient(QStringLiteral("tok-9"), m_server->origin() + QStringLiteral("/client/v4"));
    }

    std::unique_ptr<FakeServer> m_server;
};

void TestGraphQL::init() {
    m_server = std::make_unique<FakeServer>();
}

void TestGraphQL::cleanup() {
    m_server.reset();
}

void TestGraphQL::request() {
    m_server->onJson("POST", kGraphQL, 200, R"({"data":{"count":3}})");
    const QJsonObject variables{{"zoneTag", "z1"}, {"limit", 2}};
    const Viewer viewer = await(client().graphql<Viewer>(kQuery, variables));
    QCOMPARE(viewer.count, qint64(3));

    QCOMPARE(m_server->requests().size(), 1);
    const RecordedRequest& request = m_server->requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, kGraphQL);
    QCOMPARE(request.header("authorization"), QByteArray("Bearer tok-9"));
    QCOMPARE(request.header("content-type"), QByteArray("application/json"));
    // QJsonObject keeps its keys sorted, so limit comes before zoneTag although it was inserted
    // second.
    QCOMPARE(request.body,
             R"({"query":")" + kQuery.toUtf8() + R"(","variables":{"limit":2,"zoneTag":"z1"}})");
}

void TestGraphQL::returnsData_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("errors empty") << 200 << QByteArray(R"({"data":{"count":7},"errors":[]})");
    QTest::newRow("errors null") << 200 << QByteArray(R"({"data":{"count":7},"errors":null})");
    QTest::newRow("errors missing, other members ignored")
        << 200 << QByteArray(R"({"data":{"count":7,"extra":true},"extensions":{}})");
    // The HTTP status is not consulted once the body holds usable data, so even a 500 gives a
    // result.
    QTest::newRow("HTTP 500 with a GraphQL reply") << 500 << QByteArray(R"({"data":{"count":7}})");
    QTest::newRow("a \"success\" member that is no boolean")
        << 200 << QByteArray(R"({"success":"yes","data":{"count":7}})");
    QTest::newRow("a boolean \"success\" beside usable data")
        << 200 << QByteArray(R"({"success":true,"data":{"count":7},"errors":[]})");
    // Not even a false "success" turns usable data into an error; the flag matters only if the
    // data cannot be used.
    QTest::newRow("\"success\" false beside usable data")
        << 200 << QByteArray(R"({"data":{"count":7},"success":false})");
}

void TestGraphQL::returnsData() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    m_server->onJson("POST", kGraphQL, status, body);
    QCOMPARE(await(client().graphql<Viewer>(kQuery, {})).count, qint64(7));
}

void TestGraphQL::fails_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("errorStatus");
    QTest::addColumn<QVariant>("code");
    QTest::addColumn<QString>("message");

    // An invalid QVariant stands for an error without a code, which differs from a code of 0.
    const QVariant none;
    const QString unexpected = QStringLiteral("Unexpected analytics response");

    // GraphQL errors: the status comes from the message's words, never from HTTP.
    QTest::newRow("\"Not Authorized\" with data: 403, message as received")
        << 200
        << QByteArray(R"({"data":{"count":1},"errors":[{"message":"User Is Not Authorized )"
                      R"(To Access This Zone","path":["viewer"]}]})")
        << 403 << none << QStringLiteral("User Is Not Authorized To Access This Zone");
    QTest::newRow("\"does not have access\"")
        << 200
        << QByteArray(R"({"data":null,"errors":[{"message":"account does not have access )"
                      R"(to the path"}]})")
        << 403 << none << QStringLiteral("account does not have access to the path");
    QTest::newRow("\"authentication\" in capitals")
        << 200 << QByteArray(R"({"errors":[{"message":"AUTHENTICATION failed"}]})") << 403 << none
        << QStringLiteral("AUTHENTICATION failed");
    // Without a phrase that signals missing access the status is 200, so a caller cannot take this
    // error for a refusal.
    QTest::newRow("none of the phrases")
        << 200 << QByteArray(R"({"errors":[{"message":"query cost too high"}]})") << 200 << none
        << QStringLiteral("query cost too high");
    // The second message alone would give 403, but only the first is looked at.
    QTest::newRow("the first error decides")
        << 200
        << QByteArray(R"({"errors":[{"message":"rate limited"},{"message":"not authorized"}]})")
        << 200 << none << QStringLiteral("rate limited");
    // The 401 is not passed on: the body is a GraphQL reply, and its words contain no phrase for
    // 403.
    QTest::newRow("HTTP 401 with a GraphQL error: status from the words")
        << 401 << QByteArray(R"({"errors":[{"message":"bad filter"}]})") << 200 << none
        << QStringLiteral("bad filter");
    QTest::newRow("data null, no errors") << 200 << QByteArray(R"({"data":null})") << 200 << none
                                          << QStringLiteral("Analytics unavailable");
    QTest::newRow("empty object") << 200 << QByteArray("{}") << 200 << none
                                  << QStringLiteral("Analytics unavailable");
    QTest::newRow("data missing, errors empty") << 200 << QByteArray(R"({"errors":[]})") << 200
                                                << none << QStringLiteral("Analytics unavailable");

    // Not a GraphQL reply: the real HTTP status, and the REST envelope's first entry if any.
    QTest::newRow("HTTP 403, HTML")
        << 403 << QByteArray("<html>Forbidden</html>") << 403 << none << unexpected;
    QTest::newRow("HTTP 502, HTML")
        << 502 << QByteArray("<html>Bad gateway</html>") << 502 << none << unexpected;
    QTest::newRow("HTTP 200, empty body") << 200 << QByteArray() << 200 << none << unexpected;
    // A refusal with nothing to read says what the status says.
    QTest::newRow("HTTP 403, empty body")
        << 403 << QByteArray() << 403 << none
        << QStringLiteral("This token can't read these analytics (HTTP 403).");
    // Whitespace counts as nothing to read, so this matches the empty body above and not the HTML
    // rows.
    QTest::newRow("HTTP 401, blank body")
        << 401 << QByteArray(" \r\n") << 401 << none
        << QStringLiteral("This token can't read these analytics (HTTP 401).");
    QTest::newRow("data of another shape")
        << 200 << QByteArray(R"({"data":{"count":"many"}})") << 200 << none << unexpected;
    // An error entry without a message makes the reply unreadable as GraphQL, and the data beside
    // it is not used instead.
    QTest::newRow("error object without a message")
        << 200 << QByteArray(R"({"data":{"count":1},"errors":[{"code":"X"}]})") << 200 << none
        << unexpected;
    QTest::newRow("REST envelope on 401 keeps status and code")
        << 401
        << QByteArray(R"({"success":false,"errors":[{"code":9109,)"
                      R"("message":"Invalid access token"}],"messages":[],"result":null})")
        << 401 << QVariant(qint64(9109)) << QStringLiteral("Invalid access token");
    QTest::newRow("REST envelope on 403 keeps status and code")
        << 403
        << QByteArray(
               R"({"success":false,"errors":[{"code":10000,"message":"Authentication error"}]})")
        << 403 << QVariant(qint64(10000)) << QStringLiteral("Authentication error");
    QTest::newRow("REST envelope on 200, error without code")
        << 200 << QByteArray(R"({"success":false,"errors":[{"message":"rate limited"}]})") << 200
        << none << QStringLiteral("rate limited");
    // With no entry to quote, the envelope adds only its HTTP status, and the general message is
    // used.
    QTest::newRow("REST envelope without errors")
        << 400 << QByteArray(R"({"success":false,"errors":[]})") << 400 << none << unexpected;
    QTest::newRow("boolean \"success\" beside data of another shape")
        << 200 << QByteArray(R"({"success":true,"data":{"count":"many"}})") << 200 << none
        << unexpected;
    // The boolean "success" tips the balance: without it this body would be read as GraphQL and
    // give status 200 without a code, as in the "bad filter" row above.
    QTest::newRow("boolean \"success\", data and an error entry: the REST reading")
        << 400
        << QByteArray(R"({"success":false,"data":{"count":1},"errors":[{"code":7,)"
                      R"("message":"bad filter"}]})")
        << 400 << QVariant(qint64(7)) << QStringLiteral("bad filter");
}

void TestGraphQL::fails() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, errorStatus);
    QFETCH(QVariant, code);
    QFETCH(QString, message);

    m_server->onJson("POST", kGraphQL, status, body);
    const auto error = awaitError<CFAPIError>(client().graphql<Viewer>(kQuery, {}));
    // Checked before the dereference below; it also fails if the query succeeded or raised another
    // type of error.
    QVERIFY2(error, "no CFAPIError");
    // Status, code and message are compared as one description, so a mismatch shows them together.
    QCOMPARE(describeError(*error), describeError(errorStatus, code, message));
}

void TestGraphQL::nonFiniteVariablesSendNothing() {
    // The reply is there so that a request sent by mistake would succeed and be noticed, rather
    // than fail for some other reason.
    m_server->onJson("POST", kGraphQL, 200, R"({"data":{"count":3}})");
    // JSON has no NaN, and Qt would write null in its place, which would silently change the
    // query. The value sits one level down, so checking the top-level variables alone would miss
    // it.
    const QJsonObject variables{
        {"filter", QJsonObject{{"ratio", std::numeric_limits<double>::quiet_NaN()}}}};
    const auto error = awaitError<RequestError>(client().graphql<Viewer>(kQuery, variables));
    QVERIFY2(error, "no RequestError");
    QVERIFY(!error->message().isEmpty());
    QVERIFY(m_server->requests().isEmpty());
}

// A query reads and changes nothing: a connection that closes before any reply byte is handled
// as for a GET (sent once more), and nothing says it may have been carried out.
void TestGraphQL::droppedQuery_data() {
    QTest::addColumn<bool>("dropEveryTime");
    QTest::newRow("dropped once") << false;
    QTest::newRow("dropped every time") << true;
}

void TestGraphQL::droppedQuery() {
    QFETCH(bool, dropEveryTime);

    ScriptedReply drop;
    drop.drop = true;
    m_server->on("POST", kGraphQL, drop);
    // The second scripted reply answers the repeated request, so the caller sees a normal result
    // and no trace of the drop.
    if (!dropEveryTime) {
        m_server->onJson("POST", kGraphQL, 200, R"({"data":{"count":3}})");
        QCOMPARE(await(client().graphql<Viewer>(kQuery, {})).count, qint64(3));
        QCOMPARE(m_server->count("POST", kGraphQL), 2);
        // The repeat must carry the same bytes as the first attempt.
        QCOMPARE(m_server->requests().last().body, m_server->requests().first().body);
        return;
    }
    const auto error = awaitError<TransportError>(client().graphql<Viewer>(kQuery, {}));
    QVERIFY2(error, "no TransportError");
    // The text ends with the missing reply and adds no warning about a possible effect on the
    // server.
    QCOMPARE(error->message(), QStringLiteral("The connection closed before the server replied."));
}

QTEST_GUILESS_MAIN(TestGraphQL)
#include "tst_graphql.moc"
