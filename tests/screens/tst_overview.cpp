// A zone's overview as tables: the four figures and their deltas, the settings tags, and the
// screen's looks by state (nothing loaded, loading, failed, loaded, a failed reload, no purge
// right, name servers, the development mode). The screen as shown is in tst_overviewscreen.

#include "LookText.h"
#include "OverviewScreen.h"

#include <QtTest>

using namespace overviewtest;
using Figure = OverviewView::Figure;
using Look = OverviewView::Look;
// Feeds hand-written zone data to the static functions of OverviewView (figures, tags and look)
// and compares what they return, building no view and using no fake server. Each _data slot fills
// the table for the slot of the same name, which Qt Test runs once per row, and QFETCH must name a
// column with exactly the type it was added with. The metatype declarations let these types travel
// through those tables. When two looks differ, QCOMPARE prints them through toString.
Q_DECLARE_METATYPE(Look)
Q_DECLARE_METATYPE(std::optional<Loadable<ZoneStats>>)
Q_DECLARE_METATYPE(std::optional<ZoneStats>)
Q_DECLARE_METATYPE(std::optional<ZoneSettings>)
Q_DECLARE_METATYPE(std::vector<Figure>)
Q_DECLARE_METATYPE(std::optional<std::vector<QString>>)

char* toString(const OverviewView::Look& look) {
    // Each figure is flattened into its own group of fields first, so a mismatch shows which
    // label, value or delta differs.
    QStringList figures;
    for (const Figure& f : look.figures)
        figures.append(looktext::Fields()
                           .add("label", f.label)
                           .add("value", f.value)
                           .add("delta", f.delta)
                           .joined());
    // Qt Test frees the returned text with delete[], so this must hand over ownership of a new[]
    // array, not a pointer into a temporary. A field added to Look belongs here too, or a
    // difference in it fails without being visible.
    return looktext::Fields()
        .add("tags", look.tags)
        .add("error", look.error)
        .addText("figures", figures.join(QLatin1Char(' ')))
        .add("devMode", look.devMode)
        .add("nameServer", look.nameServer)
        .add("dashboardPath", look.dashboardPath)
        .add("canPurge", look.canPurge)
        .release();
}

class TestOverview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void figures_data();
    void figures();
    void tags_data();
    void tags();
    void looks_data();
    void looks();
};

// Qt Test runs this once before any table is built. The expected texts depend on it: "1,200,000"
// and "1.5 GB" need English separators.
void TestOverview::initTestCase() {
    useEnglishLocale();
}

// In each row the first totals are the current period and the second the one before; their
// arguments are requests, cached requests, bytes and threats.
void TestOverview::figures_data() {
    QTest::addColumn<std::optional<ZoneStats>>("stats");
    QTest::addColumn<std::vector<Figure>>("expected");
    const QString reqs = QStringLiteral("Requests \u00b7 24h");
    const QString bw = QStringLiteral("Bandwidth");
    const QString rate = QStringLiteral("Cache hit rate");
    const QString threats = QStringLiteral("Threats blocked");

    // An empty delta means there is nothing to compare; a dash as delta, in the rows below, means
    // there are statistics but the earlier figure is 0.
    QTest::newRow("no statistics: dashes, no deltas")
        << std::optional<ZoneStats>()
        << std::vector<Figure>{
               {reqs, kDash, {}}, {bw, kDash, {}}, {rate, kDash, {}}, {threats, kDash, {}}};
    // Requests: (1200 - 1000) / 1000 gives +20.0%. Bytes and threats were 0 before, so a
    // percentage would divide by zero and a dash stands in. Requests are shortened to 1.2K, while
    // threats keep all their digits.
    QTest::newRow("1,200 against 1,000; bytes and threats against 0")
        << statsOf(totals(1200, 0, 1.5e9, 1.2e6), totals(1000))
        << std::vector<Figure>{{reqs, "1.2K", "+20.0%"},
                               {bw, "1.5 GB", kDash},
                               {rate, "0.0%", "+0.0 pts"},
                               {threats, "1,200,000", kDash}};
    // The rate goes from 300/600 = 50% to 600/800 = 75%, and its delta is the difference in
    // points, +25.0, not the relative growth of 50%. 1000 bytes read as 1 KB, so units are
    // decimal.
    QTest::newRow("600 of 800 cached against 300 of 600")
        << statsOf(totals(800, 600, 1000, 3), totals(600, 300, 2000, 4))
        << std::vector<Figure>{{reqs, "800", "+33.3%"},
                               {bw, "1 KB", "-50.0%"},
                               {rate, "75.0%", "+25.0 pts"},
                               {threats, "3", "-25.0%"}};
    // With no requests the rate would be 0/0; it reads 0.0% in both periods, so its delta is +0.0
    // pts and not a dash.
    QTest::newRow("no requests in either period") << statsOf(totals(0), totals(0))
                                                  << std::vector<Figure>{{reqs, "0", kDash},
                                                                         {bw, "0 B", kDash},
                                                                         {rate, "0.0%", "+0.0 pts"},
                                                                         {threats, "0", kDash}};
    // The rate falls from 400/500 = 80% to 100/500 = 20%, hence -60.0 pts.
    QTest::newRow("unchanged figures read +0.0%, a falling rate is negative")
        << statsOf(totals(500, 100, 10, 7), totals(500, 400, 10, 7))
        << std::vector<Figure>{{reqs, "500", "+0.0%"},
                               {bw, "10 B", "+0.0%"},
                               {rate, "20.0%", "-60.0 pts"},
                               {threats, "7", "+0.0%"}};
}

void TestOverview::figures() {
    QFETCH(std::optional<ZoneStats>, stats);
    QFETCH(std::vector<Figure>, expected);
    const std::array<Figure, 4> shown = OverviewView::figures(stats);
    // The loop follows the four figures returned and indexes the expected vector unchecked, so
    // every row must list four.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        QCOMPARE(shown[i].label, expected[i].label);
        QCOMPARE(shown[i].value, expected[i].value);
        QCOMPARE(shown[i].delta, expected[i].delta);
    }
}

void TestOverview::tags_data() {
    QTest::addColumn<std::optional<ZoneSettings>>("settings");
    QTest::addColumn<QStringList>("tags");
    QTest::newRow("no settings") << std::optional<ZoneSettings>() << QStringList{};
    QTest::newRow("none returned") << std::optional<ZoneSettings>(ZoneSettings{}) << QStringList{};
    // "zrt" counts as TLS 1.3 just as "on" does. The fifth setting, the development mode, is "on"
    // here and adds no tag.
    QTest::newRow("strict, zrt, http3 off, always on")
        << std::optional<ZoneSettings>(ZoneSettings{"strict", "zrt", "off", "on", "on"})
        << QStringList{QStringLiteral("SSL \u00b7 Full (strict)"), "TLS 1.3", "Always HTTPS"};
    QTest::newRow("everything on")
        << std::optional<ZoneSettings>(ZoneSettings{"flexible", "on", "on", "on", "off"})
        << QStringList{QStringLiteral("SSL \u00b7 Flexible"), "TLS 1.3", "HTTP/3", "Always HTTPS"};
    // Only lower-case "on" switches a tag on: "On", "ON" and "yes" add none.
    QTest::newRow("comparisons are exact")
        << std::optional<ZoneSettings>(ZoneSettings{"origin", "On", "ON", "yes", ""})
        << QStringList{QStringLiteral("SSL \u00b7 Origin")};
}

void TestOverview::tags() {
    QFETCH(std::optional<ZoneSettings>, settings);
    QFETCH(QStringList, tags);
    QCOMPARE(OverviewView::tags(settings), tags);
}

void TestOverview::looks_data() {
    QTest::addColumn<std::optional<ZoneSettings>>("settings");
    QTest::addColumn<std::optional<Loadable<ZoneStats>>>("stats");
    QTest::addColumn<std::optional<std::vector<QString>>>("servers");
    QTest::addColumn<bool>("canPurge");
    QTest::addColumn<Look>("look");

    // Two servers, of which the look shows only the first.
    const std::optional<std::vector<QString>> two(
        std::vector<QString>{"ada.ns.cloudflare.com", "bob.ns.cloudflare.com"});
    const std::optional<ZoneSettings> strict(ZoneSettings{"strict", "zrt", "on", "off", "on"});
    const QString reqs = QStringLiteral("Requests \u00b7 24h");
    const QString bw = QStringLiteral("Bandwidth");
    const QString rate = QStringLiteral("Cache hit rate");
    const QString threats = QStringLiteral("Threats blocked");
    Loadable<ZoneStats> loaded;
    // The rate is 300/1200 = 25% against 100/1000 = 10%, which gives the +15.0 pts expected below.
    loaded.value = statsOf(totals(1200, 300), totals(1000, 100));
    Loadable<ZoneStats> loading;
    loading.loading = true;
    Loadable<ZoneStats> failed;
    failed.error = QStringLiteral("<b>Analytics</b> unavailable");
    // Holds both a value and an error, as after a reload that failed.
    Loadable<ZoneStats> failedReload = loaded;
    failedReload.error = QStringLiteral("Timed out");
    using Stats = std::optional<Loadable<ZoneStats>>;

    // The base look: the others are copies of it, or of the loaded one, that change only what
    // their row is about.
    Look none;
    none.figures = {{{reqs, kDash, {}}, {bw, kDash, {}}, {rate, kDash, {}}, {threats, kDash, {}}}};
    none.nameServer = QStringLiteral("ada.ns.cloudflare.com");
    none.dashboardPath = QStringLiteral("a/acmestudio.dev");
    none.canPurge = true;
    Look shown = none;
    shown.tags = QStringList{QStringLiteral("SSL \u00b7 Full (strict)"), "TLS 1.3", "HTTP/3"};
    shown.figures = {{{reqs, "1.2K", "+20.0%"},
                      {bw, "0 B", kDash},
                      {rate, "25.0%", "+15.0 pts"},
                      {threats, "0", kDash}}};
    // Comes from the fifth setting of strict, which is "on".
    shown.devMode = true;

    QTest::newRow("nothing loaded: dashes, no tags")
        << std::optional<ZoneSettings>() << Stats() << two << true << none;
    QTest::newRow("statistics loading: no note")
        << std::optional<ZoneSettings>() << Stats(loading) << two << true << none;
    // The markup must come through unchanged: look neither strips nor escapes it.
    Look failedLook = none;
    failedLook.error = QStringLiteral("<b>Analytics</b> unavailable");
    QTest::newRow("first load failed: the note, as text")
        << std::optional<ZoneSettings>() << Stats(failed) << two << true << failedLook;
    QTest::newRow("loaded") << strict << Stats(loaded) << two << true << shown;
    // An error counts only while there is no value, so this row expects the same look as the
    // loaded one.
    QTest::newRow("failed reload: the older figures, no note")
        << strict << Stats(failedReload) << two << true << shown;
    Look noRight = shown;
    noRight.canPurge = false;
    QTest::newRow("no purge right") << strict << Stats(loaded) << two << false << noRight;

    Look noServers = none;
    noServers.nameServer = kDash;
    QTest::newRow("no name servers listed")
        << std::optional<ZoneSettings>() << Stats()
        << std::optional<std::vector<QString>>(std::vector<QString>{}) << true << noServers;
    // An absent list and an empty one both end in a dash.
    QTest::newRow("name servers absent")
        << std::optional<ZoneSettings>() << Stats() << std::optional<std::vector<QString>>() << true
        << noServers;
    Look devOff = none;
    devOff.tags = QStringList{QStringLiteral("SSL \u00b7 Off")};
    // "On" leaves the development mode off. The SSL tag appears even for "off", while the empty
    // settings add nothing.
    QTest::newRow("development mode compared exactly")
        << std::optional<ZoneSettings>(ZoneSettings{"off", "", "", "", "On"}) << Stats() << two
        << true << devOff;
}

void TestOverview::looks() {
    QFETCH(std::optional<ZoneSettings>, settings);
    QFETCH(std::optional<Loadable<ZoneStats>>, stats);
    QFETCH(std::optional<std::vector<QString>>, servers);
    QFETCH(bool, canPurge);
    QFETCH(Look, look);
    Zone zone;
    zone.id = QStringLiteral("1");
    zone.name = QStringLiteral("acmestudio.dev");
    zone.name_servers = servers;
    QCOMPARE(
        OverviewView::look(zone, settings, stats, QStringLiteral("a/acmestudio.dev"), canPurge),
        look);
}

QTEST_MAIN(TestOverview)
#include "tst_overview.moc"
