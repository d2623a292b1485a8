/*
 * Runs CFClient against a scripted local HTTP server and checks both ends of a call: the request
 * that went out and the value or error that came back. A test first scripts replies on the
 * FakeServer, then drives a client coroutine to its end with await or awaitError, and may then
 * inspect the requests the server recorded. Three kinds of failure are kept apart: CFAPIError for
 * an answer that is a refusal or cannot be used, TransportError for an exchange that brought no
 * complete, acceptable reply, and RequestError for a call that must not reach the network. A
 * function ending in _data fills the rows that the test of the same name reads with QFETCH, so
 * column names and types have to agree between the two. The server is the one piece of state the
 * tests share, and it is replaced around each row.
 */
#include "access/CFClient.h"

#include "support/ApiError.h"
#include "support/Await.h"
#include "support/FakeServer.h"

#include <QTcpServer>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Both fields are required and typed, which the error rows rely on: a result such as
// {"id":1,"n":1}, "oops" or [1] is no Item, so decoding fails.
struct Item {
    QString id;
    qint64 n;
    static Item decode(const json::Object& o) { return {o.req<QString>("id"), o.req<qint64>("n")}; }
};

const QByteArray kZones = "/client/v4/zones";
// Decodes to an Item with id "a" and n 1. Tests that expect a failure script it too, so a request
// that wrongly goes out would succeed and show up.
const QByteArray kOk = R"({"success":true,"errors":[],"result":{"id":"a","n":1}})";

// The id of the item a GET of the path returns.
QCoro::Task<QString> idOf(CFClient client, QString path) {
    // Gives the typed call the same task type as CFClient::text, so that one conditional
    // expression can pick either. The client and the path are taken by value because a coroutine
    // keeps its own copies of value parameters while suspended, whereas a reference could outlive
    // what it refers to.
    co_return (co_await client.get<Item>(std::move(path))).id;
}

} // namespace

class TestCFClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init before and cleanup after each data row, not just once per test function.
    // Counts such as requests().size() == 1 depend on that.
    void init();
    void cleanup();

    void defaults();
    void queryOrderAndEncoding_data();
    void queryOrderAndEncoding();
    void headersMethodAndBody_data();
    void headersMethodAndBody();

    void envelopeReturnsWholeEnvelope();
    void errorRule_data();
    void errorRule();
    void emptyResponse_data();
    void emptyResponse();
    void emptyAcceptsAnyPresentValue_data();
    void emptyAcceptsAnyPresentValue();

    void textFailures_data();
    void textFailures();
    void textReplacesInvalidUtf8_data();
    void textReplacesInvalidUtf8();

    void refusedConnection();
    void droppedConnection();
    void writeGoesOutOnce_data();
    void writeGoesOutOnce();
    void timeOut();
    void brokenReplyIsATransportError_data();
    void brokenReplyIsATransportError();
    void redirectToAnotherOriginIsNotFollowed();
    void controlCharacterInTokenSendsNothing_data();
    void controlCharacterInTokenSendsNothing();
    void nonFiniteBodySendsNothing_data();
    void nonFiniteBodySendsNothing();
    void invalidAddressSendsNothing_data();
    void invalidAddressSendsNothing();

private:
    // The origin comes from the running server, so this can be called only between init and
    // cleanup.
    QString base() const { return m_server->origin() + QStringLiteral("/client/v4"); }
    // Makes a new client on each call. As a temporary it lives until the end of the full
    // expression, so the await or awaitError around the call has to be part of that same
    // expression.
    CFClient client() const { return CFClient(QStringLiteral("tok-123"), base()); }

    std::unique_ptr<FakeServer> m_server;
};

void TestCFClient::init() {
    // A new server has no recorded requests and no scripted replies left over from the previous
    // row.
    m_server = std::make_unique<FakeServer>();
}

void TestCFClient::cleanup() {
    m_server.reset();
}

// The program's client: the real API over HTTPS, 30 seconds before a request gives up.
void TestCFClient::defaults() {
    const CFClient production(QStringLiteral("tok"));
    QCOMPARE(production.base(), QStringLiteral("https://api.cloudflare.com/client/v4"));
    QCOMPARE(production.timeout(), std::chrono::milliseconds(30000));
    QCOMPARE(production.token(), QStringLiteral("tok"));
    // Giving a base of one's own leaves the default timeout in place.
    QCOMPARE(client().timeout(), std::chrono::milliseconds(30000));
}

// The expected target is the raw request line target, so the rows pin the exact percent encoding
// on the wire and not merely a query that would decode to the same values.
void TestCFClient::queryOrderAndEncoding_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<CFClient::Query>("query");
    QTest::addColumn<QByteArray>("target");

    const QString zones = QStringLiteral("/zones");
    // The map is written as per_page, status, page but must go out as page, per_page, status, so
    // the target does not depend on the order in which a caller lists the keys.
    QTest::newRow("keys sorted") << zones
                                 << CFClient::Query{{"per_page", "50"},
                                                    {"status", "active"},
                                                    {"page", "1"}}
                                 << QByteArray("/client/v4/zones?page=1&per_page=50&status=active");
    QTest::newRow("empty map adds no question mark")
        << zones << CFClient::Query{} << QByteArray("/client/v4/zones");
    // Inside a value the characters that structure a URL must be escaped. A bare & would start a
    // new parameter, a bare # would cut off the rest as a fragment, and a bare + is read as a
    // space by many servers. The space itself becomes %20.
    QTest::newRow("reserved characters in a value")
        << zones << CFClient::Query{{"name", "a+b&c=d/e f?g#h"}}
        << QByteArray("/client/v4/zones?name=a%2Bb%26c%3Dd%2Fe%20f%3Fg%23h");
    QTest::newRow("reserved characters in a name")
        << zones << CFClient::Query{{"a b&c=+", "1"}}
        << QByteArray("/client/v4/zones?a%20b%26c%3D%2B=1");
    // Encoded as UTF-8 first and then byte by byte: ü is C3 BC, hence %C3%BC.
    QTest::newRow("non-ASCII") << zones << CFClient::Query{{"name", QStringLiteral("bücher.de")}}
                               << QByteArray("/client/v4/zones?name=b%C3%BCcher.de");
    // A literal percent sign becomes %25, since otherwise the server would take it for the start
    // of an escape.
    QTest::newRow("percent sign") << zones << CFClient::Query{{"q", "100%"}}
                                  << QByteArray("/client/v4/zones?q=100%25");
    QTest::newRow("unreserved characters stay")
        << zones << CFClient::Query{{"account.id", "a-b_c.d~e"}}
        << QByteArray("/client/v4/zones?account.id=a-b_c.d~e");
    QTest::newRow("empty value") << zones << CFClient::Query{{"match", ""}}
                                 << QByteArray("/client/v4/zones?match=");
    // The two sources of a query are not merged: with a map that has entries, old=1 is gone. The
    // next row shows that an empty map leaves the path's own query alone.
    QTest::newRow("the map replaces the path's query")
        << QStringLiteral("/zones?old=1") << CFClient::Query{{"new", "2"}}
        << QByteArray("/client/v4/zones?new=2");
    QTest::newRow("the path's query is kept without a map")
        << QStringLiteral("/zones?old=1") << CFClient::Query{}
        << QByteArray("/client/v4/zones?old=1");
}

void TestCFClient::queryOrderAndEncoding() {
    QFETCH(QString, path);
    QFETCH(CFClient::Query, query);
    QFETCH(QByteArray, target);

    // The reply is scripted for the path without its query, and the rows with a query are answered
    // by it as well. The query is checked afterwards on the recorded target.
    m_server->onJson("GET", kZones, 200, kOk);
    const Item item = await(client().get<Item>(path, query));
    QCOMPARE(item.id, QStringLiteral("a"));
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().target, target);
}

void TestCFClient::headersMethodAndBody_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("withBody");

    QTest::newRow("GET without body") << QStringLiteral("GET") << false;
    QTest::newRow("POST with body") << QStringLiteral("POST") << true;
    QTest::newRow("PATCH with body") << QStringLiteral("PATCH") << true;
    QTest::newRow("DELETE without body") << QStringLiteral("DELETE") << false;
}

void TestCFClient::headersMethodAndBody() {
    QFETCH(QString, method);
    QFETCH(bool, withBody);

    m_server->onJson(method.toLatin1(), kZones, 200, kOk);
    // An unset optional means no body at all, which differs from an empty object: without a body
    // there must be no content type either.
    std::optional<QJsonObject> body;
    if (withBody)
        body = QJsonObject{{"type", "A"}, {"name", "www"}, {"ttl", 1}, {"proxied", true}};
    const Item item = await(client().write<Item>(method, QStringLiteral("/zones"), body));
    QCOMPARE(item.n, qint64(1));

    QCOMPARE(m_server->requests().size(), 1);
    const RecordedRequest& request = m_server->requests().first();
    QCOMPARE(request.method, method.toLatin1());
    QCOMPARE(request.target, kZones);
    QCOMPARE(request.header("authorization"), QByteArray("Bearer tok-123"));
    // Uncompressed, so that the announced length can be checked against what arrived.
    QCOMPARE(request.header("accept-encoding"), QByteArray("identity"));
    QCOMPARE(request.hasHeader("content-type"), withBody);
    if (withBody) {
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        // QJsonObject keeps its keys sorted, so type, name, ttl, proxied from above are serialised
        // as name, proxied, ttl, type. That makes a byte for byte comparison possible.
        QCOMPARE(request.body, QByteArray(R"({"name":"www","proxied":true,"ttl":1,"type":"A"})"));
    } else {
        QVERIFY(request.body.isEmpty());
    }
}

void TestCFClient::envelopeReturnsWholeEnvelope() {
    // A missing result is not an error for envelope; the paging block comes along.
    m_server->onJson("POST", kZones, 200,
                     R"({"success":true,"result":null,"result_info":{"page":2,"per_page":5,)"
                     R"("total_count":11,"total_pages":3},"messages":["ignored"]})");
    // Passes a query and a body in the same call, and the query must end up in the target even for
    // a POST.
    const CFEnvelope<Item> env = await(client().envelope<Item>(
        QStringLiteral("POST"), QStringLiteral("/zones"), {{"a", "1"}}, QJsonObject{{"x", 1}}));
    QVERIFY(env.success);
    // A result of null and an errors key that is missing both read as unset. The messages key,
    // which the envelope has no use for here, does not disturb the decoding.
    QVERIFY(!env.result);
    QVERIFY(!env.errors);
    QVERIFY(env.result_info);
    // The paging fields are optional one by one. With -1 as the fallback a missing field fails the
    // comparison with a readable value instead of being read while unset.
    QCOMPARE(env.result_info->page.value_or(-1), qint64(2));
    QCOMPARE(env.result_info->per_page.value_or(-1), qint64(5));
    QCOMPARE(env.result_info->total_count.value_or(-1), qint64(11));
    QCOMPARE(env.result_info->total_pages.value_or(-1), qint64(3));
    QCOMPARE(m_server->requests().first().target, QByteArray("/client/v4/zones?a=1"));
}

void TestCFClient::errorRule_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("errorStatus");
    // A QVariant so that a row can say that the error has no code: the invalid variant stands for
    // that, which is different from a code of 0.
    QTest::addColumn<QVariant>("code");
    QTest::addColumn<QString>("message");

    const QVariant none;
    const QString unexpected = QStringLiteral("Unexpected response from Cloudflare");

    // Decoded, but success false or an error status.
    QTest::newRow("success false without errors on 200")
        << 200 << QByteArray(R"({"success":false})") << 200 << none << QStringLiteral("HTTP 200");
    QTest::newRow("403 with two errors: the first one counts")
        << 403
        << QByteArray(R"({"success":false,"errors":[{"code":10000,"message":"Authentication )"
                      R"(error"},{"code":9109,"message":"second"}],"result":null})")
        << 403 << QVariant(qint64(10000)) << QStringLiteral("Authentication error");
    // An entry needs a message but not a code, so this one still supplies the text of the error.
    QTest::newRow("error entry without code")
        << 400 << QByteArray(R"({"success":false,"errors":[{"message":"bad name"}]})") << 400
        << none << QStringLiteral("bad name");
    QTest::newRow("errors empty on 400") << 400 << QByteArray(R"({"success":false,"errors":[]})")
                                         << 400 << none << QStringLiteral("HTTP 400");
    QTest::newRow("errors null on 500") << 500 << QByteArray(R"({"success":false,"errors":null})")
                                        << 500 << none << QStringLiteral("HTTP 500");
    // The HTTP status overrules the body: from 400 up the call fails even if success is true and
    // the result would decode.
    QTest::newRow("success true on 404 with an error entry")
        << 404
        << QByteArray(R"({"success":true,"errors":[{"code":7003,"message":"Not found"}],)"
                      R"("result":{"id":"a","n":1}})")
        << 404 << QVariant(qint64(7003)) << QStringLiteral("Not found");
    QTest::newRow("success true on 404 without errors")
        << 404 << QByteArray(R"({"success":true,"result":{"id":"a","n":1}})") << 404 << none
        << QStringLiteral("HTTP 404");

    // Not decodable with the caller's type; the envelope read without it.
    QTest::newRow("403, result of another shape, one error entry")
        << 403
        << QByteArray(R"({"success":false,"errors":[{"code":9109,"message":"Unauthorized"}],)"
                      R"("result":"oops"})")
        << 403 << QVariant(qint64(9109)) << QStringLiteral("Unauthorized");
    // A result that does not fit the caller's type is an error although the reply claims success.
    // An error entry, if the envelope read without the result has one, explains it better than the
    // generic message and is preferred.
    QTest::newRow("200, success true, result of another shape, one error entry")
        << 200
        << QByteArray(R"({"success":true,"errors":[{"code":1,"message":"odd"}],"result":[1]})")
        << 200 << QVariant(qint64(1)) << QStringLiteral("odd");
    // The id is a number where Item requires text. With no entry to quote and a status below 400,
    // the generic message is left.
    QTest::newRow("200, result of another shape, no errors")
        << 200 << QByteArray(R"({"success":true,"result":{"id":1,"n":1}})") << 200 << none
        << unexpected;
    QTest::newRow("200, empty body") << 200 << QByteArray() << 200 << none << unexpected;
    QTest::newRow("200, top level a list") << 200 << QByteArray("[]") << 200 << none << unexpected;
    // The entry lacks its required message, so the envelope cannot be read even without the
    // result. That is why code 1 is not reported and the generic text appears.
    QTest::newRow("200, error entry without message")
        << 200 << QByteArray(R"({"success":false,"errors":[{"code":1}]})") << 200 << none
        << unexpected;
    QTest::newRow("200, success not a boolean")
        << 200 << QByteArray(R"({"success":"true","result":{"id":"a","n":1}})") << 200 << none
        << unexpected;
    // For a body that is no envelope the status decides the text: from 400 up it is named as "HTTP
    // 502", below that the generic message is used.
    QTest::newRow("502, HTML body") << 502 << QByteArray("<html><body>Bad gateway</body></html>")
                                    << 502 << none << QStringLiteral("HTTP 502");
    // The second reading drops only the result, not the paging block. A result_info of the wrong
    // type therefore spoils that reading too, and the usable message "x" is lost in favour of the
    // status.
    QTest::newRow("400, malformed paging block hides the error entry")
        << 400 << QByteArray(R"({"success":false,"errors":[{"message":"x"}],"result_info":"bad"})")
        << 400 << none << QStringLiteral("HTTP 400");
}

void TestCFClient::errorRule() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, errorStatus);
    QFETCH(QVariant, code);
    QFETCH(QString, message);

    m_server->onJson("GET", kZones, status, body);
    // Goes through envelope, which accepts a missing result. A failure here thus comes from the
    // error rule itself and not from the check for an empty response that get and write add.
    const auto error = awaitError<CFAPIError>(
        client().envelope<Item>(QStringLiteral("GET"), QStringLiteral("/zones"), {}, std::nullopt));
    // This check has to come before the dereference below, since awaitError gives an empty value
    // when no error of the requested type arrived.
    QVERIFY2(error, "no CFAPIError");
    // Both forms of describeError yield comparable descriptions, so one comparison covers status,
    // code and message together.
    QCOMPARE(describeError(*error), describeError(errorStatus, code, message));
}

void TestCFClient::emptyResponse_data() {
    QTest::addColumn<bool>("viaWrite");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    // The same three replies are run through get and write, because both promise a value and so
    // have to refuse a success that carries none.
    for (const bool viaWrite : {false, true}) {
        const char* op = viaWrite ? "write" : "get";
        QTest::addRow("%s, result null", op)
            << viaWrite << 200 << QByteArray(R"({"success":true,"result":null})");
        QTest::addRow("%s, result missing", op)
            << viaWrite << 200 << QByteArray(R"({"success":true,"errors":[]})");
        QTest::addRow("%s, 201 without result", op)
            << viaWrite << 201 << QByteArray(R"({"success":true})");
    }
}

void TestCFClient::emptyResponse() {
    QFETCH(bool, viaWrite);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    m_server->onJson(viaWrite ? "POST" : "GET", kZones, status, body);
    const auto error = awaitError<CFAPIError>(
        viaWrite
            ? client().write<Item>(QStringLiteral("POST"), QStringLiteral("/zones"), QJsonObject{})
            : client().get<Item>(QStringLiteral("/zones")));
    QVERIFY2(error, "no CFAPIError");
    // The expected status is 200 in each row, including the one answered with 201: an empty
    // response is reported with that fixed status and not with the one received.
    QCOMPARE(describeError(*error), describeError(200, {}, QStringLiteral("Empty response")));
}

// These values are empty or zero in the everyday sense, yet each one is a result. Only null or a
// missing key counts as no response, so a check for truthiness in place of presence would break
// four of the rows.
void TestCFClient::emptyAcceptsAnyPresentValue_data() {
    QTest::addColumn<QByteArray>("result");

    QTest::newRow("object") << QByteArray(R"({"id":"rec"})");
    QTest::newRow("list") << QByteArray("[]");
    QTest::newRow("text") << QByteArray(R"("")");
    QTest::newRow("number") << QByteArray("0");
    QTest::newRow("false") << QByteArray("false");
}

void TestCFClient::emptyAcceptsAnyPresentValue() {
    QFETCH(QByteArray, result);

    // The fragment is pasted in as raw JSON, so the row "text" yields
    // {"success":true,"result":""}.
    m_server->onJson("DELETE", kZones + "/z/dns_records/r", 200,
                     R"({"success":true,"result":)" + result + "}");
    const Empty empty = await(
        client().write<Empty>(QStringLiteral("DELETE"), QStringLiteral("/zones/z/dns_records/r")));
    QCOMPARE(empty, Empty{});
}

// A status of 400 or above fails without a look at the body; below it, a body that is a refusal
// in the envelope form is no text of the resource and fails with its first error entry.
void TestCFClient::textFailures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QVariant>("code");
    QTest::addColumn<QString>("message");

    const QString unexplained =
        QStringLiteral("Cloudflare refused the request without saying why.");
    // Differs from the typed calls on purpose of the rule above: the envelope names code 1001 and
    // "no zone", but from 400 up text reports only the status.
    QTest::newRow("404 with a Cloudflare envelope")
        << 404 << QByteArray(R"({"success":false,"errors":[{"code":1001,"message":"no zone"}]})")
        << QVariant() << QStringLiteral("HTTP 404");
    QTest::newRow("400 with a plain body")
        << 400 << QByteArray("bad") << QVariant() << QStringLiteral("HTTP 400");
    QTest::newRow("503 without body")
        << 503 << QByteArray() << QVariant() << QStringLiteral("HTTP 503");
    QTest::newRow("200 refusal with an error entry")
        << 200
        << QByteArray(R"({"success":false,"errors":[{"code":1001,"message":"Zone not found"},)"
                      R"({"code":2,"message":"second"}],"result":null})")
        << QVariant(1001) << QStringLiteral("Zone not found");
    // A refusal need not carry a usable entry. Empty, missing and undecodable errors all end in
    // the same fixed sentence, without a code, and the body is still not handed out as text.
    QTest::newRow("200 refusal, errors empty")
        << 200 << QByteArray(R"({"success":false,"errors":[]})") << QVariant() << unexplained;
    QTest::newRow("202 refusal, errors missing")
        << 202 << QByteArray(R"({"success":false})") << QVariant() << unexplained;
    QTest::newRow("200 refusal, an error entry without a message")
        << 200 << QByteArray(R"({"success":false,"errors":[{"code":7}]})") << QVariant()
        << unexplained;
}

void TestCFClient::textFailures() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QVariant, code);
    QFETCH(QString, message);

    m_server->onJson("GET", kZones + "/z/dns_records/export", status, body);
    const auto error =
        awaitError<CFAPIError>(client().text(QStringLiteral("/zones/z/dns_records/export")));
    QVERIFY2(error, "no CFAPIError");
    // The error carries the status that was received, 200 or 202 included, so a CFAPIError does
    // not imply a status of 400 or above.
    QCOMPARE(describeError(*error), describeError(status, code, message));
    const RecordedRequest& request = m_server->requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.header("authorization"), QByteArray("Bearer tok-123"));
    // A GET without a body must not announce a content type.
    QVERIFY(!request.hasHeader("content-type"));
}

void TestCFClient::textReplacesInvalidUtf8_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");

    QTest::newRow("valid") << 200 << QByteArray("a.example. 300 IN A 1.2.3.4\n; ü")
                           << QStringLiteral("a.example. 300 IN A 1.2.3.4\n; ü");
    // The literal is split because a hex escape takes in every hex digit that follows: "\xffcd"
    // would be read as one oversized escape. The rows that continue with "A" or "a" are split for
    // the same reason.
    QTest::newRow("stray byte") << 200
                                << QByteArray("ab\xff"
                                              "cd")
                                << QStringLiteral("ab\uFFFDcd");
    // E2 82 is the start of a three-byte character whose last byte is missing. Each byte gets its
    // own U+FFFD, so two appear; a decoder that replaces the whole sequence once would fail here.
    QTest::newRow("truncated sequence at the end")
        << 200 << QByteArray("ab\xe2\x82") << QStringLiteral("ab\uFFFD\uFFFD");
    QTest::newRow("truncated sequence before ASCII") << 200
                                                     << QByteArray("a\xe2\x82"
                                                                   "A")
                                                     << QStringLiteral("a\uFFFD\uFFFDA");
    QTest::newRow("truncated four-byte sequence") << 200
                                                  << QByteArray("a\xf0\x9f\x98"
                                                                "A")
                                                  << QStringLiteral("a\uFFFD\uFFFD\uFFFDA");
    // C0 can never start a valid sequence, and AF cannot stand alone, so both are replaced singly.
    // Decoding the pair leniently would give a slash.
    QTest::newRow("overlong form: one replacement per byte") << 200
                                                             << QByteArray("a\xc0\xaf"
                                                                           "A")
                                                             << QStringLiteral("a\uFFFD\uFFFDA");
    // ED A0 80 would be U+D800, a surrogate, which UTF-8 does not allow. Three bytes give three
    // replacements.
    QTest::newRow("encoded surrogate: one replacement per byte")
        << 200
        << QByteArray("a\xed\xa0\x80"
                      "A")
        << QStringLiteral("a\uFFFD\uFFFD\uFFFDA");
    // After F4 the second byte may be at most 8F, so F4 90 already lies past the last code point
    // and the four bytes are replaced one by one.
    QTest::newRow("above U+10FFFF")
        << 200 << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD");
    // Valid input beyond the basic plane: one code point, counted as 1 for fromUcs4, which becomes
    // two UTF-16 units in the QString.
    QTest::newRow("four-byte character")
        << 200 << QByteArray("\xf0\x9f\x98\x80") << QString::fromUcs4(U"\U0001F600", 1);
    // A decoder that strips the mark would return just "a"; the text is expected to keep it as
    // U+FEFF.
    QTest::newRow("byte-order mark kept") << 200
                                          << QByteArray("\xef\xbb\xbf"
                                                        "a")
                                          << QStringLiteral("\uFEFFa");
    QTest::newRow("empty body") << 200 << QByteArray() << QString();
    // Pins the limit from below: 399 still delivers the body, while the failures above begin at
    // 400.
    QTest::newRow("399 is not an error") << 399 << QByteArray("odd") << QStringLiteral("odd");
    QTest::newRow("an envelope that says success")
        << 200 << QByteArray(R"({"success":true})") << QStringLiteral(R"({"success":true})");
    // A refusal needs the boolean false. The string "false" does not qualify, so the body is
    // returned unchanged.
    QTest::newRow("\"success\" false as text")
        << 200 << QByteArray(R"({"success":"false"})") << QStringLiteral(R"({"success":"false"})");
}

void TestCFClient::textReplacesInvalidUtf8() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);

    m_server->on("GET", kZones + "/z/dns_records/export",
                 ScriptedReply::text(status, body, "text/plain"));
    QCOMPARE(await(client().text(QStringLiteral("/zones/z/dns_records/export"))), text);
}

void TestCFClient::refusedConnection() {
    // A port that was free a moment ago and nobody listens on now.
    quint16 port = 0;
    {
        // Port 0 lets the system choose a free port. The probe is destroyed at the end of this
        // block and stops listening, so the number is known but a connection to it is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    const CFClient refused(QStringLiteral("tok"),
                           QStringLiteral("http://127.0.0.1:%1/client/v4").arg(port));
    const auto error = awaitError<TransportError>(refused.get<Item>(QStringLiteral("/zones")));
    QVERIFY2(error, "no TransportError");
    QVERIFY2(error->message().contains(QLatin1String("refused"), Qt::CaseInsensitive),
             qPrintable(error->message()));
}

void TestCFClient::droppedConnection() {
    ScriptedReply drop;
    drop.drop = true;
    m_server->on("GET", kZones, drop);
    const auto error = awaitError<TransportError>(client().get<Item>(QStringLiteral("/zones")));
    QVERIFY2(error, "no TransportError");
    QVERIFY(!error->message().isEmpty());
}

void TestCFClient::writeGoesOutOnce_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("withBody");

    QTest::newRow("POST") << QStringLiteral("POST") << true;
    QTest::newRow("PATCH") << QStringLiteral("PATCH") << true;
    QTest::newRow("PUT") << QStringLiteral("PUT") << true;
    QTest::newRow("DELETE without body") << QStringLiteral("DELETE") << false;
    QTest::newRow("POST without body") << QStringLiteral("POST") << false;
}

// A write whose connection closes before any reply byte may have been carried out: it is never
// sent a second time, and the call fails instead of reporting the second attempt's success.
void TestCFClient::writeGoesOutOnce() {
    QFETCH(QString, method);
    QFETCH(bool, withBody);

    ScriptedReply drop;
    drop.drop = true;
    // The replies are used in the order they are scripted: the first request is dropped, the
    // second would succeed. A silent resend would therefore turn the expected failure into a
    // success and raise the count to 2.
    m_server->on(method.toLatin1(), kZones, drop);
    m_server->onJson(method.toLatin1(), kZones, 200, kOk);
    std::optional<QJsonObject> body;
    if (withBody)
        body = QJsonObject{{"files", QJsonArray{"example.com/a b"}}};
    const auto error =
        awaitError<TransportError>(client().write<Item>(method, QStringLiteral("/zones"), body));
    QVERIFY2(error, "no TransportError");
    QVERIFY(!error->message().isEmpty());
    QCOMPARE(m_server->count(method.toLatin1(), kZones), 1);

    // The next call is a new request of its own and goes through.
    QCOMPARE(await(client().write<Item>(method, QStringLiteral("/zones"), body)).id,
             QStringLiteral("a"));
    QCOMPARE(m_server->count(method.toLatin1(), kZones), 2);
    // The repeated call carries its full body, with the slash and the space in the file name
    // unescaped.
    if (withBody)
        QCOMPARE(m_server->requests().last().body, QByteArray(R"({"files":["example.com/a b"]})"));
}

void TestCFClient::timeOut() {
    // The reply is complete and valid but withheld, so the client's own limit of one second is
    // what ends the call.
    ScriptedReply held = ScriptedReply::json(200, kOk);
    held.hold = true;
    m_server->on("GET", kZones, held);
    const CFClient impatient(QStringLiteral("tok"), base(), std::chrono::seconds(1));
    const auto error = awaitError<TransportError>(impatient.get<Item>(QStringLiteral("/zones")));
    QVERIFY2(error, "no TransportError");
    QVERIFY2(error->message().contains(QLatin1String("timed out")), qPrintable(error->message()));
    // Shows that the request did reach the server and was waiting there, so the time ran out on
    // the reply and not on connecting.
    QCOMPARE(m_server->heldCount(), 1);
}

// A reply that breaks off after its status line is a transport failure, never a (partial)
// result nor an error read from the part that arrived.
void TestCFClient::brokenReplyIsATransportError_data() {
    QTest::addColumn<bool>("viaText");
    QTest::addColumn<int>("status");
    // sent holds the body bytes that really go out and announced the length promised for them.
    // With stall the connection stays open after those bytes, otherwise it closes, which is what
    // separates the two expected messages.
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<bool>("stall");
    QTest::addColumn<QString>("message");

    const QByteArray zoneFile = "a.example. 300 IN A 1.2.3.4\n";
    // The first 30 bytes end inside the "result" key. Like the 28 bytes of the zone file they fall
    // short of the 100 announced, so neither body can pass for complete.
    const QByteArray envelope = kOk.left(30);
    const QString closed = QStringLiteral("closed before the whole reply arrived");
    const QString timedOut = QStringLiteral("timed out");
    for (const bool viaText : {true, false}) {
        const char* op = viaText ? "text" : "get";
        const QByteArray body = viaText ? zoneFile : envelope;
        QTest::addRow("%s: 200, closed part-way through the body", op)
            << viaText << 200 << body << qint64(100) << false << closed;
        // An incomplete reply outranks its status: although a 404 would normally give a
        // CFAPIError, here the break is reported.
        QTest::addRow("%s: 404, closed part-way through the body", op)
            << viaText << 404 << body << qint64(100) << false << closed;
        QTest::addRow("%s: 200, closed right after the headers", op)
            << viaText << 200 << QByteArray() << qint64(100) << false << closed;
        QTest::addRow("%s: 200, stalls after the headers", op)
            << viaText << 200 << QByteArray() << qint64(100) << true << timedOut;
        QTest::addRow("%s: 200, stalls part-way through the body", op)
            << viaText << 200 << body << qint64(100) << true << timedOut;
        QTest::addRow("%s: 500, stalls after the headers", op)
            << viaText << 500 << QByteArray() << qint64(100) << true << timedOut;
    }
}

void TestCFClient::brokenReplyIsATransportError() {
    QFETCH(bool, viaText);
    QFETCH(int, status);
    QFETCH(QByteArray, sent);
    QFETCH(qint64, announced);
    QFETCH(bool, stall);
    QFETCH(QString, message);

    ScriptedReply reply = ScriptedReply::cutShort(status, sent, announced);
    reply.stall = stall;
    m_server->on("GET", kZones, reply);
    // The short limit keeps the stalling rows quick. The rows that close the connection have to
    // fail because of the close, as their expected message shows.
    const CFClient impatient(QStringLiteral("tok"), base(), std::chrono::milliseconds(300));
    const auto error =
        awaitError<TransportError>(viaText ? impatient.text(QStringLiteral("/zones"))
                                           : idOf(impatient, QStringLiteral("/zones")));
    QVERIFY2(error, "no TransportError");
    QVERIFY2(error->message().contains(message), qPrintable(error->message()));
}

void TestCFClient::redirectToAnotherOriginIsNotFollowed() {
    FakeServer other;
    // The target would answer with a good result, so following the redirect would make the call
    // succeed instead of fail.
    other.onJson("GET", kZones, 200, kOk);
    ScriptedReply redirect = ScriptedReply::text(302, "", "text/plain");
    redirect.headers.append({"Location", other.origin().toLatin1() + kZones});
    m_server->on("GET", kZones, redirect);

    const auto error = awaitError<TransportError>(client().get<Item>(QStringLiteral("/zones")));
    QVERIFY2(error, "no TransportError");
    QVERIFY2(error->message().contains(QLatin1String("redirect")), qPrintable(error->message()));
    QCOMPARE(m_server->requests().size(), 1);
    // The second server saw no request at all, so the bearer token did not travel to another
    // origin either.
    QVERIFY(other.requests().isEmpty());
}

void TestCFClient::controlCharacterInTokenSendsNothing_data() {
    QTest::addColumn<QString>("token");

    QTest::newRow("CR LF") << QStringLiteral("secret-abc\r\nX-Injected: 1");
    QTest::newRow("LF") << QStringLiteral("secret-abc\nmore");
    // The length is given explicitly because the conversion would otherwise stop at the NUL: 10
    // characters before it, the NUL itself and 4 after it make 15.
    QTest::newRow("NUL") << QString::fromUtf8("secret-abc\0more", 15);
    QTest::newRow("DEL") << QStringLiteral("secret-abc\x7fmore");
}

void TestCFClient::controlCharacterInTokenSendsNothing() {
    QFETCH(QString, token);

    m_server->onJson("GET", kZones, 200, kOk);
    m_server->onJson("POST", kZones, 200, kOk);
    const CFClient bad(token, base());
    for (const bool viaWrite : {false, true}) {
        const auto error = awaitError<RequestError>(
            viaWrite
                ? bad.write<Item>(QStringLiteral("POST"), QStringLiteral("/zones"), QJsonObject{})
                : bad.get<Item>(QStringLiteral("/zones")));
        QVERIFY2(error, "no RequestError");
        QVERIFY(!error->message().isEmpty());
        // The message may reach a log or the screen, so it must not quote the token, neither the
        // part before the control character nor the part after it.
        QVERIFY2(!error->message().contains(QLatin1String("secret")), qPrintable(error->message()));
        QVERIFY(!error->message().contains(QLatin1String("more")));
        QVERIFY(!error->message().contains(QLatin1String("Injected")));
    }
    // Checked after both calls, so it covers the read as well as the write.
    QVERIFY(m_server->requests().isEmpty());
}

// JSON has no notation for NaN or infinity, and Qt would write null in their place, silently
// changing the request. The rows put such a number at the top level, in a list and in a nested
// object, so the check has to descend into the whole body.
void TestCFClient::nonFiniteBodySendsNothing_data() {
    QTest::addColumn<QJsonObject>("body");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("NaN") << QJsonObject{{"ttl", nan}};
    QTest::newRow("infinity in a list") << QJsonObject{{"files", QJsonArray{1, -inf}}};
    QTest::newRow("NaN in a nested object")
        << QJsonObject{{"data", QJsonObject{{"priority", nan}}}};
}

void TestCFClient::nonFiniteBodySendsNothing() {
    QFETCH(QJsonObject, body);

    m_server->onJson("POST", kZones, 200, kOk);
    const auto error = awaitError<RequestError>(
        client().write<Item>(QStringLiteral("POST"), QStringLiteral("/zones"), body));
    QVERIFY2(error, "no RequestError");
    QVERIFY(!error->message().isEmpty());
    QVERIFY(m_server->requests().isEmpty());
}

void TestCFClient::invalidAddressSendsNothing_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<CFClient::Query>("query");

    // An empty base means the fake server's own.
    QTest::newRow("space in the path")
        << QString() << QStringLiteral("/zones/a b") << CFClient::Query{};
    // zz are not hex digits, so %zz is no valid escape. The query is there to show that adding one
    // does not let the bad path through.
    QTest::newRow("broken percent escape with a query")
        << QString() << QStringLiteral("/zones/%zz") << CFClient::Query{{"page", "1"}};
    QTest::newRow("not an address")
        << QStringLiteral("not an address") << QStringLiteral("/zones") << CFClient::Query{};
    // Without a scheme and a host there is nowhere to send the request, even though the text is
    // well formed as a relative reference.
    QTest::newRow("relative base")
        << QStringLiteral("client/v4") << QStringLiteral("/zones") << CFClient::Query{};
    QTest::newRow("empty base and path") << QStringLiteral("") << QString() << CFClient::Query{};
}

void TestCFClient::invalidAddressSendsNothing() {
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(CFClient::Query, query);

    m_server->onJson("GET", kZones, 200, kOk);
    // The test is for null and not for empty: a null base selects the fake server, while any
    // non-null one is passed on as it is. The local variable hides the method, hence this->base().
    const CFClient broken(QStringLiteral("tok"), base.isNull() ? this->base() : base);
    const auto error = awaitError<RequestError>(broken.get<Item>(path, query));
    QVERIFY2(error, "no RequestError");
    QVERIFY(!error->message().isEmpty());
    QVERIFY(m_server->requests().isEmpty());
}

// Supplies main with a core application and no GUI, which is enough for the event loop that
// networking needs. The moc include after it is required because the Q_OBJECT class is declared in
// a source file.
QTEST_GUILESS_MAIN(TestCFClient)
#include "tst_cfclient.moc"
