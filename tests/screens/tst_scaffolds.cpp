// Every route shows its screen with the header and tab strip its design gives; the header
// follows the store and the zone through the root's sync alone; its links go through the
// seams. A picture of each screen is written to <build>/tests/screens/.

#include "ScreenHarness.h"

#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Headers.h"
#include "kit/Inputs.h"
#include "kit/Palette.h"
#include "kit/Screen.h"
#include "kit/Tabs.h"
#include "kit/Titles.h"

#include <QMenu>
#include <QtTest>

namespace {

// Names the header by trying one cast after another, for comparison with the "header" column of
// screens_data(). A header that is none of the three kit types gives "own", which only the
// onboarding row expects.
QString headerKind(QWidget* header) {
    if (qobject_cast<TopHeader*>(header))
        return QStringLiteral("top");
    if (qobject_cast<DomainHeader*>(header))
        return QStringLiteral("domain");
    if (qobject_cast<SubHeader*>(header))
        return QStringLiteral("sub");
    return QStringLiteral("own");
}

// Gives the strip's kind and the index of its selected segment in one string, so a single
// comparison checks both: the Traffic screen must give "zone 2". A null strip is "none", while a
// strip of neither kit type is "other", as the purge and record rows expect.
QString tabsText(QWidget* tabs) {
    if (!tabs)
        return QStringLiteral("none");
    if (auto* account = qobject_cast<AccountTabs*>(tabs))
        return QStringLiteral("account %1").arg(account->seg()->selected());
    if (auto* zone = qobject_cast<DomainTabs*>(tabs))
        return QStringLiteral("zone %1").arg(zone->seg()->selected());
    return QStringLiteral("other");
}

} // namespace

// QtTest runs the private slots in the order declared here. A slot ending in _data is not a test
// itself: it fills the table for the slot of the same name, which then runs once per row.
class TestScaffolds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void screens_data();
    void screens();
    void headerFollowsTheStore();
    void linksGoThroughTheSeams();
    void backButtons_data();
    void backButtons();
};

// Each row streams its values in the order the columns are added, and each value must have its
// column's type. That is why the routes are wrapped in Route(...): a bare route::Domains{} would
// be another type and stop the test at run time. Plain literals are stored as QString.
void TestScaffolds::screens_data() {
    QTest::addColumn<bool>("token");
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("tabs");
    const QString z = QStringLiteral("1");
    QTest::newRow("domains") << true << Route(route::Domains{}) << "DomainsView"
                             << "top"
                             << "Your domains"
                             << "account 0";
    QTest::newRow("overview") << true << Route(route::Overview{z}) << "OverviewView"
                              << "domain"
                              << "acmestudio.dev"
                              << "zone 0";
    QTest::newRow("dns") << true << Route(route::DNS{z}) << "DNSView"
                         << "domain"
                         << "acmestudio.dev"
                         << "zone 1";
    QTest::newRow("traffic") << true << Route(route::Traffic{z}) << "TrafficView"
                             << "domain"
                             << "acmestudio.dev"
                             << "zone 2";
    QTest::newRow("r2") << true << Route(route::R2{}) << "R2View"
                        << "top"
                        << "R2 storage"
                        << "account 1";
    QTest::newRow("workers") << true << Route(route::Workers{}) << "WorkersView"
                             << "top"
                             << "Workers and Pages"
                             << "account 2";
    QTest::newRow("purge") << true << Route(route::Purge{z}) << "PurgeView"
                           << "sub"
                           << "Purge cache"
                           << "other";
    QTest::newRow("settings") << true << Route(route::Settings{}) << "SettingsView"
                              << "sub"
                              << "Connection settings"
                              << "none";
    // This row and the next show the same view class; only the record id tells them apart. With an
    // id the title is "Edit record", with nullopt it is "Add record".
    QTest::newRow("dns-edit") << true << Route(route::DNSRecord{z, QStringLiteral("2")})
                              << "DNSRecordView"
                              << "sub"
                              << "Edit record"
                              << "other";
    QTest::newRow("dns-add") << true << Route(route::DNSRecord{z, std::nullopt}) << "DNSRecordView"
                             << "sub"
                             << "Add record"
                             << "other";
    QTest::newRow("bucket") << true << Route(route::Bucket{QStringLiteral("media-assets")})
                            << "BucketView"
                            << "sub"
                            << "media-assets"
                            << "none";
    // The route is the same as in the "settings" row, but without a token the onboarding screen is
    // expected in its place.
    QTest::newRow("onboarding") << false << Route(route::Settings{}) << "OnboardingView"
                                << "own"
                                << "Connect Cloudflare"
                                << "none";
}

void TestScaffolds::screens() {
    QFETCH(bool, token);
    QFETCH(Route, route);
    QFETCH(QString, screen);
    QFETCH(QString, header);
    QFETCH(QString, title);
    QFETCH(QString, tabs);

    screentest::Harness h;
    h.sampleAccount();
    // The row's token and route are written after the sample data, so they have the last word, and
    // before show(), so the row's screen is the one that gets shown.
    h.store().setHasToken(token);
    h.store().setRoute(route);
    h.show();
    ScreenView* view = h.root().screen();
    // className() gives the full C++ name of the object's own class, so a view moved into a
    // namespace would need its new name in the table.
    QCOMPARE(QString::fromLatin1(view->metaObject()->className()), screen);
    QVERIFY(view->scaffold());
    QCOMPARE(view->scaffold()->size(), QSize(380, 604));
    QCOMPARE(headerKind(view->scaffold()->header()), header);
    auto* titleText = view->scaffold()->header()->findChild<TitleText*>();
    QVERIFY(titleText);
    // The title is held in two parts that are joined here with nothing between them, so a space in
    // the expected title must belong to one of the parts.
    QCOMPARE(titleText->plain() + titleText->accent(), title);
    QCOMPARE(tabsText(view->scaffold()->tabs()), tabs);

    // The row's name becomes part of the file name, for example "scaffold-dns-edit", so row names
    // must stay unique and usable in a path.
    const QString path =
        h.savePng(QStringLiteral("scaffold-") + QString::fromLatin1(QTest::currentDataTag()));
    // The picture is read back from disk: a file that was not written would load as a null image
    // of size 0 x 0 and fail. The expected size is twice the scaffold's 380 x 604 in each
    // direction.
    QCOMPARE(QImage(path).size(), QSize(760, 1208));
}

void TestScaffolds::headerFollowsTheStore() {
    screentest::Harness h;
    h.sampleAccount();
    h.store().setRoute(route::Overview{QStringLiteral("1")});
    h.show();
    // Kept across the store changes below: comparing this pointer again afterwards shows that the
    // header was updated and not rebuilt.
    auto* header = qobject_cast<DomainHeader*>(h.root().screen()->scaffold()->header());
    QVERIFY(header);
    QVERIFY(!header->refresh()->spinning());
    QCOMPARE(header->dot()->color(), HL::emerald);

    // A refresh replaces the zone list (the zone now paused) and runs: the header follows.
    std::vector<Zone> zones = h.store().zones();
    // This changes a local copy of the zones; the store learns of it only through setZones().
    zones[0].paused = true;
    zones[0].plan = Zone::Plan{QStringLiteral("Business Website")};
    h.store().setZones(zones);
    h.store().setLoading(true);
    h.settle();
    QCOMPARE(h.root().screen()->scaffold()->header(), header); // the same screen, synced
    QVERIFY(header->refresh()->spinning());
    QCOMPARE(header->dot()->color(), HL::faint);
    // The plan "Business Website" is shown as "Business plan", after the paused state.
    QCOMPARE(header->status()->text(), QStringLiteral("Paused \u00b7 Business plan"));

    // The zone tabs navigate with the zone's id.
    auto* tabs = qobject_cast<DomainTabs*>(h.root().screen()->scaffold()->tabs());
    // Segment 2 is Traffic, as in the "traffic" row of screens_data(). The route is compared
    // without settle(), so the click itself must have written it to the store.
    QTest::mouseClick(tabs->seg()->segments()[2], Qt::LeftButton);
    QCOMPARE(h.store().route(), Route(route::Traffic{QStringLiteral("1")}));
}

void TestScaffolds::linksGoThroughTheSeams() {
    screentest::Harness h;
    h.sampleAccount();
    h.show();
    auto* header = qobject_cast<TopHeader*>(h.root().screen()->scaffold()->header());
    QVERIFY(header);
    QCOMPARE(header->menuLabel()->label(), QStringLiteral("Acme Studio"));
    // The test takes ownership of the popup and never opens it; triggering its action directly
    // avoids a menu loop that would wait for input.
    std::unique_ptr<QMenu> menu(header->accountPopup());
    for (QAction* action : menu->actions())
        if (action->text().startsWith(QStringLiteral("Create token")))
            action->trigger();
    // The whole list is compared, so the test also fails if no action matched or if more than one
    // link was opened.
    QCOMPARE(h.fake().opened,
             QList<QUrl>{QUrl(QStringLiteral("https://dash.cloudflare.com/profile/api-tokens"))});
}

void TestScaffolds::backButtons_data() {
    QTest::addColumn<Route>("route");
    QTest::addColumn<Route>("back");
    const QString z = QStringLiteral("1");
    QTest::newRow("purge") << Route(route::Purge{z}) << Route(route::Overview{z});
    QTest::newRow("record editor")
        << Route(route::DNSRecord{z, QStringLiteral("2")}) << Route(route::DNS{z});
    QTest::newRow("new record") << Route(route::DNSRecord{z, std::nullopt}) << Route(route::DNS{z});
    // Workers is expected only because backButtons() stores it as the settings' return route; the
    // other rows go back to a route that follows from their own.
    QTest::newRow("settings") << Route(route::Settings{}) << Route(route::Workers{});
    QTest::newRow("bucket root") << Route(route::Bucket{QStringLiteral("media-assets")})
                                 << Route(route::R2{});
}

void TestScaffolds::backButtons() {
    QFETCH(Route, route);
    QFETCH(Route, back);
    screentest::Harness h;
    h.sampleAccount();
    // Set for every row, which also shows that the other screens' back buttons do not use it.
    h.store().setSettingsReturn(route::Workers{});
    h.store().setRoute(route);
    h.show();
    auto* header = qobject_cast<SubHeader*>(h.root().screen()->scaffold()->header());
    QVERIFY(header);
    QTest::mouseClick(header->back(), Qt::LeftButton);
    QCOMPARE(h.store().route(), back);
}

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestScaffolds)
#include "tst_scaffolds.moc"
