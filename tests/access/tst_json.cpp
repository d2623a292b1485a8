/*
 * Decides which JSON bodies json::decodeBytes turns into a struct and which it refuses. Sample
 * mixes required, optional and lenient members and nests Inner in a list, so a single decode call
 * passes through each kind of lookup. The table-driven tests compare whether a value came back at
 * all; the whole-number table also compares the decoded count. json::allFinite is tested apart, on
 * values built in memory, because JSON text cannot express NaN or infinity.
 */
#include "access/Json.h"

#include <QtTest>

namespace {

struct Inner {
    QString name;
    static Inner decode(const json::Object& o) { return {o.req<QString>("name")}; }
};

// decode fills this aggregate by position, so a field added or moved here needs the same change in
// the braces below. An optional member may be missing or null, but a value of another kind fails
// the whole Sample; loose instead becomes absent.
struct Sample {
    QString id;
    qint64 count;
    std::optional<bool> flag;
    std::optional<double> ratio;
    std::optional<std::vector<Inner>> items;
    std::optional<QString> loose;

    static Sample decode(const json::Object& o) {
        return {o.req<QString>("id"),
                o.req<qint64>("count"),
                o.opt<bool>("flag"),
                o.opt<double>("ratio"),
                o.opt<std::vector<Inner>>("items"),
                o.lenient<QString>("loose")};
    }
};

} // namespace

class TestJson : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesOrRefuses_data();
    void decodesOrRefuses();
    void wholeNumbers_data();
    void wholeNumbers();
    void lenientMemberNeverFails();
    void finiteCheck();
};

void TestJson::decodesOrRefuses_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decodes");

    QTest::newRow("required only") << QByteArray(R"({"id":"a","count":1})") << true;
    QTest::newRow("optionals null")
        << QByteArray(R"({"id":"a","count":1,"flag":null,"ratio":null,"items":null})") << true;
    QTest::newRow("unknown members ignored")
        << QByteArray(R"({"id":"a","count":1,"x":{"y":[1]}})") << true;
    QTest::newRow("required missing") << QByteArray(R"({"count":1})") << false;
    QTest::newRow("required null") << QByteArray(R"({"id":null,"count":1})") << false;
    QTest::newRow("text where number") << QByteArray(R"({"id":"a","count":"1"})") << false;
    QTest::newRow("number where text") << QByteArray(R"({"id":1,"count":1})") << false;
    QTest::newRow("optional wrong kind")
        << QByteArray(R"({"id":"a","count":1,"flag":"true"})") << false;
    // The number stands where flag wants a bool: 1 is not taken as true.
    QTest::newRow("bool as number") << QByteArray(R"({"id":"a","count":1,"flag":1})") << false;
    QTest::newRow("object where list") << QByteArray(R"({"id":"a","count":1,"items":{}})") << false;
    // The first element decodes and the second lacks name. No shortened list is returned; the
    // failure reaches the Sample around it.
    QTest::newRow("one bad element fails the list")
        << QByteArray(R"({"id":"a","count":1,"items":[{"name":"x"},{}]})") << false;
    QTest::newRow("null element fails the list")
        << QByteArray(R"({"id":"a","count":1,"items":[null]})") << false;
    QTest::newRow("empty list") << QByteArray(R"({"id":"a","count":1,"items":[]})") << true;
    QTest::newRow("top level is a list") << QByteArray(R"([{"id":"a","count":1}])") << false;
    QTest::newRow("trailing garbage") << QByteArray(R"({"id":"a","count":1} x)") << false;
    QTest::newRow("not json") << QByteArray("<html>") << false;
    QTest::newRow("empty body") << QByteArray() << false;
}

void TestJson::decodesOrRefuses() {
    QFETCH(QByteArray, body);
    QFETCH(bool, decodes);
    QCOMPARE(json::decodeBytes<Sample>(body).has_value(), decodes);
}

void TestJson::wholeNumbers_data() {
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<qint64>("value");

    QTest::newRow("1") << QByteArray("1") << true << qint64(1);
    QTest::newRow("1.0") << QByteArray("1.0") << true << qint64(1);
    QTest::newRow("-7") << QByteArray("-7") << true << qint64(-7);
    QTest::newRow("1.5") << QByteArray("1.5") << false << qint64(0);
    // Up to 2^53 a double holds every whole number exactly, so this must arrive unchanged. 2^63 in
    // the next row is one more than the largest qint64 and must be refused, not wrapped or
    // clamped.
    QTest::newRow("2^53") << QByteArray("9007199254740992") << true << qint64(9007199254740992LL);
    QTest::newRow("2^63") << QByteArray("9223372036854775808") << false << qint64(0);
    QTest::newRow("1e300") << QByteArray("1e300") << false << qint64(0);
}

void TestJson::wholeNumbers() {
    QFETCH(QByteArray, number);
    QFETCH(bool, decodes);
    QFETCH(qint64, value);
    const auto sample = json::decodeBytes<Sample>(R"({"id":"a","count":)" + number + "}");
    QCOMPARE(sample.has_value(), decodes);
    // A refused body leaves sample empty, so it is dereferenced only when a value is expected.
    // QCOMPARE above has already returned if the two disagree.
    if (decodes)
        QCOMPARE(sample->count, value);
}

void TestJson::lenientMemberNeverFails() {
    for (const QByteArray loose : {"1", "true", "{}", "[]", "null"}) {
        const auto sample =
            json::decodeBytes<Sample>(R"({"id":"a","count":1,"loose":)" + loose + "}");
        QVERIFY2(sample.has_value(), loose.constData());
        QVERIFY(!sample->loose.has_value());
    }
    const auto text = json::decodeBytes<Sample>(R"({"id":"a","count":1,"loose":"on"})");
    QVERIFY(text.has_value());
    QCOMPARE(text->loose, QStringLiteral("on"));
}

void TestJson::finiteCheck() {
    QJsonObject ok{{"a", 1.5}, {"b", QJsonArray{1, 2}}};
    QVERIFY(json::allFinite(ok));
    // NaN sits in an array inside a nested object, so the check has to descend through both kinds
    // of container.
    QJsonObject nested{{"a", QJsonObject{{"b", QJsonArray{std::nan("")}}}}};
    QVERIFY(!json::allFinite(nested));
    QVERIFY(!json::allFinite(QJsonValue(std::numeric_limits<double>::infinity())));
}

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
