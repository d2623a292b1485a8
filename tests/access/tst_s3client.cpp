/*
 * Runs the client's bucket listing against a local scripted HTTP server and checks both the bytes
 * that go out and the page or error that comes back. A typical test scripts a reply for a path,
 * awaits the listing task, then compares the result and the requests the server recorded.
 * Signatures are recomputed from the recorded request, so the signed form and the sent form have
 * to agree. Two tests only build a request and inspect it without sending. The server is replaced
 * before every test row, so replies and request counts do not carry over.
 */
#include "access/Errors.h"
#include "access/S3Client.h"
#include "access/SigV4.h"

#include "support/Await.h"
#include "support/FakeServer.h"

#include <QtTest>

// Lets the optional type be used as a test data column and fetched with QFETCH. It has to stand at
// global scope, ahead of the first use as a column.
Q_DECLARE_METATYPE(std::optional<QString>)

using Headers = QList<QPair<QByteArray, QByteArray>>;

namespace {

// Plain ASCII, so toLatin1() gives exactly the bytes that the tests search for in outgoing
// requests.
const QString secret =
    QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0");
// SHA-256 of zero bytes, the payload hash that belongs to a GET without a body.
const QByteArray emptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// One object, one common prefix, and a continuation token containing '/' and '='. readsThePage()
// checks these values one by one, and the broken-reply rows cut this text after the first
// </Contents>, so a change here affects both.
const QByteArray listingBody =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<ListBucketResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/">)"
    "<Name>my-bucket</Name><Prefix></Prefix><KeyCount>2</KeyCount><MaxKeys>1000</MaxKeys>"
    "<Delimiter>/</Delimiter><IsTruncated>true</IsTruncated>"
    "<NextContinuationToken>next/page=</NextContinuationToken>"
    "<Contents><Key>readme.txt</Key><LastModified>2024-05-06T07:08:09.123Z</LastModified>"
    "<Size>42</Size></Contents>"
    "<CommonPrefixes><Prefix>photos/</Prefix></CommonPrefixes>"
    "</ListBucketResult>";

// Served with 200 and with 403: the first must give the bare message, the second the same message
// behind the permission hint.
const QByteArray accessDeniedBody =
    R"(<?xml version="1.0" encoding="UTF-8"?><Error><Code>AccessDenied</Code>)"
    "<Message>Access Denied</Message></Error>";

ScriptedReply xml(int status, const QByteArray& body) {
    return ScriptedReply::text(status, body, "application/xml");
}

// Computes the signature the way the server does, from nothing but what it received: decode the
// query, encode it again, take the signed headers' values as they arrived.
QByteArray serverSideAuthorization(const RecordedRequest& r, const S3Client& client) {
    // Holds decoded pairs, because sign() does the encoding itself: "delimiter=%2F" becomes
    // ("delimiter", "/"). Percent-decoding leaves '+' alone, so a space sent as '+' would come out
    // as a plus and the signatures would differ.
    QList<QPair<QString, QString>> items;
    // Splitting an empty array yields one empty part, which would add a nameless parameter to the
    // signature.
    if (!r.query.isEmpty()) {
        for (const QByteArray& part : r.query.split('&')) {
            // Only the first '=' separates name from value. A part without one counts as a name
            // with an empty value.
            const qsizetype eq = part.indexOf('=');
            const QByteArray key = eq < 0 ? part : part.left(eq);
            const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
            items.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                          QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
        }
    }
    const QByteArray date = r.header("x-amz-date");
    QDateTime time = QDateTime::fromString(QString::fromLatin1(date), "yyyyMMdd'T'HHmmss'Z'");
    // The quoted 'Z' in the format is matched as a plain letter, so the parsed time is local. This
    // relabels it as UTC without moving the clock digits; otherwise the time handed to sign()
    // would be off by the machine's UTC offset.
    time.setTimeSpec(Qt::UTC);
    // Only the key pair comes from the client. Method, path, query, host and date are taken from
    // the recorded request, so any difference between what was signed and what was sent changes
    // the result.
    return sigv4::sign({.method = r.method,
                        .canonicalURI = r.path,
                        .query = items,
                        .headers = {{"host", r.header("host")},
                                    {"x-amz-content-sha256", r.header("x-amz-content-sha256")},
                                    {"x-amz-date", date}},
                        .payloadHash = emptyHash,
                        .time = time,
                        .region = "auto",
                        .service = "s3",
                        .accessKey = client.accessKey,
                        .secret = client.secret})
        .authorization;
}

} // namespace

// Qt Test calls the slots by name: a slot ending in _data fills a table, and the slot without the
// suffix then runs once per row, with init() before and cleanup() after each run.
class TestS3Client : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void signsTheRequestItSends_data();
    void signsTheRequestItSends();
    void readsThePage();
    void replyThatIsNotAListing_data();
    void replyThatIsNotAListing();
    void emptyListing();
    void failureStatuses_data();
    void failureStatuses();
    void unformableAddressSendsNothing_data();
    void unformableAddressSendsNothing();
    void transportErrorsPassThrough();
    void productionEndpoint_data();
    void productionEndpoint();
    void timeOutGoesWithTheRequest();
    void brokenReplyIsATransportError_data();
    void brokenReplyIsATransportError();
    void outlivesTheClientValue();

private:
    // Reads the server's origin at the time of the call, so it is valid only between init() and
    // cleanup(). The account must still be well formed although the endpoint is local, as the
    // unformable address rows show.
    S3Client client() const {
        return S3Client{"0123abcdef", "token-id-1", secret, server->origin()};
    }

    // Null outside a running test. A new server for each row is what makes assertions such as
    // "exactly one request" hold.
    FakeServer* server = nullptr;
};

void TestS3Client::init() {
    server = new FakeServer(this);
}

void TestS3Client::cleanup() {
    // Deleting the child also detaches it from its parent, so the test object does not delete it a
    // second time.
    delete server;
    server = nullptr;
}

void TestS3Client::signsTheRequestItSends_data() {
    QTest::addColumn<QString>("bucket");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<std::optional<QString>>("delimiter");
    QTest::addColumn<std::optional<QString>>("continuation");
    QTest::addColumn<QByteArray>("path");
    // The exact encoded query, with parameters in sorted order as the canonical form of SigV4
    // wants them.
    QTest::addColumn<QByteArray>("query");

    // Table cells must have exactly the column's type, so a bare std::nullopt or a string literal
    // would not fit. That is also why the present values are wrapped in std::optional<QString>
    // below.
    const std::optional<QString> none;
    QTest::newRow("bucket root") << "my-bucket"
                                 << "" << none << none << QByteArray("/my-bucket")
                                 << QByteArray("list-type=2&max-keys=1000");
    QTest::newRow("folder")
        << "my-bucket"
        << "photos/2024/" << std::optional<QString>("/") << none << QByteArray("/my-bucket")
        << QByteArray("delimiter=%2F&list-type=2&max-keys=1000&prefix=photos%2F2024%2F");
    // An optional holding an empty string is still present and goes out as "delimiter=". The
    // prefix is a plain string, so there an empty value means no prefix and the parameter is left
    // out.
    QTest::newRow("empty delimiter is sent, empty prefix is not")
        << "my-bucket"
        << "" << std::optional<QString>("") << none << QByteArray("/my-bucket")
        << QByteArray("delimiter=&list-type=2&max-keys=1000");
    // The token "1/AbC+dE==" must become "1%2FAbC%2BdE%3D%3D". A raw '+' could be read as a space
    // by the receiver, and the token would no longer match.
    QTest::newRow("continuation token first, encoded")
        << "my-bucket"
        << "a/" << std::optional<QString>("/") << std::optional<QString>("1/AbC+dE==")
        << QByteArray("/my-bucket")
        << QByteArray("continuation-token=1%2FAbC%2BdE%3D%3D&delimiter=%2F&list-type=2"
                      "&max-keys=1000&prefix=a%2F");
    QTest::newRow("empty continuation token is sent")
        << "my-bucket"
        << "" << none << std::optional<QString>("") << QByteArray("/my-bucket")
        << QByteArray("continuation-token=&list-type=2&max-keys=1000");
    // Escapes are made from the UTF-8 bytes with upper-case hex digits: é is the two bytes C3 A9,
    // and 日 is the three bytes E6 97 A5.
    QTest::newRow("non-ASCII prefix")
        << "my-bucket" << QString::fromUtf8("fotos/été/日本/") << std::optional<QString>("/")
        << none << QByteArray("/my-bucket")
        << QByteArray("delimiter=%2F&list-type=2&max-keys=1000"
                      "&prefix=fotos%2F%C3%A9t%C3%A9%2F%E6%97%A5%E6%9C%AC%2F");
    // A space must become %20, not '+', while '~' is unreserved and stays as it is. SigV4 fixes
    // this encoding, so a different one breaks the signature.
    QTest::newRow("space, plus, ampersand, equals")
        << "my-bucket"
        << "my docs/a+b&c=d~e" << none << none << QByteArray("/my-bucket")
        << QByteArray("list-type=2&max-keys=1000&prefix=my%20docs%2Fa%2Bb%26c%3Dd~e");
    // The slash has to become %2F. Left raw, it would split the path into a bucket "odd bucket"
    // and a key "x".
    QTest::newRow("bucket name encoded as one segment")
        << "odd bucket/x"
        << "" << none << none << QByteArray("/odd%20bucket%2Fx")
        << QByteArray("list-type=2&max-keys=1000");
}

void TestS3Client::signsTheRequestItSends() {
    QFETCH(QString, bucket);
    QFETCH(QString, prefix);
    QFETCH(std::optional<QString>, delimiter);
    QFETCH(std::optional<QString>, continuation);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, query);

    server->on("GET", path, xml(200, listingBody));
    const S3Client c = client();
    // The page itself is not needed here; awaiting it makes sure the request has arrived before
    // the recorded list is read.
    await(c.list(bucket, prefix, delimiter, continuation));

    // QCOMPARE returns from the test on failure, so first() below is not reached with an empty
    // list.
    QCOMPARE(server->requests().size(), 1);
    const RecordedRequest& r = server->requests().first();
    QCOMPARE(r.method, QByteArray("GET"));
    // Compares raw bytes, so the order of the parameters and the form of each escape count, not
    // just their decoded meaning.
    QCOMPARE(r.target, path + '?' + query);
    QVERIFY(r.body.isEmpty());

    // The port is part of the signed host, since the local server does not use the scheme's
    // default one.
    QCOMPARE(r.header("host"), "127.0.0.1:" + QByteArray::number(server->port()));
    QCOMPARE(r.header("x-amz-content-sha256"), emptyHash);
    const QByteArray date = r.header("x-amz-date");
    QVERIFY2(QRegularExpression("^\\d{8}T\\d{6}Z$").match(QString::fromLatin1(date)).hasMatch(),
             date.constData());

    const QByteArray authorization = r.header("authorization");
    // The signed header names are in alphabetical order, as SigV4 requires. The capture takes the
    // day out of the credential scope for the comparison below.
    const QRegularExpression form(
        "^AWS4-HMAC-SHA256 Credential=token-id-1/(\\d{8})/auto/s3/aws4_request, "
        "SignedHeaders=host;x-amz-content-sha256;x-amz-date, Signature=[0-9a-f]{64}$");
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(authorization));
    QVERIFY2(match.hasMatch(), authorization.constData());
    // The scope day must equal the first eight characters of the request time, for example
    // 20250131 for 20250131T235959Z. Reading the clock twice could break this around midnight.
    QCOMPARE(match.captured(1).toLatin1(), date.left(8));

    // What the server computes from the request as received must match what was sent.
    QCOMPARE(authorization, serverSideAuthorization(r, c));

    // The secret itself never goes out.
    const QByteArray secretBytes = secret.toLatin1();
    QVERIFY(!r.target.contains(secretBytes));
    // On failure only the header's name is printed, not its value.
    for (const auto& [name, value] : r.headers)
        QVERIFY2(!value.contains(secretBytes), name.constData());
}

void TestS3Client::readsThePage() {
    server->on("GET", "/my-bucket", xml(200, listingBody));
    const S3Page page = await(client().list("my-bucket", "", QString("/")));

    QCOMPARE(page.objects.size(), size_t(1));
    QCOMPARE(page.objects[0].key, QString("readme.txt"));
    QCOMPARE(page.objects[0].size, 42.0);
    // The fraction .123 must survive as milliseconds, and the trailing Z must be read as UTC.
    QCOMPARE(page.objects[0].modified, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::UTC));
    QCOMPARE(page.prefixes, QStringList{"photos/"});
    QVERIFY(page.truncated);
    // The token comes back exactly as in the XML. It is encoded only when it is sent as a
    // parameter.
    QCOMPARE(page.next, QString("next/page="));
}

// A reply below 400 that is not a whole listing would read as an empty or partial folder: it is
// a failure.
void TestS3Client::replyThatIsNotAListing_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");

    const QString notAListing =
        QStringLiteral("R2 answered with something that is not a bucket listing (HTTP %1).");
    // The server's own message takes precedence over the general text, even though the status says
    // success.
    QTest::newRow("error document with 200") << 200 << accessDeniedBody << "Access Denied";
    QTest::newRow("empty body") << 200 << QByteArray() << notAListing.arg(200);
    // This page is well-formed XML, so it is the root element that rules it out. The "not XML" row
    // below fails in the parser instead.
    QTest::newRow("HTML page") << 200
                               << QByteArray("<!DOCTYPE html><html><body>Sign in</body></html>")
                               << notAListing.arg(200);
    QTest::newRow("not XML") << 200 << QByteArray("<html>oops") << notAListing.arg(200);
    // The first object is complete and could be returned, but a page holding only "a" would hide
    // the rest of the folder.
    QTest::newRow("cut short")
        << 200 << QByteArray("<ListBucketResult><Contents><Key>a</Key></Contents><Contents><Key>b")
        << notAListing.arg(200);
    QTest::newRow("another root element")
        << 200
        << QByteArray("<ListAllMyBucketsResult><Buckets><Bucket><Name>a</Name></Bucket>"
                      "</Buckets></ListAllMyBucketsResult>")
        << notAListing.arg(200);
    QTest::newRow("a listing inside another element")
        << 200 << QByteArray("<Wrapper><ListBucketResult></ListBucketResult></Wrapper>")
        << notAListing.arg(200);
    // 304 is below 400, so it takes the same path as a 200 with an unusable body and reports its
    // own status.
    QTest::newRow("304 without a body") << 304 << QByteArray() << notAListing.arg(304);
}

void TestS3Client::replyThatIsNotAListing() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);

    server->on("GET", "/my-bucket", xml(status, body));
    const std::optional<S3Error> error = awaitError<S3Error>(client().list("my-bucket", ""));
    // Stops the test when no S3Error came, before the optional is dereferenced.
    QVERIFY(error);
    QCOMPARE(error->message(), message);
    QCOMPARE(error->status(), status);
}

void TestS3Client::emptyListing() {
    server->on("GET", "/my-bucket",
               xml(200, R"(<?xml version="1.0" encoding="UTF-8"?>)"
                        R"(<ListBucketResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/">)"
                        "<Name>my-bucket</Name><KeyCount>0</KeyCount>"
                        "<IsTruncated>false</IsTruncated></ListBucketResult>"));
    const S3Page page = await(client().list("my-bucket", ""));
    // An empty bucket is a success equal to a default page: no objects, no prefixes, not
    // truncated, no token. An empty body, by contrast, is an error.
    QCOMPARE(page, S3Page{});
}

void TestS3Client::failureStatuses_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");

    // Ends in a space because the detail is appended directly: the server's message if there is
    // one, otherwise "HTTP 403". Only the 403 rows expect this hint; 401 does not.
    const QString denied =
        QStringLiteral("Access denied. The token needs Workers R2 Storage \u00B7 Read. ");
    QTest::newRow("403 with an S3 error") << 403 << accessDeniedBody << denied + "Access Denied";
    QTest::newRow("403 empty") << 403 << QByteArray() << denied + "HTTP 403";
    QTest::newRow("404 empty") << 404 << QByteArray() << "HTTP 404";
    QTest::newRow("500 with an S3 error")
        << 500
        << QByteArray("<Error><Code>InternalError</Code><Message>We encountered an internal "
                      "error. Please try again.</Message></Error>")
        << "We encountered an internal error. Please try again.";
    QTest::newRow("400 not XML") << 400 << QByteArray("<html><body>Bad Request") << "HTTP 400";
    // A message that was read completely is used even if the document breaks off later. This is
    // more lenient than for a listing, where a cut-off document is rejected as a whole.
    QTest::newRow("503 cut short after the message")
        << 503 << QByteArray("<Error><Message>Slow Down</Message><Resou") << "Slow Down";
    // Only a Message directly under the root counts, so this nested one falls back to the status
    // text.
    QTest::newRow("401 with a nested message")
        << 401 << QByteArray("<Error><Detail><Message>x</Message></Detail></Error>") << "HTTP 401";
    QTest::newRow("500 with an empty message")
        << 500 << QByteArray("<Error><Message></Message></Error>") << "HTTP 500";
    // Whitespace alone counts as no message, so the hint is still followed by something readable.
    QTest::newRow("403 with a blank message")
        << 403 << QByteArray("<Error><Message> </Message></Error>") << denied + "HTTP 403";
}

void TestS3Client::failureStatuses() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);

    server->on("GET", "/my-bucket", xml(status, body));
    const std::optional<S3Error> error = awaitError<S3Error>(client().list("my-bucket", ""));
    QVERIFY(error);
    QCOMPARE(error->message(), message);
    QCOMPARE(error->status(), status);
    // One request means that a failure is reported at once and not retried, not even for 500 or
    // 503.
    QCOMPARE(server->requests().size(), 1);
}

void TestS3Client::unformableAddressSendsNothing_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("bucket");
    // True points the client at the local server, false leaves the endpoint unset. The account is
    // checked in both cases, although with a local endpoint it does not shape the host.
    QTest::addColumn<bool>("localEndpoint");

    QTest::newRow("empty account") << ""
                                   << "b" << true;
    QTest::newRow("dot") << "evil.example"
                         << "b" << true;
    QTest::newRow("slash") << "acc/x"
                           << "b" << true;
    QTest::newRow("at") << "acc@evil"
                        << "b" << true;
    QTest::newRow("colon") << "acc:80"
                           << "b" << true;
    QTest::newRow("hash") << "acc#"
                          << "b" << true;
    QTest::newRow("space") << "acc x"
                           << "b" << true;
    QTest::newRow("line feed") << "acc\n"
                               << "b" << true;
    QTest::newRow("non-ASCII") << QString::fromUtf8("accé") << "b" << true;
    // Placed in front of ".r2.cloudflarestorage.com", this account would end the host at its
    // slash, and the request would go to evil.example.
    QTest::newRow("dot, own endpoint") << "evil.example/"
                                       << "b" << false;
    QTest::newRow("empty bucket") << "0123abcdef"
                                  << "" << true;
}

void TestS3Client::unformableAddressSendsNothing() {
    QFETCH(QString, account);
    QFETCH(QString, bucket);
    QFETCH(bool, localEndpoint);

    // Both paths would answer with a good listing, so a request that slipped through would succeed
    // and fail the test instead of passing as some other error.
    server->on("GET", "/b", xml(200, listingBody));
    server->on("GET", "/", xml(200, listingBody));
    S3Client c{account, "token-id-1", secret,
               localEndpoint ? std::optional(server->origin()) : std::nullopt};
    const std::optional<S3Error> error = awaitError<S3Error>(c.list(bucket, ""));
    QVERIFY(error);
    QVERIFY(!error->message().isEmpty());
    QVERIFY(!error->message().contains(secret));
    // Zero stands for no HTTP status, as no reply was involved.
    QCOMPARE(error->status(), 0);
    QVERIFY(server->requests().isEmpty());
}

void TestS3Client::transportErrorsPassThrough() {
    ScriptedReply dropped;
    dropped.drop = true;
    server->on("GET", "/my-bucket", dropped);
    // A lost connection must surface as TransportError, not wrapped in an S3Error, so callers can
    // tell a network failure from an answer by the service.
    const std::optional<TransportError> error =
        awaitError<TransportError>(client().list("my-bucket", ""));
    QVERIFY(error);
    QVERIFY(!error->message().isEmpty());
}

// Without an endpoint, the request goes over HTTPS to the account's own R2 host, with the
// bucket as the first path segment, and that host is what gets signed.
void TestS3Client::productionEndpoint_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QByteArray>("host");

    QTest::newRow("lower case") << "0123abcdef"
                                << QByteArray("0123abcdef.r2.cloudflarestorage.com");
    // Host names ignore case, but the signature does not. Signing "0123ABCDEF..." while the URL
    // carries the lower-case host would give a mismatch.
    QTest::newRow("upper case is sent and signed in lower case")
        << "0123ABCDEF" << QByteArray("0123abcdef.r2.cloudflarestorage.com");
}

void TestS3Client::productionEndpoint() {
    QFETCH(QString, account);
    QFETCH(QByteArray, host);

    const S3Client production{account, "token-id-1", secret, std::nullopt};
    QVERIFY(!production.endpoint);
    // One second before midnight UTC at the end of a month: formatting this in a zone east of UTC
    // would give February and change both the date header and the scope.
    const QDateTime now(QDate(2025, 1, 31), QTime(23, 59, 59), Qt::UTC);
    // Takes the time as an argument and sends nothing, so the whole request, signature included,
    // can be compared with fixed values.
    const http::Request request =
        production.listRequest("my-bucket", "photos/", QString("/"), std::nullopt, now);

    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.url.toEncoded(),
             "https://" + host +
                 "/my-bucket?delimiter=%2F&list-type=2&max-keys=1000&prefix=photos%2F");
    // -1 means no explicit port, so HTTPS uses its default and the signed host carries no port
    // suffix.
    QCOMPARE(request.url.port(), -1);
    QVERIFY(!request.body);
    QCOMPARE(request.timeout, std::chrono::milliseconds(30000));

    // The comparison covers order as well as content. Host is signed but not listed, because it
    // follows from the URL. The query pairs below are in a different order from the URL, which
    // does not matter to the signature since SigV4 sorts them.
    const Headers expectedHeaders{
        {"x-amz-date", "20250131T235959Z"},
        {"x-amz-content-sha256", emptyHash},
        {"Authorization", sigv4::sign({.method = "GET",
                                       .canonicalURI = "/my-bucket",
                                       .query = {{"list-type", "2"},
                                                 {"max-keys", "1000"},
                                                 {"delimiter", "/"},
                                                 {"prefix", "photos/"}},
                                       .headers = {{"host", host},
                                                   {"x-amz-content-sha256", emptyHash},
                                                   {"x-amz-date", "20250131T235959Z"}},
                                       .payloadHash = emptyHash,
                                       .time = now,
                                       .region = "auto",
                                       .service = "s3",
                                       .accessKey = "token-id-1",
                                       .secret = secret})
                              .authorization}};
    QCOMPARE(request.headers, expectedHeaders);
}

void TestS3Client::timeOutGoesWithTheRequest() {
    S3Client c = client();
    QCOMPARE(c.timeout, std::chrono::milliseconds(30000));
    // Differs from the default, so the check below fails if the request is built with a fixed 30
    // seconds instead of the member's value.
    c.timeout = std::chrono::milliseconds(1234);
    const http::Request request =
        c.listRequest("my-bucket", "", std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
    QCOMPARE(request.timeout, std::chrono::milliseconds(1234));
}

// A listing that breaks off after the status line is no page at all: a folder must never show as
// complete (truncated false) when the rest of it did not arrive.
void TestS3Client::brokenReplyIsATransportError_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("sent");
    // True keeps the connection open without sending more, so only the client's time limit ends
    // the wait; false closes it.
    QTest::addColumn<bool>("stall");
    QTest::addColumn<QString>("message");

    // Up to the end of the first object: before the truncation flag and the continuation token.
    const QByteArray firstObject = listingBody.left(listingBody.indexOf("</Contents>") + 11);
    const QString closed = QStringLiteral("closed before the whole reply arrived");
    const QString timedOut = QStringLiteral("timed out");
    // These bytes include a complete object but lack the common prefix and the closing root tag.
    QTest::newRow("closed after the first object") << 200 << firstObject << false << closed;
    QTest::newRow("closed after the headers") << 200 << QByteArray() << false << closed;
    // Sixty bytes end inside the Code text, after "AccessDen". The status has arrived, yet the
    // incomplete body makes this a transport error and not an access-denied S3Error.
    QTest::newRow("403 closed part-way") << 403 << accessDeniedBody.left(60) << false << closed;
    QTest::newRow("stalls after the headers") << 200 << QByteArray() << true << timedOut;
    QTest::newRow("stalls after the first object") << 200 << firstObject << true << timedOut;
}

void TestS3Client::brokenReplyIsATransportError() {
    QFETCH(int, status);
    QFETCH(QByteArray, sent);
    QFETCH(bool, stall);
    QFETCH(QString, message);

    // The last argument is the size of the full listing, more than any row sends, so every reply
    // falls short of it.
    ScriptedReply reply = ScriptedReply::cutShort(status, sent, listingBody.size());
    reply.stall = stall;
    server->on("GET", "/my-bucket", reply);
    S3Client impatient = client();
    // Keeps the stalling rows short; with the default they would each wait 30 seconds.
    impatient.timeout = std::chrono::milliseconds(300);
    const std::optional<TransportError> error =
        awaitError<TransportError>(impatient.list("my-bucket", "", QString("/")));
    QVERIFY(error);
    QVERIFY2(error->message().contains(message), qPrintable(error->message()));
}

// The listing runs on its own copy: the value it was called on may be gone before the reply.
void TestS3Client::outlivesTheClientValue() {
    server->on("GET", "/my-bucket", xml(200, listingBody));
    // The lambda is a plain function, not a coroutine: it returns the task, and the client it was
    // started on is destroyed at that moment. If the task held a pointer to that client, it would
    // dangle by the time the reply is awaited.
    QCoro::Task<S3Page> task = [this] {
        const auto c = std::make_unique<S3Client>(client());
        return c->list("my-bucket", "");
    }();
    const S3Page page = await(std::move(task));
    QCOMPARE(page.objects.size(), size_t(1));
    // A fresh client() has the same key and secret, so a match shows that the listing used intact
    // credentials.
    QCOMPARE(server->requests().first().header("authorization"),
             serverSideAuthorization(server->requests().first(), client()));
}

// Provides a main() with a core application, which gives the sockets an event loop without needing
// a display.
QTEST_GUILESS_MAIN(TestS3Client)
#include "tst_s3client.moc"
