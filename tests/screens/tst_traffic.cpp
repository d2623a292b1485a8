// The traffic screen as tables: the axis labels (C locale, UTC and a fixed offset), the figures,
// the cache split, the country shares and the screen's looks by state (nothing loaded, loading,
// failed, loaded, a failed reload, no requests). The chart and the screen as shown are in
// tst_trafficscreen.

#include "LookText.h"
#include "ScreenHarness.h"

#include "screens/zone/TrafficView.h"

#include <QtTest>

using Numbers = TrafficView::Numbers;
using CacheSplit = TrafficView::CacheSplit;
using Country = TrafficView::Country;
using Look = TrafficView::Look;
// Test tables hold their cells by meta type, so the types used as columns below are declared here,
// at global scope and ahead of the first addColumn or QFETCH that names them.
Q_DECLARE_METATYPE(std::optional<ZoneStats>)
Q_DECLARE_METATYPE(std::optional<Loadable<ZoneStats>>)
Q_DECLARE_METATYPE(StatRange)
Q_DECLARE_METATYPE(Numbers)
Q_DECLARE_METATYPE(CacheSplit)
Q_DECLARE_METATYPE(Look)

namespace {

// Stands for a figure that is absent, as opposed to one that is zero.
const QString kDash = QStringLiteral("\u2014");

// n points, one per hour (or per day), the last one step before 1 May 2024, 12:00 UTC.
std::optional<ZoneStats> series(int n, StatRange range) {
    ZoneStats s;
    // Any range other than 24 hours gets daily steps.
    const qint64 step = range == StatRange::h24 ? 3600 : 86400;
    // Point i lies n - i steps before the sample time and carries i as its requests. With n = 4
    // and hourly steps the points fall at 08:00, 09:00, 10:00 and 11:00, with requests 0 to 3.
    for (int i = 0; i < n; ++i)
        s.points.push_back(
            SeriesPoint{screentest::sampleNow().addSecs(-step * (n - i)), double(i)});
    return s;
}

// Fills the totals only; points and countries stay empty, so a row that needs them adds them
// itself.
std::optional<ZoneStats> current(double requests, double cached, double bytes = 0,
                                 double uniques = 0, double errors = 0) {
    ZoneStats s;
    s.current.requests = requests;
    s.current.cached = cached;
    s.current.bytes = bytes;
    s.current.uniques = uniques;
    s.current.errors5xx = errors;
    return s;
}

} // namespace

// QCOMPARE calls this to print two looks that differ, and frees the result with delete[], so the
// caller must receive an array of its own. A field left out here could still fail the comparison,
// but the message would not show where the looks differ.
char* toString(const TrafficView::Look& look) {
    QStringList points;
    // Lists are flattened to one line of text, a point as its ISO date, an equals sign and its
    // requests.
    for (const SeriesPoint& p : look.points)
        points.append(p.date.toString(Qt::ISODate) + QLatin1Char('=') + looktext::text(p.requests));
    QStringList countries;
    for (const Country& c : look.countries)
        countries.append(looktext::Fields()
                             .add("name", c.name)
                             .add("share", c.share)
                             .add("percent", c.percent)
                             .joined());
    return looktext::Fields()
        .add("cadence", look.cadence)
        .add("error", look.error)
        .add("total", look.numbers.total)
        .add("bandwidth", look.numbers.bandwidth)
        .add("visitors", look.numbers.visitors)
        .add("errors", look.numbers.errors)
        .addText("points", points.join(QLatin1Char(' ')))
        .add("axis", look.axis)
        .add("cacheRate", look.cacheRate)
        .add("hit", look.hit)
        .add("miss", look.miss)
        .add("cached", look.cached)
        .add("uncached", look.uncached)
        .addText("countries", countries.join(QLatin1Char(' ')))
        .add("countriesNote", look.countriesNote)
        .add("dashboardPath", look.dashboardPath)
        .release();
}

// Calls the static functions of TrafficView with plain values, so no window or server is involved.
// Most slots check one piece, such as the axis or the cache split; looks() then checks the pieces
// put together for a whole state of the screen.
class TestTraffic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void axis_data();
    void axis();
    void numbers_data();
    void numbers();
    void cacheSplit_data();
    void cacheSplit();
    void shares_data();
    void shares();
    void countriesText_data();
    void countriesText();
    void looks_data();
    void looks();
};

// Four labels come from points and the fifth is the word "now". The expected points fit k * n / 4
// rounded down for k = 0 to 3: with n = 7 that is 0, 1.75, 3.5 and 5.25, so points 0, 1, 3 and 5.
void TestTraffic::axis_data() {
    QTest::addColumn<std::optional<ZoneStats>>("stats");
    QTest::addColumn<StatRange>("range");
    QTest::addColumn<QTimeZone>("zone");
    QTest::addColumn<QStringList>("labels");
    const QTimeZone utc = QTimeZone::utc();
    // Too few points still give five labels, all of them empty, so the length of the list does not
    // change.
    const QStringList empty(5, QString());
    QTest::newRow("24 hours: points 0, 6, 12, 18")
        << series(24, StatRange::h24) << StatRange::h24 << utc
        << QStringList{"12:00", "18:00", "00:00", "06:00", "now"};
    // The offset is in seconds, so 7200 moves 12:00 UTC to 14:00.
    QTest::newRow("24 hours two hours east")
        << series(24, StatRange::h24) << StatRange::h24 << QTimeZone(7200)
        << QStringList{"14:00", "20:00", "02:00", "08:00", "now"};
    QTest::newRow("7 days: points 0, 1, 3, 5")
        << series(7, StatRange::d7) << StatRange::d7 << utc
        << QStringList{"Apr 24", "Apr 25", "Apr 27", "Apr 29", "now"};
    QTest::newRow("30 days: points 0, 7, 15, 22")
        << series(30, StatRange::d30) << StatRange::d30 << utc
        << QStringList{"Apr 1", "Apr 8", "Apr 16", "Apr 23", "now"};
    // With fewer than four points some are labelled twice: 0, 0.5, 1 and 1.5 round down to 0, 0, 1
    // and 1.
    QTest::newRow("two points") << series(2, StatRange::h24) << StatRange::h24 << utc
                                << QStringList{"10:00", "10:00", "11:00", "11:00", "now"};
    // A single point is not enough for an axis; even "now" is left out.
    QTest::newRow("one point") << series(1, StatRange::h24) << StatRange::h24 << utc << empty;
    QTest::newRow("no statistics") << std::optional<ZoneStats>() << StatRange::d7 << utc << empty;
}

void TestTraffic::axis() {
    QFETCH(std::optional<ZoneStats>, stats);
    QFETCH(StatRange, range);
    QFETCH(QTimeZone, zone);
    QFETCH(QStringList, labels);
    // Locale and zone are passed in, so the labels do not depend on the machine that runs the
    // test.
    QCOMPARE(TrafficView::axis(stats, range, QLocale::c(), zone), labels);
}

void TestTraffic::numbers_data() {
    QTest::addColumn<std::optional<ZoneStats>>("stats");
    QTest::addColumn<Numbers>("numbers");
    QTest::newRow("none") << std::optional<ZoneStats>() << Numbers{kDash, kDash, kDash, kDash};
    // The error figure is a share of the requests: 30 / 2000 = 1.5%. Bytes use decimal units, so
    // 1.5e9 reads 1.5 GB.
    QTest::newRow("2,000 requests, 30 errors")
        << current(2000, 0, 1.5e9, 21400, 30) << Numbers{"2K", "1.5 GB", "21.4K", "1.5%"};
    // Loaded zeros are shown as zeros, not dashes, and the error share must not divide by zero.
    QTest::newRow("no requests") << current(0, 0) << Numbers{"0", "0 B", "0", "0.0%"};
}

void TestTraffic::numbers() {
    QFETCH(std::optional<ZoneStats>, stats);
    QFETCH(Numbers, numbers);
    const Numbers shown = TrafficView::numbers(stats);
    QCOMPARE(shown.total, numbers.total);
    QCOMPARE(shown.bandwidth, numbers.bandwidth);
    QCOMPARE(shown.visitors, numbers.visitors);
    QCOMPARE(shown.errors, numbers.errors);
}

// The split lists the rate in percent, the hit and miss fractions, then the cached and uncached
// counts. Without statistics both fractions are 0, while loaded statistics with no requests count
// as a full miss.
void TestTraffic::cacheSplit_data() {
    QTest::addColumn<std::optional<ZoneStats>>("stats");
    QTest::addColumn<CacheSplit>("split");
    QTest::newRow("none") << std::optional<ZoneStats>() << CacheSplit{0, 0, 0, 0, 0};
    // 250 / 1000 gives a rate of 25 and a hit fraction of 0.25; the miss is the remaining 0.75,
    // and 1000 - 250 = 750 requests are uncached.
    QTest::newRow("250 of 1,000") << current(1000, 250) << CacheSplit{25, 0.25, 0.75, 250, 750};
    QTest::newRow("no requests: all miss") << current(0, 0) << CacheSplit{0, 0, 1, 0, 0};
    // The uncached count stops at 0 instead of going to 0 - 5 = -5, and the hit fraction stays 0
    // because there are no requests to divide by.
    QTest::newRow("more cached than requests") << current(0, 5) << CacheSplit{0, 0, 1, 5, 0};
}

void TestTraffic::cacheSplit() {
    QFETCH(std::optional<ZoneStats>, stats);
    QFETCH(CacheSplit, split);
    const CacheSplit shown = TrafficView::cacheSplit(stats);
    QCOMPARE(shown.rate, split.rate);
    QCOMPARE(shown.hit, split.hit);
    QCOMPARE(shown.miss, split.miss);
    QCOMPARE(shown.cached, split.cached);
    QCOMPARE(shown.uncached, split.uncached);
}

void TestTraffic::shares_data() {
    QTest::addColumn<double>("requests");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("share");
    QTest::addColumn<QString>("percent");
    QTest::newRow("a third") << 333.0 << 1000.0 << 0.333 << "33%";
    QTest::newRow("a half rounds up") << 5.0 << 1000.0 << 0.005 << "1%";
    // Rounding half to even would give 2% here, so this row pins down the direction.
    QTest::newRow("2.5 rounds away from zero") << 25.0 << 1000.0 << 0.025 << "3%";
    QTest::newRow("0.4 rounds down") << 4.0 << 1000.0 << 0.004 << "0%";
    QTest::newRow("all of it") << 1000.0 << 1000.0 << 1.0 << "100%";
    // A total of 0 gives a share of 0 instead of a division by zero.
    QTest::newRow("no requests") << 7.0 << 0.0 << 0.0 << "0%";
}

void TestTraffic::shares() {
    QFETCH(double, requests);
    QFETCH(double, total);
    QFETCH(double, share);
    QFETCH(QString, percent);
    // QCOMPARE allows doubles a small relative difference, so 333 / 1000 need not match 0.333 to
    // the last bit.
    QCOMPARE(TrafficView::share(requests, total), share);
    QCOMPARE(TrafficView::sharePercent(requests, total), percent);
}

void TestTraffic::countriesText_data() {
    QTest::addColumn<std::optional<Loadable<ZoneStats>>>("entry");
    QTest::addColumn<QString>("text");
    const QString none = QStringLiteral("No country data for this range.");
    Loadable<ZoneStats> loading;
    loading.loading = true;
    Loadable<ZoneStats> empty;
    // A value that is present but empty means loaded with nothing in it, unlike the entry above,
    // which has no value at all.
    empty.value = ZoneStats{};
    Loadable<ZoneStats> reloading = empty;
    reloading.loading = true;
    Loadable<ZoneStats> full = empty;
    full.value->countries = {{QStringLiteral("Germany"), 5}};
    QTest::newRow("no entry") << std::optional<Loadable<ZoneStats>>() << none;
    QTest::newRow("first load") << std::optional<Loadable<ZoneStats>>(loading)
                                << QStringLiteral("Loading\u2026");
    QTest::newRow("no countries") << std::optional<Loadable<ZoneStats>>(empty) << none;
    // With no countries to list, a running load takes precedence over the "no data" note, even
    // though a value is already there.
    QTest::newRow("reloading without countries")
        << std::optional<Loadable<ZoneStats>>(reloading) << QStringLiteral("Loading\u2026");
    QTest::newRow("countries listed") << std::optional<Loadable<ZoneStats>>(full) << QString();
}

void TestTraffic::countriesText() {
    QFETCH(std::optional<Loadable<ZoneStats>>, entry);
    QFETCH(QString, text);
    QCOMPARE(TrafficView::countriesText(entry), text);
}

void TestTraffic::looks_data() {
    QTest::addColumn<std::optional<Loadable<ZoneStats>>>("entry");
    QTest::addColumn<StatRange>("range");
    QTest::addColumn<Look>("look");
    using Entry = std::optional<Loadable<ZoneStats>>;

    // The base look; the later rows copy it and change only what their state changes, so an edit
    // here reaches them too.
    Look none;
    none.cadence = QStringLiteral("hourly");
    none.numbers = Numbers{kDash, kDash, kDash, kDash};
    none.axis = QStringList(5, QString());
    none.cacheRate = QStringLiteral("0.0% cached");
    none.cached = QStringLiteral("Cached 0");
    none.uncached = QStringLiteral("Uncached 0");
    none.countriesNote = QStringLiteral("No country data for this range.");
    none.dashboardPath = QStringLiteral("a/shop.example/analytics/traffic");
    QTest::newRow("nothing loaded") << Entry() << StatRange::h24 << none;

    Loadable<ZoneStats> loading;
    loading.loading = true;
    // During a first load the figures stay dashes; only the cadence, which follows the range, and
    // the countries' note differ.
    Look firstLoad = none;
    firstLoad.cadence = QStringLiteral("daily");
    firstLoad.countriesNote = QStringLiteral("Loading\u2026");
    QTest::newRow("first load of 7 days") << Entry(loading) << StatRange::d7 << firstLoad;

    Loadable<ZoneStats> failed;
    failed.error = QStringLiteral("Rate limited");
    Look failedLook = none;
    failedLook.error = QStringLiteral("Rate limited");
    QTest::newRow("failed: the note, dashes") << Entry(failed) << StatRange::h24 << failedLook;

    // Four hours, four countries (three shown), 2,000 requests of which 1,500 cached.
    Loadable<ZoneStats> loaded;
    loaded.value = current(2000, 1500, 1.5e9, 21400, 30);
    // With four points each gets one label, since k * 4 / 4 = k.
    loaded.value->points = series(4, StatRange::h24)->points;
    // The shares are taken of the 2,000 requests: 1000, 500 and 300 give 0.5, 0.25 and 0.15. The
    // fourth country is dropped from the list.
    loaded.value->countries = {{QStringLiteral("United States"), 1000},
                               {QStringLiteral("Germany"), 500},
                               {QStringLiteral("Hungary"), 300},
                               {QStringLiteral("France"), 200}};
    Look shown = none;
    shown.numbers = Numbers{"2K", "1.5 GB", "21.4K", "1.5%"};
    shown.points = loaded.value->points;
    shown.axis = QStringList{"08:00", "09:00", "10:00", "11:00", "now"};
    shown.cacheRate = QStringLiteral("75.0% cached");
    shown.hit = 0.75;
    shown.miss = 0.25;
    shown.cached = QStringLiteral("Cached 1.5K");
    shown.uncached = QStringLiteral("Uncached 500");
    shown.countries = {{QStringLiteral("United States"), 0.5, "50%"},
                       {QStringLiteral("Germany"), 0.25, "25%"},
                       {QStringLiteral("Hungary"), 0.15, "15%"}};
    shown.countriesNote = QString();
    QTest::newRow("loaded: three of four countries") << Entry(loaded) << StatRange::h24 << shown;

    // Value, error and loading flag are all set here, and the expected look is still the loaded
    // one with its empty error: the message appears only when there are no figures to show.
    Loadable<ZoneStats> reloadFailed = loaded;
    reloadFailed.error = QStringLiteral("Timed out");
    reloadFailed.loading = true;
    QTest::newRow("a failed reload keeps the figures")
        << Entry(reloadFailed) << StatRange::h24 << shown;

    // Without requests: every request a miss, a country's share 0.
    Loadable<ZoneStats> quiet;
    quiet.value = current(0, 0);
    quiet.value->countries = {{QStringLiteral("Germany"), 5}};
    Look quietLook = none;
    quietLook.cadence = QStringLiteral("daily");
    quietLook.numbers = Numbers{"0", "0 B", "0", "0.0%"};
    // The hit fraction keeps its value from the base look, so the two fractions add up to 1.
    quietLook.miss = 1;
    quietLook.countries = {{QStringLiteral("Germany"), 0, "0%"}};
    quietLook.countriesNote = QString();
    QTest::newRow("no requests in 30 days") << Entry(quiet) << StatRange::d30 << quietLook;
}

void TestTraffic::looks() {
    QFETCH(std::optional<Loadable<ZoneStats>>, entry);
    QFETCH(StatRange, range);
    QFETCH(Look, look);
    QCOMPARE(TrafficView::look(entry, range, QStringLiteral("a/shop.example"), QLocale::c(),
                               QTimeZone::utc()),
             look);
}

// The class has Q_OBJECT in a .cpp file, so moc's output for it must be included after the class.
QTEST_MAIN(TestTraffic)
#include "tst_traffic.moc"
