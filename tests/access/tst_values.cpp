/*
 * Checks how plain value types behave at their edges: settings lists folded into named fields,
 * routes compared, raw integers turned into stat ranges, and a loadable nothing has filled yet.
 * Three of the tests run from tables: Qt Test calls the method with the _data suffix first, then
 * the method of the same name once per row. QFETCH finds columns by name and type, so a renamed or
 * retyped column must change in both. The tests share no state and can run in any order.
 */
#include "access/Values.h"

#include <QtTest>

#include <limits>

namespace {

// Builds one entry of a settings list. std::nullopt stands for a setting without a value and stays
// distinct from an empty text, a difference the rows below depend on.
ZoneSetting setting(const char* id, std::optional<QString> value) {
    return {QString::fromLatin1(id), std::move(value)};
}

} // namespace

// Qt Test finds the tests through the meta-object, so each must stay a private slot. As the class
// is declared in a .cpp, the .moc include at the end has to bring in its meta-object code.
class TestValues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void zoneSettingsFromSettings_data();
    void zoneSettingsFromSettings();
    void zoneSettingsTakeEachField();
    void routeEquality_data();
    void routeEquality();
    void statRangeRawValues_data();
    void statRangeRawValues();
    void statRangeCasesInOrder();
    void emptyLoadable();
};

void TestValues::zoneSettingsFromSettings_data() {
    QTest::addColumn<std::vector<ZoneSetting>>("settings");
    QTest::addColumn<QString>("ssl");
    QTest::addColumn<QString>("http3");

    // The element type is spelled out here because an empty list gives the compiler nothing to
    // deduce it from. Plain literals fit the QString columns because Qt Test stores them as
    // QString.
    QTest::newRow("empty list") << std::vector<ZoneSetting>{} << ""
                                << "";
    QTest::newRow("one ssl setting") << std::vector{setting("ssl", "full")} << "full"
                                     << "";
    // The order of the list does not matter across ids, and an id that belongs to no field is
    // passed over.
    QTest::newRow("among others") << std::vector{setting("http3", "on"),
                                                 setting("min_tls_version", "1.2"),
                                                 setting("ssl", "strict")}
                                  << "strict"
                                  << "on";
    // The first entry with a matching id decides, even without a value: a lookup that skipped on
    // to the next ssl entry would give "full" here.
    QTest::newRow("first without value wins over a later one")
        << std::vector{setting("ssl", std::nullopt), setting("ssl", "full")} << ""
        << "";
    QTest::newRow("first with value wins over a later one")
        << std::vector{setting("ssl", "flexible"), setting("ssl", "full"), setting("http3", "off"),
                       setting("http3", "on")}
        << "flexible"
        << "off";
    // An empty text counts as found, so the search must not go on to "full".
    QTest::newRow("empty text kept")
        << std::vector{setting("ssl", ""), setting("ssl", "full")} << ""
        << "";
    QTest::newRow("upper-case id fills nothing")
        << std::vector{setting("SSL", "full"), setting("HTTP3", "on")} << ""
        << "";
    // Ids are compared exactly, with neither trimming nor case folding.
    QTest::newRow("padded id fills nothing") << std::vector{setting("ssl ", "full")} << ""
                                             << "";
}

void TestValues::zoneSettingsFromSettings() {
    QFETCH(std::vector<ZoneSetting>, settings);
    QFETCH(QString, ssl);
    QFETCH(QString, http3);
    const ZoneSettings zs = ZoneSettings::fromSettings(settings);
    QCOMPARE(zs.ssl, ssl);
    QCOMPARE(zs.http3, http3);
    // No row holds a setting for these three fields, so they stay empty whatever fills the other
    // two.
    QCOMPARE(zs.tls13, QString(""));
    QCOMPARE(zs.alwaysHTTPS, QString(""));
    QCOMPARE(zs.devMode, QString(""));
}

void TestValues::zoneSettingsTakeEachField() {
    // Each field comes from its own setting id, and near-misses ("tls13", "SSL") fill nothing.
    const ZoneSettings zs = ZoneSettings::fromSettings({
        setting("tls13", "wrong"),
        setting("SSL", "wrong"),
        setting("development_mode", "off"),
        setting("always_use_https", "on"),
        setting("http3", "on"),
        setting("tls_1_3", "zrt"),
        setting("ssl", "full"),
        setting("tls_1_3", "later"),
    });
    QCOMPARE(zs.ssl, QStringLiteral("full"));
    // tls_1_3 is listed twice and its first value wins; the "tls13" entry ahead of both must not
    // count.
    QCOMPARE(zs.tls13, QStringLiteral("zrt"));
    QCOMPARE(zs.http3, QStringLiteral("on"));
    QCOMPARE(zs.alwaysHTTPS, QStringLiteral("on"));
    QCOMPARE(zs.devMode, QStringLiteral("off"));

    const ZoneSettings none = ZoneSettings::fromSettings({setting("tls13", "on")});
    for (const QString& field : {none.ssl, none.tls13, none.http3, none.alwaysHTTPS, none.devMode})
        QCOMPARE(field, QString(""));
}

void TestValues::routeEquality_data() {
    QTest::addColumn<Route>("a");
    QTest::addColumn<Route>("b");
    QTest::addColumn<bool>("equal");

    using namespace route;
    QTest::newRow("domains, domains") << Route{Domains{}} << Route{Domains{}} << true;
    QTest::newRow("default is domains") << Route{} << Route{Domains{}} << true;
    QTest::newRow("domains, r2") << Route{Domains{}} << Route{R2{}} << false;
    QTest::newRow("workers, settings") << Route{Workers{}} << Route{Settings{}} << false;
    QTest::newRow("overview, overview same zone")
        << Route{Overview{"z"}} << Route{Overview{"z"}} << true;
    QTest::newRow("overview, overview other zone")
        << Route{Overview{"z"}} << Route{Overview{"y"}} << false;
    QTest::newRow("zone id case") << Route{DNS{"z"}} << Route{DNS{"Z"}} << false;
    // The same zone id under two kinds of page: the kind takes part in the comparison, not just
    // the text inside.
    QTest::newRow("overview, dns same zone") << Route{Overview{"z"}} << Route{DNS{"z"}} << false;
    QTest::newRow("traffic, purge same zone") << Route{Traffic{"z"}} << Route{Purge{"z"}} << false;
    QTest::newRow("record absent, absent") << Route{route::DNSRecord{"z", std::nullopt}}
                                           << Route{route::DNSRecord{"z", std::nullopt}} << true;
    // No record id and an empty record id are different routes.
    QTest::newRow("record absent, empty") << Route{route::DNSRecord{"z", std::nullopt}}
                                          << Route{route::DNSRecord{"z", QString("")}} << false;
    QTest::newRow("record same id") << Route{route::DNSRecord{"z", QString("r")}}
                                    << Route{route::DNSRecord{"z", QString("r")}} << true;
    QTest::newRow("record other id") << Route{route::DNSRecord{"z", QString("r")}}
                                     << Route{route::DNSRecord{"z", QString("s")}} << false;
    QTest::newRow("record other zone") << Route{route::DNSRecord{"z", QString("r")}}
                                       << Route{route::DNSRecord{"y", QString("r")}} << false;
    QTest::newRow("bucket same name") << Route{Bucket{"b"}} << Route{Bucket{"b"}} << true;
    QTest::newRow("bucket other name") << Route{Bucket{"b"}} << Route{Bucket{"c"}} << false;
    QTest::newRow("bucket, overview same text")
        << Route{Bucket{"b"}} << Route{Overview{"b"}} << false;
}

// Compares both ways round, so that equality is symmetric, and checks that != is the exact
// opposite of ==.
void TestValues::routeEquality() {
    QFETCH(Route, a);
    QFETCH(Route, b);
    QFETCH(bool, equal);
    QCOMPARE(a == b, equal);
    QCOMPARE(b == a, equal);
    QCOMPARE(a != b, !equal);
}

void TestValues::statRangeRawValues_data() {
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<bool>("valid");

    QTest::newRow("-1") << qint64(-1) << false;
    QTest::newRow("0") << qint64(0) << true;
    QTest::newRow("1") << qint64(1) << true;
    QTest::newRow("2") << qint64(2) << true;
    QTest::newRow("3") << qint64(3) << false;
    // Numbers whose low 32 bits are a valid raw value.
    QTest::newRow("2^32 + 2") << qint64(4294967298) << false;
    // Cut to 32 bits, 4294967296 would become 0 and -4294967295 would become 1, both valid; the
    // range check must therefore see the whole qint64.
    QTest::newRow("2^32") << qint64(4294967296) << false;
    QTest::newRow("-2^32 + 1") << qint64(-4294967295) << false;
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << false;
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << false;
}

// A valid number must also survive the round trip through the enum. Reading *range is sound
// because QCOMPARE leaves the method on a mismatch, so a valid row gets that far only with a value
// present.
void TestValues::statRangeRawValues() {
    QFETCH(qint64, raw);
    QFETCH(bool, valid);
    const std::optional<StatRange> range = statRangeFromRaw(raw);
    QCOMPARE(range.has_value(), valid);
    if (valid)
        QCOMPARE(qint64(rawValue(*range)), raw);
}

// Ties each raw number to its case and the list to the same order, so reordering the enum or the
// list fails here.
void TestValues::statRangeCasesInOrder() {
    QCOMPARE(statRangeFromRaw(0), std::optional(StatRange::h24));
    QCOMPARE(statRangeFromRaw(1), std::optional(StatRange::d7));
    QCOMPARE(statRangeFromRaw(2), std::optional(StatRange::d30));
    QCOMPARE(allStatRanges.size(), size_t(3));
    QCOMPARE(allStatRanges[0], StatRange::h24);
    QCOMPARE(allStatRanges[1], StatRange::d7);
    QCOMPARE(allStatRanges[2], StatRange::d30);

    // Usable as hash keys, as the store's maps use them.
    QSet<StatRange> ranges(allStatRanges.begin(), allStatRanges.end());
    // Inserting a case already present leaves three entries, which needs hash and equality to
    // agree.
    ranges.insert(StatRange::d7);
    QCOMPARE(ranges.size(), 3);
    QHash<CapState, int> states{
        {CapState::read, 1}, {CapState::edit, 2}, {CapState::none, 3}, {CapState::unknown, 4}};
    // A key that was not found would give 0, the default int, rather than 3.
    QCOMPARE(states.value(CapState::none), 3);
}

// A default-constructed loadable is neither loading nor failed and holds no value, so it differs
// from one whose load has begun or gone wrong.
void TestValues::emptyLoadable() {
    const Loadable<ZoneStats> empty;
    QVERIFY(!empty.value.has_value());
    QVERIFY(!empty.loading);
    QVERIFY(!empty.error.has_value());
}

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"
