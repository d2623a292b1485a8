#include "access/S3Xml.h"
#include "access/Sizes.h"

#include <QtTest>

#include <limits>

Q_DECLARE_METATYPE(S3Page)
Q_DECLARE_METATYPE(std::optional<QDateTime>)

// Readable failure output for page comparisons.
char* toString(const S3Page& page) {
    QStringList parts;
    for (const S3Object& o : page.objects)
        parts << QStringLiteral("obj(%1, %2, %3)")
                     .arg(o.key)
                     .arg(o.size)
                     .arg(o.modified ? o.modified->toString(Qt::ISODateWithMs) : "-");
    for (const QString& p : page.prefixes)
        parts << QStringLiteral("prefix(%1)").arg(p);
    parts << QStringLiteral("truncated=%1").arg(page.truncated)
          << QStringLiteral("next=%1").arg(page.next.value_or("-"));
    return qstrdup(parts.join(", ").toUtf8().constData());
}

namespace {

QDateTime at(int y, int mo, int d, int h, int mi, int s, int ms) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

S3Object obj(const QString& key, qint64 size = 0, std::optional<QDateTime> modified = {}) {
    return S3Object{key, size, modified};
}

S3Page page(std::vector<S3Object> objects, QStringList prefixes = {}, bool truncated = false,
            std::optional<QString> next = {}) {
    return S3Page{std::move(objects), std::move(prefixes), truncated, std::move(next)};
}

QByteArray listing(const QByteArray& inner) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>)"
           R"(<ListBucketResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/">)" +
           inner + "</ListBucketResult>";
}

} // namespace

class TestS3Xml : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reads_data();
    void reads();
    void dates_data();
    void dates();
    void sizes_data();
    void sizes();
    void oddCharacters_data();
    void oddCharacters();
    void repairKeepsWhatIsNoListing_data();
    void repairKeepsWhatIsNoListing();
    void textInPieces();
};

void TestS3Xml::reads_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<S3Page>("expected");
    QTest::addColumn<bool>("hasError");
    QTest::addColumn<QString>("error");

    QTest::newRow("full listing")
        << listing("<Name>photos</Name><Prefix>2024/</Prefix><KeyCount>3</KeyCount>"
                   "<MaxKeys>1000</MaxKeys><Delimiter>/</Delimiter>"
                   "<ContinuationToken>old</ContinuationToken>"
                   "<IsTruncated>true</IsTruncated>"
                   "<NextContinuationToken>1/AbC+dE==</NextContinuationToken>"
                   "<Contents><Key>2024/a.jpg</Key><LastModified>2024-05-06T07:08:09.123Z"
                   "</LastModified><ETag>&quot;abc&quot;</ETag><Size>12345</Size>"
                   "<StorageClass>STANDARD</StorageClass>"
                   "<Owner><ID>o</ID><DisplayName>d</DisplayName></Owner></Contents>"
                   "<CommonPrefixes><Prefix>2024/raw/</Prefix></CommonPrefixes>"
                   "<Contents><Key>2024/b.jpg</Key><Size>7</Size>"
                   "<LastModified>2024-05-06T10:00:00.5+02:00</LastModified></Contents>")
        << page({obj("2024/a.jpg", 12345, at(2024, 5, 6, 7, 8, 9, 123)),
                 obj("2024/b.jpg", 7, at(2024, 5, 6, 8, 0, 0, 500))},
                {"2024/raw/"}, true, "1/AbC+dE==")
        << false << QString();
    QTest::newRow("fields do not leak into the next entry")
        << listing("<Contents><Key>a</Key><Size>5</Size>"
                   "<LastModified>2024-01-01T00:00:00.000Z</LastModified></Contents>"
                   "<Contents><Key>b</Key></Contents><Contents></Contents>")
        << page({obj("a", 5, at(2024, 1, 1, 0, 0, 0, 0)), obj("b"), obj("")}) << false << QString();
    QTest::newRow("date without fraction, bad sizes")
        << listing("<Contents><Key>a</Key><Size>NaN</Size>"
                   "<LastModified>2024-05-06T07:08:09Z</LastModified></Contents>"
                   "<Contents><Key>b</Key><Size>inf</Size></Contents>"
                   "<Contents><Key>c</Key><Size> 12</Size></Contents>"
                   "<Contents><Key>d</Key><Size></Size></Contents>")
        << page({obj("a"), obj("b"), obj("c"), obj("d")}) << false << QString();
    QTest::newRow("only prefixes inside CommonPrefixes are folders")
        << listing("<Prefix>top/</Prefix><CommonPrefixes><Prefix>top/x/</Prefix>"
                   "<Prefix>top/y/</Prefix></CommonPrefixes><CommonPrefixes>"
                   "<Other><Prefix>deep/</Prefix></Other></CommonPrefixes>")
        << page({}, {"top/x/", "top/y/"}) << false << QString();
    QTest::newRow("keys outside Contents are ignored")
        << listing("<Key>stray</Key><Contents><Owner><Key>owner</Key></Owner><Key>a</Key>"
                   "<Size>1</Size></Contents><Key>after</Key>")
        << page({obj("a", 1)}) << false << QString();
    QTest::newRow("not truncated still keeps the token")
        << listing("<IsTruncated>false</IsTruncated><NextContinuationToken>t"
                   "</NextContinuationToken>")
        << page({}, {}, false, "t") << false << QString();
    QTest::newRow("True is not true")
        << listing("<IsTruncated>True</IsTruncated>") << page({}) << false << QString();
    QTest::newRow("1 is not true")
        << listing("<IsTruncated>1</IsTruncated>") << page({}) << false << QString();
    QTest::newRow("padded true is not true")
        << listing("<IsTruncated> true </IsTruncated>") << page({}) << false << QString();
    QTest::newRow("error document")
        << QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?><Error><Code>AccessDenied</Code>)"
                      "<Message>Access Denied</Message><RequestId>r</RequestId></Error>")
        << page({}) << true << "Access Denied";
    QTest::newRow("Message not directly in Error")
        << QByteArray("<Error><Details><Message>inner</Message></Details></Error>") << page({})
        << false << QString();
    QTest::newRow("Message outside Error")
        << QByteArray("<Message>top</Message>") << page({}) << false << QString();
    QTest::newRow("empty Message")
        << QByteArray("<Error><Message></Message></Error>") << page({}) << true << "";
    QTest::newRow("cut short keeps what was read")
        << QByteArray("<ListBucketResult><Contents><Key>a</Key><Size>1</Size></Contents>"
                      "<Contents><Key>b</Ke")
        << page({obj("a", 1)}) << false << QString();
    QTest::newRow("cut short after the message")
        << QByteArray("<Error><Code>InternalError</Code><Message>Try again</Message><Req")
        << page({}) << true << "Try again";
    QTest::newRow("mismatched tag stops the parse")
        << listing("<Contents><Key>a</Key></Contents><Contents><Key>b</Size></Contents>"
                   "<Contents><Key>c</Key></Contents>")
        << page({obj("a")}) << false << QString();
    QTest::newRow("prefixed names are not the plain names")
        << QByteArray(R"(<s3:ListBucketResult xmlns:s3="http://s3.amazonaws.com/doc/2006-03-01/">)"
                      "<s3:Contents><s3:Key>a</s3:Key></s3:Contents>"
                      "<s3:IsTruncated>true</s3:IsTruncated></s3:ListBucketResult>")
        << page({}) << false << QString();
    QTest::newRow("plain names inside a prefixed root")
        << QByteArray(
               R"(<s3:Result xmlns:s3="urn:x"><Contents><Key>a</Key></Contents></s3:Result>)")
        << page({obj("a")}) << false << QString();
    QTest::newRow("HTML") << QByteArray("<html><body><h1>502 Bad Gateway</h1></body></html>")
                          << page({}) << false << QString();
    QTest::newRow("plain text") << QByteArray("Internal Server Error") << page({}) << false
                                << QString();
    QTest::newRow("empty body") << QByteArray() << page({}) << false << QString();
}

void TestS3Xml::reads() {
    QFETCH(QByteArray, body);
    QFETCH(S3Page, expected);
    QFETCH(bool, hasError);
    QFETCH(QString, error);

    S3XML reader;
    reader.parse(body);
    QCOMPARE(reader.page(), expected);
    QCOMPARE(reader.errorMessage().has_value(), hasError);
    if (hasError)
        QCOMPARE(*reader.errorMessage(), error);
}

void TestS3Xml::dates_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QDateTime>>("expected");

    const std::optional<QDateTime> none;
    QTest::newRow("milliseconds") << "2024-05-06T07:08:09.123Z"
                                  << std::optional(at(2024, 5, 6, 7, 8, 9, 123));
    QTest::newRow("one digit") << "2024-05-06T07:08:09.1Z"
                               << std::optional(at(2024, 5, 6, 7, 8, 9, 100));
    QTest::newRow("microseconds") << "2024-05-06T07:08:09.123456Z"
                                  << std::optional(at(2024, 5, 6, 7, 8, 9, 123));
    QTest::newRow("east offset") << "2024-05-06T09:08:09.000+02:00"
                                 << std::optional(at(2024, 5, 6, 7, 8, 9, 0));
    QTest::newRow("west offset into the next year")
        << "2024-12-31T23:30:00.000-01:00" << std::optional(at(2025, 1, 1, 0, 30, 0, 0));
    QTest::newRow("leap day") << "2024-02-29T00:00:00.000Z"
                              << std::optional(at(2024, 2, 29, 0, 0, 0, 0));
    QTest::newRow("no fraction") << "2024-05-06T07:08:09Z" << none;
    QTest::newRow("empty fraction") << "2024-05-06T07:08:09.Z" << none;
    QTest::newRow("no zone") << "2024-05-06T07:08:09.123" << none;
    QTest::newRow("space for T") << "2024-05-06 07:08:09.123Z" << none;
    QTest::newRow("offset without colon") << "2024-05-06T07:08:09.123+0200" << none;
    QTest::newRow("offset hours only") << "2024-05-06T07:08:09.123+02" << none;
    QTest::newRow("offset out of range") << "2024-05-06T07:08:09.123+24:00" << none;
    QTest::newRow("not a leap year") << "2023-02-29T00:00:00.000Z" << none;
    QTest::newRow("hour 24") << "2024-05-06T24:00:00.000Z" << none;
    QTest::newRow("second 60") << "2024-05-06T07:08:60.000Z" << none;
    QTest::newRow("month 13") << "2024-13-06T07:08:09.000Z" << none;
    QTest::newRow("short fields") << "2024-5-6T07:08:09.000Z" << none;
    QTest::newRow("leading space") << " 2024-05-06T07:08:09.123Z" << none;
    QTest::newRow("trailing text") << "2024-05-06T07:08:09.123Zx" << none;
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("٢٠٢٤-05-06T07:08:09.123Z") << none;
    QTest::newRow("HTTP date") << "Mon, 06 May 2024 07:08:09 GMT" << none;
    QTest::newRow("empty") << "" << none;
}

void TestS3Xml::dates() {
    QFETCH(QString, text);
    QFETCH(std::optional<QDateTime>, expected);

    const std::optional<QDateTime> date = S3XML::parseDate(text);
    QCOMPARE(date.has_value(), expected.has_value());
    if (expected) {
        QCOMPARE(*date, *expected);
        QCOMPARE(date->timeSpec(), Qt::UTC);
    }
}

void TestS3Xml::sizes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");

    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    QTest::newRow("whole") << "12345" << qint64(12345);
    QTest::newRow("zero") << "0" << qint64(0);
    QTest::newRow("leading zeros") << "007" << qint64(7);
    QTest::newRow("the largest") << "9223372036854775807" << largest;
    QTest::newRow("beyond 64 bits counts as the largest") << "18446744073709551616" << largest;
    QTest::newRow("far beyond") << QString(400, QLatin1Char('9')) << largest;
    // A size is a whole number of bytes, never below zero.
    QTest::newRow("negative") << "-5" << qint64(0);
    QTest::newRow("negative zero") << "-0" << qint64(0);
    QTest::newRow("plus sign") << "+7" << qint64(0);
    QTest::newRow("fraction") << "1.5" << qint64(0);
    QTest::newRow("exponent") << "2e3" << qint64(0);
    QTest::newRow("huge exponent") << "1e308" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("leading space") << " 12" << qint64(0);
    QTest::newRow("trailing space") << "12 " << qint64(0);
    QTest::newRow("line feed") << "\n12" << qint64(0);
    QTest::newRow("NaN") << "NaN" << qint64(0);
    QTest::newRow("inf") << "inf" << qint64(0);
    QTest::newRow("-inf") << "-inf" << qint64(0);
    QTest::newRow("hexadecimal") << "0x10" << qint64(0);
    QTest::newRow("trailing letters") << "12abc" << qint64(0);
    QTest::newRow("grouped") << "1,000" << qint64(0);
    QTest::newRow("lone point") << "." << qint64(0);
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("١٢") << qint64(0);
}

void TestS3Xml::sizes() {
    QFETCH(QString, text);
    QFETCH(qint64, expected);

    QCOMPARE(sizes::fromText(text), expected);
    // The same text inside a listing.
    S3XML reader;
    reader.parse(listing("<Contents><Key>k</Key><Size>" + text.toUtf8() + "</Size></Contents>"));
    QCOMPARE(reader.page(), page({obj("k", expected)}));
}

// Keys that XML 1.0 or UTF-8 cannot carry: the character or byte reads as U+FFFD and the key,
// and every other key of the listing, stays.
void TestS3Xml::oddCharacters_data() {
    QTest::addColumn<QByteArray>("key");   // as the body carries it
    QTest::addColumn<QString>("expected"); // as it is read

    const QString r = QStringLiteral("\uFFFD");
    QTest::newRow("escape by hexadecimal reference") << QByteArray("a&#x1B;b") << "a" + r + "b";
    QTest::newRow("lower-case hexadecimal digits") << QByteArray("a&#x1b;") << "a" + r;
    QTest::newRow("NUL by decimal reference") << QByteArray("a&#0;b") << "a" + r + "b";
    QTest::newRow("surrogate by reference") << QByteArray("&#xD800;x") << r + "x";
    QTest::newRow("past U+10FFFF by reference") << QByteArray("&#x110000;") << r;
    QTest::newRow("a number past 64 bits") << QByteArray("&#99999999999999999999999;") << r;
    QTest::newRow("U+FFFE by reference") << QByteArray("&#xFFFE;") << r;
    QTest::newRow("raw escape byte") << QByteArray("a\x1B"
                                                   "b")
                                     << "a" + r + "b";
    QTest::newRow("raw NUL byte") << QByteArray("a\0b", 3) << "a" + r + "b";
    QTest::newRow("raw U+FFFF") << QByteArray("a\xEF\xBF\xBF") << "a" + r;
    QTest::newRow("a byte that is not UTF-8") << QByteArray("caf\xE9.txt") << "caf" + r + ".txt";
    QTest::newRow("a sequence cut short") << QByteArray("x\xE2\x82") << "x" + r + r;
    QTest::newRow("an overlong slash") << QByteArray("a\xC0\xAF") << "a" + r + r;
    QTest::newRow("a UTF-8 surrogate") << QByteArray("\xED\xA0\x80") << r + r + r;
    QTest::newRow("a stray continuation byte") << QByteArray("\x80z") << r + "z";
    // What XML allows is kept as it is.
    QTest::newRow("allowed references")
        << QByteArray("&#x41;&#66;&#x9;&#x1F600;&amp;") << QString::fromUtf8("AB\t\U0001F600&");
    QTest::newRow("UTF-8 of every length")
        << QByteArray("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80") << QString::fromUtf8("é€😀");
    QTest::newRow("tab, line feed and return") << QByteArray("a\tb\nc\rd") << "a\tb\nc\nd";
    // A reference inside a CDATA section is plain text; a control byte there is not allowed.
    QTest::newRow("CDATA keeps a reference as text")
        << QByteArray("<![CDATA[a&#x1B;b\x1B]]>&#x1B;") << "a&#x1B;b" + r + r;
}

void TestS3Xml::oddCharacters() {
    QFETCH(QByteArray, key);
    QFETCH(QString, expected);

    S3XML reader;
    reader.parse(listing("<Contents><Key>first</Key><Size>1</Size></Contents>"
                         "<!-- a note &#x1B; -->"
                         "<Contents><Key>" +
                         key +
                         "</Key><Size>2</Size></Contents>"
                         "<CommonPrefixes><Prefix>" +
                         key +
                         "/</Prefix></CommonPrefixes>"
                         "<Contents><Key>last</Key><Size>3</Size></Contents>"));
    QVERIFY(reader.isListing());
    QCOMPARE(reader.page(),
             page({obj("first", 1), obj(expected, 2), obj("last", 3)}, {expected + "/"}));
}

// The repair reads odd characters; it never makes a listing of what is none, and leaves a body
// in another encoding alone.
void TestS3Xml::repairKeepsWhatIsNoListing_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("isListing");
    QTest::addColumn<QStringList>("keys");

    const QByteArray odd = "<Contents><Key>a&#x1B;\xFF</Key></Contents>";
    QTest::newRow("cut short") << listing(odd).chopped(5) << false << QStringList{"a\uFFFD\uFFFD"};
    QTest::newRow("another root") << QByteArray("<Html>" + odd + "</Html>") << false
                                  << QStringList{"a\uFFFD\uFFFD"};
    QTest::newRow("a page of HTML")
        << QByteArray("<!DOCTYPE html><html><body>\x1B</body></html>") << false << QStringList{};
    QTest::newRow("unclosed comment")
        << QByteArray("<ListBucketResult><!-- &#x1B;</ListBucketResult>") << false << QStringList{};
    QTest::newRow("a broken reference stays broken")
        << listing("<Contents><Key>a&#x1B</Key></Contents>") << false << QStringList{};
    QTest::newRow("Latin-1 declared: read as Latin-1")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><ListBucketResult>"
                      "<Contents><Key>caf\xE9</Key></Contents></ListBucketResult>")
        << true << QStringList{QString::fromUtf8("café")};
    QTest::newRow("UTF-8 declared in single quotes")
        << QByteArray("<?xml version='1.0' encoding='utf-8'?><ListBucketResult>"
                      "<Contents><Key>caf\xE9</Key></Contents></ListBucketResult>")
        << true << QStringList{"caf\uFFFD"};
    QTest::newRow("after a byte-order mark")
        << QByteArray("\xEF\xBB\xBF<ListBucketResult><Contents><Key>\x01</Key></Contents>"
                      "</ListBucketResult>")
        << true << QStringList{"\uFFFD"};
    QString wide = QStringLiteral("<ListBucketResult><Contents><Key>k</Key></Contents>"
                                  "</ListBucketResult>");
    QTest::newRow("UTF-16 with its mark")
        << QByteArray("\xFF\xFE") +
               QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2)
        << true << QStringList{"k"};
}

void TestS3Xml::repairKeepsWhatIsNoListing() {
    QFETCH(QByteArray, body);
    QFETCH(bool, isListing);
    QFETCH(QStringList, keys);

    S3XML reader;
    reader.parse(body);
    QCOMPARE(reader.isListing(), isListing);
    QStringList read;
    for (const S3Object& o : reader.page().objects)
        read << o.key;
    QCOMPARE(read, keys);
}

// One value may come in several pieces (entities, CDATA, comments); they join in order, and
// white space inside a key is kept.
void TestS3Xml::textInPieces() {
    S3XML reader;
    reader.parse(listing("<Contents><Key> a&amp;b<![CDATA[<c>]]>d<!-- note -->e </Key>"
                         "<Size>1<!-- -->2</Size></Contents>"));
    QCOMPARE(reader.page(), page({obj(" a&b<c>de ", 12)}));

    // The events can also be fed by hand, in as many pieces as the parser likes.
    S3XML byHand;
    byHand.startElement("ListBucketResult");
    byHand.startElement("Contents");
    byHand.startElement("Key");
    byHand.characters(u"fol");
    byHand.characters(u"der/x");
    byHand.endElement("Key");
    byHand.endElement("Contents");
    byHand.endElement("ListBucketResult");
    QCOMPARE(byHand.page(), page({obj("folder/x")}));
}

QTEST_GUILESS_MAIN(TestS3Xml)
#include "tst_s3xml.moc"
