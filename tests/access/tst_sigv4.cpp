#include "access/SigV4.h"

#include <QtTest>

using QueryItems = QList<QPair<QString, QString>>;
using Headers = QList<QPair<QByteArray, QByteArray>>;

namespace {

const QByteArray emptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// A GET of "/b" with an empty payload at a fixed instant, signed with the given query and headers.
sigv4::Signed signGet(const QueryItems& query, const Headers& headers) {
    return sigv4::sign({.method = "GET",
                        .canonicalURI = "/b",
                        .query = query,
                        .headers = headers,
                        .payloadHash = emptyHash,
                        .time = utc(2025, 1, 1, 0, 0, 0),
                        .region = "auto",
                        .service = "s3",
                        .accessKey = "k",
                        .secret = "s"});
}

} // namespace

class TestSigV4 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void publishedExamples_data();
    void publishedExamples();
    void canonicalQuery_data();
    void canonicalQuery();
    void canonicalRequestHasSixParts();
    void canonicalHeaders_data();
    void canonicalHeaders();
    void oneInstantAcrossMidnight_data();
    void oneInstantAcrossMidnight();
    void amzDateIgnoresLocale();
};

// AWS's published S3 signing examples: bucket examplebucket, 24 May 2013, empty payload.
void TestSigV4::publishedExamples_data() {
    QTest::addColumn<QByteArray>("uri");
    QTest::addColumn<QueryItems>("query");
    QTest::addColumn<Headers>("headers");
    QTest::addColumn<QByteArray>("canonicalRequest");
    QTest::addColumn<QByteArray>("signature");

    const QByteArray host = "examplebucket.s3.amazonaws.com";
    // Headers are given out of order and in mixed case: signing sorts and lower-cases them.
    QTest::newRow("GET Bucket (List Objects)")
        << QByteArray("/") << QueryItems{{"prefix", "J"}, {"max-keys", "2"}}
        << Headers{{"x-amz-date", "20130524T000000Z"},
                   {"Host", host},
                   {"x-amz-content-sha256", emptyHash}}
        << QByteArray("GET\n/\nmax-keys=2&prefix=J\n"
                      "host:examplebucket.s3.amazonaws.com\n"
                      "x-amz-content-sha256:" +
                      emptyHash +
                      "\n"
                      "x-amz-date:20130524T000000Z\n\n"
                      "host;x-amz-content-sha256;x-amz-date\n" +
                      emptyHash)
        << QByteArray("34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7");
    QTest::newRow("GET Object")
        << QByteArray("/test.txt") << QueryItems{}
        << Headers{{"x-amz-content-sha256", emptyHash},
                   {"host", host},
                   {"x-amz-date", "20130524T000000Z"},
                   {"Range", "bytes=0-9"}}
        << QByteArray("GET\n/test.txt\n\n"
                      "host:examplebucket.s3.amazonaws.com\n"
                      "range:bytes=0-9\n"
                      "x-amz-content-sha256:" +
                      emptyHash +
                      "\n"
                      "x-amz-date:20130524T000000Z\n\n"
                      "host;range;x-amz-content-sha256;x-amz-date\n" +
                      emptyHash)
        << QByteArray("f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
}

void TestSigV4::publishedExamples() {
    QFETCH(QByteArray, uri);
    QFETCH(QueryItems, query);
    QFETCH(Headers, headers);
    QFETCH(QByteArray, canonicalRequest);
    QFETCH(QByteArray, signature);

    QCOMPARE(sigv4::emptyPayloadHash(), emptyHash);
    const sigv4::Signed s = sigv4::sign({
        .method = "GET",
        .canonicalURI = uri,
        .query = query,
        .headers = headers,
        .payloadHash = emptyHash,
        .time = utc(2013, 5, 24, 0, 0, 0),
        .region = "us-east-1",
        .service = "s3",
        .accessKey = "AKIAIOSFODNN7EXAMPLE",
        .secret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
    });
    QCOMPARE(s.canonicalRequest, canonicalRequest);
    QCOMPARE(s.amzDate, QByteArray("20130524T000000Z"));
    QCOMPARE(s.scope, QByteArray("20130524/us-east-1/s3/aws4_request"));
    QCOMPARE(s.stringToSign, "AWS4-HMAC-SHA256\n20130524T000000Z\n"
                             "20130524/us-east-1/s3/aws4_request\n" +
                                 sigv4::hex(sigv4::sha256(canonicalRequest)));
    QCOMPARE(s.signature, signature);
    const QByteArray signedHeaders =
        canonicalRequest.split('\n').at(canonicalRequest.count('\n') - 1);
    QCOMPARE(s.signedHeaders, signedHeaders);
    QCOMPARE(s.authorization, "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/"
                              "us-east-1/s3/aws4_request, SignedHeaders=" +
                                  signedHeaders + ", Signature=" + signature);
}

// Items are given in the listing client's insertion order (list-type, max-keys, delimiter,
// prefix, continuation-token); the canonical form sorts them and encodes every byte but the
// unreserved ones.
void TestSigV4::canonicalQuery_data() {
    QTest::addColumn<QueryItems>("items");
    QTest::addColumn<QByteArray>("expected");

    const QueryItems base{{"list-type", "2"}, {"max-keys", "1000"}};
    QTest::newRow("no items") << QueryItems{} << QByteArray("");
    QTest::newRow("bucket root") << base << QByteArray("list-type=2&max-keys=1000");
    QTest::newRow("folder with delimiter")
        << base + QueryItems{{"delimiter", "/"}, {"prefix", "photos/2024/"}}
        << QByteArray("delimiter=%2F&list-type=2&max-keys=1000&prefix=photos%2F2024%2F");
    QTest::newRow("empty delimiter is an item")
        << base + QueryItems{{"delimiter", ""}}
        << QByteArray("delimiter=&list-type=2&max-keys=1000");
    QTest::newRow("token comes first")
        << base + QueryItems{{"delimiter", "/"}, {"prefix", "a/"}, {"continuation-token", "t"}}
        << QByteArray("continuation-token=t&delimiter=%2F&list-type=2&max-keys=1000&prefix=a%2F");
    QTest::newRow("token with / = +")
        << base + QueryItems{{"continuation-token", "1/AbC+dE=="}}
        << QByteArray("continuation-token=1%2FAbC%2BdE%3D%3D&list-type=2&max-keys=1000");
    QTest::newRow("empty token") << QueryItems{{"continuation-token", ""}}
                                 << QByteArray("continuation-token=");
    QTest::newRow("space and plus")
        << QueryItems{{"prefix", "my docs/a+b"}} << QByteArray("prefix=my%20docs%2Fa%2Bb");
    QTest::newRow("equals, ampersand, percent")
        << QueryItems{{"prefix", "k=v&w=100%"}} << QByteArray("prefix=k%3Dv%26w%3D100%25");
    QTest::newRow("unreserved kept")
        << QueryItems{{"prefix", "AZaz09-._~"}} << QByteArray("prefix=AZaz09-._~");
    QTest::newRow("reserved encoded")
        << QueryItems{{"prefix", "?#[]@!$'()*,;:"}}
        << QByteArray("prefix=%3F%23%5B%5D%40%21%24%27%28%29%2A%2C%3B%3A");
    QTest::newRow("UTF-8 bytes, upper-case hex")
        << QueryItems{{"prefix", QString::fromUtf8("été/日本/😀")}}
        << QByteArray("prefix=%C3%A9t%C3%A9%2F%E6%97%A5%E6%9C%AC%2F%F0%9F%98%80");
    QTest::newRow("control characters")
        << QueryItems{{"prefix", "a\tb\nc"}} << QByteArray("prefix=a%09b%0Ac");
    QTest::newRow("equal keys sorted by value")
        << QueryItems{{"b", "2"}, {"a", "z"}, {"b", "1"}} << QByteArray("a=z&b=1&b=2");
    QTest::newRow("an empty value before a longer one")
        << QueryItems{{"a", "2"}, {"a", ""}} << QByteArray("a=&a=2");
    QTest::newRow("sorted by the encoded name")
        << QueryItems{{"0", ""}, {":", ""}} << QByteArray("%3A=&0=");
    QTest::newRow("sorted by the encoded value")
        << QueryItems{{"k", "0"}, {"k", ":"}} << QByteArray("k=%3A&k=0");
    QTest::newRow("UTF-8 bytes, not UTF-16 units")
        << QueryItems{{QString::fromUtf8("😀"), ""}, {QString::fromUtf8("｡"), ""}}
        << QByteArray("%EF%BD%A1=&%F0%9F%98%80=");
}

void TestSigV4::canonicalQuery() {
    QFETCH(QueryItems, items);
    QFETCH(QByteArray, expected);
    QCOMPARE(sigv4::canonicalQuery(items), expected);

    // sign() uses the same form, and so does the signed canonical request's third line.
    const sigv4::Signed s = signGet(items, {{"host", "h"}});
    QCOMPARE(s.canonicalQuery, expected);
    QCOMPARE(s.canonicalRequest.split('\n').at(2), expected);
}

void TestSigV4::canonicalRequestHasSixParts() {
    const sigv4::Signed s = sigv4::sign({.method = "GET",
                                         .canonicalURI = "/my-bucket",
                                         .query = {{"list-type", "2"}, {"max-keys", "1000"}},
                                         .headers = {{"host", "acc.r2.cloudflarestorage.com"},
                                                     {"x-amz-content-sha256", emptyHash},
                                                     {"x-amz-date", "20250131T235959Z"}},
                                         .payloadHash = emptyHash,
                                         .time = utc(2025, 1, 31, 23, 59, 59),
                                         .region = "auto",
                                         .service = "s3",
                                         .accessKey = "k",
                                         .secret = "s"});
    // method, URI, query, three header lines, the empty line, signed headers, payload hash:
    // the headers part ends in its own line feed, so an empty line follows it.
    const QList<QByteArray> lines = s.canonicalRequest.split('\n');
    const QList<QByteArray> expected{"GET",
                                     "/my-bucket",
                                     "list-type=2&max-keys=1000",
                                     "host:acc.r2.cloudflarestorage.com",
                                     "x-amz-content-sha256:" + emptyHash,
                                     "x-amz-date:20250131T235959Z",
                                     "",
                                     "host;x-amz-content-sha256;x-amz-date",
                                     emptyHash};
    QCOMPARE(lines, expected);
    QVERIFY(!s.canonicalRequest.endsWith('\n'));
    QCOMPARE(s.scope, QByteArray("20250131/auto/s3/aws4_request"));
}

// Names are lower-cased and sorted; a value is trimmed and each run of spaces in it becomes one
// space; a name given more than once (in any case) is one line with the values joined by ",".
void TestSigV4::canonicalHeaders_data() {
    QTest::addColumn<Headers>("headers");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QByteArray>("signedHeaders");

    QTest::newRow("a value of one space")
        << Headers{{"host", "h"}, {"X-A", " "}} << QList<QByteArray>{"host:h", "x-a:"}
        << QByteArray("host;x-a");
    QTest::newRow("a run of spaces inside")
        << Headers{{"host", "h"}, {"x-a", "b  c"}} << QList<QByteArray>{"host:h", "x-a:b c"}
        << QByteArray("host;x-a");
    QTest::newRow("trimmed, runs collapsed")
        << Headers{{"x-a", "  b   c d  "}, {"host", " h"}}
        << QList<QByteArray>{"host:h", "x-a:b c d"} << QByteArray("host;x-a");
    QTest::newRow("a name given twice")
        << Headers{{"X-A", "1"}, {"host", "h"}, {"x-a", " 2  3 "}}
        << QList<QByteArray>{"host:h", "x-a:1,2 3"} << QByteArray("host;x-a");
    QTest::newRow("a name given three times, one value empty")
        << Headers{{"x-b", "z"}, {"x-a", "1"}, {"X-a", ""}, {"X-A", "3"}}
        << QList<QByteArray>{"x-a:1,,3", "x-b:z"} << QByteArray("x-a;x-b");
}

void TestSigV4::canonicalHeaders() {
    QFETCH(Headers, headers);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QByteArray, signedHeaders);

    const sigv4::Signed s = signGet({}, headers);
    QList<QByteArray> expected{"GET", "/b", ""};
    expected += lines;
    expected += QList<QByteArray>{"", signedHeaders, emptyHash};
    QCOMPARE(s.canonicalRequest.split('\n'), expected);
    QCOMPARE(s.signedHeaders, signedHeaders);
    QVERIFY(s.authorization.contains(", SignedHeaders=" + signedHeaders + ", "));
}

// amzDate and the scope's date come from the same instant, taken in UTC.
void TestSigV4::oneInstantAcrossMidnight_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QByteArray>("amzDate");

    QTest::newRow("last millisecond of the day")
        << utc(2025, 1, 31, 23, 59, 59, 999) << QByteArray("20250131T235959Z");
    QTest::newRow("first instant of the next day")
        << utc(2025, 2, 1, 0, 0, 0) << QByteArray("20250201T000000Z");
    QTest::newRow("east of UTC, already the next day there")
        << QDateTime(QDate(2025, 2, 1), QTime(1, 59, 59, 999), Qt::OffsetFromUTC, 2 * 3600)
        << QByteArray("20250131T235959Z");
    QTest::newRow("west of UTC, still the previous day there")
        << QDateTime(QDate(2024, 12, 31), QTime(19, 0, 0), Qt::OffsetFromUTC, -5 * 3600)
        << QByteArray("20250101T000000Z");
    QTest::newRow("leap day") << utc(2024, 2, 29, 12, 0, 1) << QByteArray("20240229T120001Z");
}

void TestSigV4::oneInstantAcrossMidnight() {
    QFETCH(QDateTime, time);
    QFETCH(QByteArray, amzDate);

    QCOMPARE(sigv4::amzDate(time), amzDate);
    const sigv4::Signed s = sigv4::sign({.method = "GET",
                                         .canonicalURI = "/b",
                                         .query = {},
                                         .headers = {{"host", "h"}, {"x-amz-date", amzDate}},
                                         .payloadHash = emptyHash,
                                         .time = time,
                                         .region = "auto",
                                         .service = "s3",
                                         .accessKey = "k",
                                         .secret = "s"});
    QCOMPARE(s.amzDate, amzDate);
    QCOMPARE(s.scope, amzDate.left(8) + "/auto/s3/aws4_request");
    QVERIFY(s.stringToSign.startsWith("AWS4-HMAC-SHA256\n" + amzDate + '\n' + s.scope + '\n'));

    // The signing key is derived from that same date stamp.
    QByteArray key = sigv4::hmac("AWS4s", amzDate.left(8));
    for (const QByteArray step : {"auto", "s3", "aws4_request"})
        key = sigv4::hmac(key, step);
    QCOMPARE(s.signature, sigv4::hex(sigv4::hmac(key, s.stringToSign)));
}

void TestSigV4::amzDateIgnoresLocale() {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QByteArray date = sigv4::amzDate(utc(2025, 3, 4, 5, 6, 7));
    QLocale::setDefault(previous);
    QCOMPARE(date, QByteArray("20250304T050607Z"));
}

QTEST_GUILESS_MAIN(TestSigV4)
#include "tst_sigv4.moc"
