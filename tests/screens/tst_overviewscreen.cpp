// A zone's overview as shown: the widgets without data, then filled on the same screen, and after
// a failed load; the quick actions (purge row, read-only development switch, the name servers'
// copy), the footer's purge button and dashboard link, and what it loads on show. Pictures:
// <build>/tests/screens/overview*.png.

#include "OverviewScreen.h"
#include "ServedZones.h"

#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Flow.h"
#include "kit/Inputs.h"
#include "kit/Pills.h"

#include <QtTest>

using namespace overviewtest;
// QFETCH and addColumn carry values through QMetaType. A column type that Qt doesn't know, such as
// these optionals and vectors, has to be declared here or the data tables below don't compile.
Q_DECLARE_METATYPE(std::optional<std::vector<QString>>)
Q_DECLARE_METATYPE(std::optional<Account>)
Q_DECLARE_METATYPE(std::vector<Account>)

class TestOverviewScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void withoutData();
    void failedLoad();
    void developmentModeIsReadOnly();
    void copyNameServers_data();
    void copyNameServers();
    void purgeRight();
    void dashboardPath_data();
    void dashboardPath();
    void loadsOnShowOnce();
    void pictures();
    void flatPicture();
};

// QtTest runs this slot once, before the others. The expected texts hold English number forms such
// as "1.2K" and "+15.0 pts", so the locale has to be fixed before a screen formats a figure.
void TestOverviewScreen::initTestCase() {
    useEnglishLocale();
}

void TestOverviewScreen::withoutData() {
    screentest::Harness h;
    h.sampleAccount();
    // Figures and settings are emptied before the screen is built, so its first state is the one
    // without data. The zone itself stays in the store, which is why the name server is still
    // shown and purging is still possible further down.
    h.store().setStats({});
    h.store().setZoneSettings({});
    OverviewView* view = showOverview(h);
    QVERIFY(view);
    QVERIFY(view->tagRow()->isHidden());
    QVERIFY(view->errorNote()->isHidden());
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(view->tile(i)->valueLine()->text(), kDash);
        QVERIFY(view->tile(i)->deltaLine()->isHidden());
    }
    QVERIFY(!view->devModeSwitch()->isOn());
    QCOMPARE(view->nameServerRow()->subtitle()->text(), QStringLiteral("ada.ns.cloudflare.com"));
    QVERIFY(view->purgeButton()->isEnabled());

    // The settings and figures arrive: the same screen shows them.
    h.store().setZoneSettings(
        {{QStringLiteral("1"), ZoneSettings{"full", "on", "off", "off", "on"}}});
    Loadable<ZoneStats> loaded;
    // Current totals come first, the previous period second. The cached share goes from 100 of
    // 1000 (10%) to 300 of 1200 (25%), so the third tile reports +15.0 points, a difference of
    // shares and not a relative change. The first tile shortens 1200 to "1.2K".
    loaded.value = statsOf(totals(1200, 300), totals(1000, 100));
    h.store().setStats({{AppStore::statsKey(QStringLiteral("1"), StatRange::h24), loaded}});
    h.settle();
    // The same pointer proves that the view was updated in place. Were it rebuilt on each store
    // change, the checks below would read a stale widget.
    QCOMPARE(h.screen<OverviewView>(), view);
    QVERIFY(!view->tagRow()->isHidden());
    // The list is compared whole and in order, so a setting that is off must leave no tag at all.
    QCOMPARE(view->tagRow()->tags(), (QStringList{QStringLiteral("SSL \u00b7 Full"), "TLS 1.3"}));
    QCOMPARE(view->tile(0)->valueLine()->text(), QStringLiteral("1.2K"));
    QCOMPARE(view->tile(2)->deltaLine()->text(), QStringLiteral("+15.0 pts"));
    QVERIFY(!view->tile(2)->deltaLine()->isHidden());
    QVERIFY(view->devModeSwitch()->isOn());
    h.savePng(QStringLiteral("overview-loaded"));
}

void TestOverviewScreen::failedLoad() {
    screentest::Harness h;
    h.sampleAccount();
    const QString key = AppStore::statsKey(QStringLiteral("1"), StatRange::h24);
    Loadable<ZoneStats> failed;
    // The markup and the ampersand show that the note keeps the error text exactly as given,
    // neither escaped nor stripped.
    failed.error = QStringLiteral("<b>Analytics</b> & more unavailable");
    h.store().setStats({{key, failed}});
    OverviewView* view = showOverview(h);
    QVERIFY(!view->errorNote()->isHidden());
    QCOMPARE(view->errorNote()->message(), QStringLiteral("<b>Analytics</b> & more unavailable"));
    QCOMPARE(view->tile(0)->valueLine()->text(), kDash);
    QVERIFY(view->tile(0)->deltaLine()->isHidden());

    // A failed reload with older figures held: the figures, no note.
    Loadable<ZoneStats> reloaded;
    // A Loadable can hold a value and an error at once, and the value wins: the note stays hidden.
    // 10 requests against 5 before is a rise of 5 on 5, hence "+100.0%".
    reloaded.value = statsOf(totals(10), totals(5));
    reloaded.error = QStringLiteral("Timed out");
    h.store().setStats({{key, reloaded}});
    h.settle();
    QVERIFY(view->errorNote()->isHidden());
    QCOMPARE(view->tile(0)->valueLine()->text(), QStringLiteral("10"));
    QCOMPARE(view->tile(0)->deltaLine()->text(), QStringLiteral("+100.0%"));
}

void TestOverviewScreen::developmentModeIsReadOnly() {
    screentest::Harness h;
    h.sampleAccount();
    h.store().setZoneSettings(
        {{QStringLiteral("1"), ZoneSettings{"strict", "on", "on", "on", "on"}}});
    OverviewView* view = showOverview(h);
    HLSwitch* toggle = view->devModeSwitch();
    QVERIFY(toggle->isOn());
    QVERIFY(!toggle->isEnabled());
    QCOMPARE(toggle->accessibleName(), QStringLiteral("Development mode"));
    // A copy taken before the click. Comparing the whole hash afterwards shows that the click
    // changed neither this setting nor another one in the store.
    const QHash<QString, ZoneSettings> before = h.store().zoneSettings();
    QTest::mouseClick(toggle, Qt::LeftButton);
    h.settle();
    QVERIFY(toggle->isOn());
    QCOMPARE(h.store().zoneSettings(), before);
}

void TestOverviewScreen::copyNameServers_data() {
    QTest::addColumn<std::optional<std::vector<QString>>>("servers");
    QTest::addColumn<QString>("copied");
    QTest::newRow("two") << std::optional<std::vector<QString>>(std::vector<QString>{
                                "ada.ns.cloudflare.com", "bob.ns.cloudflare.com"})
                         << "ada.ns.cloudflare.com\nbob.ns.cloudflare.com";
    // An empty list and an absent one are different values of the optional, but both have to copy
    // an empty text. The plain literals fit the QString column because QtTest turns a char literal
    // into a QString.
    QTest::newRow("none listed") << std::optional<std::vector<QString>>(std::vector<QString>{})
                                 << "";
    QTest::newRow("absent") << std::optional<std::vector<QString>>() << "";
}

void TestOverviewScreen::copyNameServers() {
    QFETCH(std::optional<std::vector<QString>>, servers);
    QFETCH(QString, copied);
    screentest::Harness h;
    h.sampleAccount();
    // Zones are changed on a copy and set back as a whole, before the screen is built, so the view
    // starts with the servers of this row.
    std::vector<Zone> zones = h.store().zones();
    zones[0].name_servers = servers;
    h.store().setZones(zones);
    OverviewView* view = showOverview(h);
    QTest::mouseClick(view->copyButton(), Qt::LeftButton);
    // The list must hold exactly one entry. For the two rows without servers that entry is the
    // empty string, so a click that copies nothing would fail here.
    QCOMPARE(h.fake().copied, QStringList{copied}); // the clipboard replaced, once
}

void TestOverviewScreen::purgeRight() {
    screentest::Harness h;
    h.sampleAccount();
    h.store().setCap(QStringLiteral("Cache purge"), CapState::none);
    OverviewView* view = showOverview(h);
    QVERIFY(!view->purgeButton()->isEnabled());
    // The click goes to a disabled button, and the unchanged route shows that it has no effect.
    // The right governs this button alone: the row clicked next still navigates.
    QTest::mouseClick(view->purgeButton(), Qt::LeftButton);
    QCOMPARE(h.store().route(), Route(route::Overview{QStringLiteral("1")}));
    // The quick action still leads to the purge screen.
    QTest::mouseClick(view->purgeRow(), Qt::LeftButton);
    QCOMPARE(h.store().route(), Route(route::Purge{QStringLiteral("1")}));

    // With the right found again, the footer button leads there too.
    h.store().setRoute(route::Overview{QStringLiteral("1")});
    h.store().setCap(QStringLiteral("Cache purge"), CapState::edit);
    h.settle();
    // The route went to the purge screen and back, so the view is fetched anew instead of trusting
    // the earlier pointer.
    view = h.screen<OverviewView>();
    QVERIFY(view->purgeButton()->isEnabled());
    QTest::mouseClick(view->purgeButton(), Qt::LeftButton);
    QCOMPARE(h.store().route(), Route(route::Purge{QStringLiteral("1")}));
}

// The rows fix the order in which the account is chosen: the zone's own first, then the one in the
// store. With neither, the account part is empty and the path begins with the slash.
void TestOverviewScreen::dashboardPath_data() {
    QTest::addColumn<std::optional<Account>>("zoneAccount");
    QTest::addColumn<std::vector<Account>>("accounts");
    QTest::addColumn<QString>("path");
    const Account own{QStringLiteral("own"), QStringLiteral("Own")};
    const Account selected{QStringLiteral("sel"), QStringLiteral("Selected")};
    QTest::newRow("the zone's account")
        << std::optional<Account>(own) << std::vector<Account>{selected} << "own/acmestudio.dev";
    QTest::newRow("the store's account")
        << std::optional<Account>() << std::vector<Account>{selected} << "sel/acmestudio.dev";
    QTest::newRow("no account") << std::optional<Account>() << std::vector<Account>{}
                                << "/acmestudio.dev";
}

void TestOverviewScreen::dashboardPath() {
    QFETCH(std::optional<Account>, zoneAccount);
    QFETCH(std::vector<Account>, accounts);
    QFETCH(QString, path);
    screentest::Harness h;
    h.sampleAccount();
    // Both sources are overwritten before the screen is shown. Otherwise the sample account's
    // values could supply an id in the rows that expect none.
    h.store().setAccounts(accounts);
    std::vector<Zone> zones = h.store().zones();
    zones[0].account = zoneAccount;
    h.store().setZones(zones);
    OverviewView* view = showOverview(h);
    QCOMPARE(view->dashboardLink()->path(), path);
    QTest::mouseClick(view->dashboardLink(), Qt::LeftButton);
    QCOMPARE(h.fake().opened.size(), 1); // through the seam
}

void TestOverviewScreen::loadsOnShowOnce() {
    ServedZones s;
    QVERIFY(s.signIn({ServedZones::zone("z1", "shop.example")}));
    // The answers are registered before the screen is shown, because showing it is what sends the
    // two requests.
    s.server.onJson(
        "GET", ServedZones::api + "/zones/z1/settings", 200,
        ServedZones::ok(R"([{"id":"ssl","value":"full"},{"id":"http3","value":"on"}])"));
    s.server.onJson("POST", ServedZones::api + "/graphql", 200, ServedZones::emptyAnalytics());
    s.h.store().setRoute(route::Overview{QStringLiteral("z1")});
    s.h.show();
    auto* view = s.h.screen<OverviewView>();
    QVERIFY(view);
    QTRY_COMPARE(view->tagRow()->tags(),
                 (QStringList{QStringLiteral("SSL \u00b7 Full"), "HTTP/3"}));
    // Empty analytics count as loaded and read "0", unlike the dash for figures that never came.
    // The replies arrive through the event loop, so these checks retry until they hold.
    QTRY_COMPARE(view->tile(0)->valueLine()->text(), QStringLiteral("0"));
    QCOMPARE(s.requestsTo("GET", "/zones/z1/settings").size(), 1);
    QCOMPARE(s.requestsTo("POST", "/graphql").size(), 1);

    // Shown again: the stored settings and figures at once, nothing sent.
    s.h.root().hide();
    s.h.show();
    // Time for an unwanted request to reach the server. Without the wait the count below could
    // pass too early. Two in total are the settings and the analytics request of the first show.
    QTest::qWait(50);
    QCOMPARE(s.h.screen<OverviewView>(), view);
    QCOMPARE(s.server.requests().size(), 2);
}

void TestOverviewScreen::pictures() {
    screentest::Harness h;
    h.sampleAccount();
    showOverview(h);
    h.savePng(QStringLiteral("overview"));

    // A second harness with its own store, so clearing the data can't affect the filled screen
    // above. Nothing is compared here: the pictures are for looking at.
    screentest::Harness empty;
    empty.sampleAccount();
    empty.store().setStats({});
    empty.store().setZoneSettings({});
    showOverview(empty);
    empty.savePng(QStringLiteral("overview-empty"));
}

void TestOverviewScreen::flatPicture() {
    // As the screenshot mode lays screens out: the body unscrolled, from the top.
    QVERIFY(screentest::saveFlatPng(route::Overview{QStringLiteral("1")},
                                    QStringLiteral("overview-flat")));
}

// QTEST_MAIN supplies the main function that runs the slots. The .moc include has to follow
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestOverviewScreen)
#include "tst_overviewscreen.moc"
