// Header bars, tab strips and the zone status rule against a staged store: the account menu's
// sections, its label, adding a token, navigation, the zone title and status line, and showing
// the store's changes in place when synced.

#include "KitRender.h"

#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Fonts.h"
#include "kit/Headers.h"
#include "kit/Inputs.h"
#include "kit/Palette.h"
#include "kit/Tabs.h"
#include "kit/Text.h"
#include "kit/Titles.h"

#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The account defaults to none, which stands for a profile that has not chosen an account yet. The
// strings may be empty: an empty name is how the tests make an unnamed token.
TokenProfile profile(const QString& id, const QString& name, const QString& tail,
                     std::optional<QString> account = std::nullopt) {
    return TokenProfile{id, name, tail, std::move(account)};
}

// Copies the store's preferences, replaces only the profiles and the active id, and writes the
// whole set back, so the other preferences keep their values. Nothing here checks that the active
// id belongs to one of the profiles; the caller has to pass a matching one.
void setProfiles(AppStore& store, std::vector<TokenProfile> profiles,
                 std::optional<QString> active) {
    Prefs prefs = store.prefs();
    prefs.profiles = std::move(profiles);
    prefs.activeProfileID = std::move(active);
    store.setPrefs(prefs);
}

// Paused and plan stay optional on purpose: the status and plan rules treat an absent value as a
// case of its own, so a test must be able to leave it out rather than pass false or an empty plan.
// Fields not named here keep the defaults of Zone.
Zone zone(const QString& id, const QString& name, const QString& status = QStringLiteral("active"),
          std::optional<bool> paused = std::nullopt,
          std::optional<Zone::Plan> plan = std::nullopt) {
    Zone z;
    z.id = id;
    z.name = name;
    z.status = status;
    z.paused = paused;
    z.plan = std::move(plan);
    return z;
}

// The menu as text: "[Section]", "---" for a divider, items with " ✓" when checked.
QStringList describe(QMenu* menu) {
    QStringList lines;
    for (QAction* a : menu->actions()) {
        // QMenu keeps a section title as a separator that has a text, so the text alone tells a
        // title from a plain divider. For other entries the presence of an icon counts as the
        // check mark, whatever the icon shows.
        if (a->isSeparator())
            lines.append(a->text().isEmpty() ? QStringLiteral("---")
                                             : QStringLiteral("[%1]").arg(a->text()));
        else
            lines.append(a->text() + (a->icon().isNull() ? QString() : QStringLiteral(" \u2713")));
    }
    return lines;
}

// Compares the raw action text, so a name with an ampersand has to be given in its escaped form,
// "R&&D" for "R&D". Returns null when nothing matches, and most callers trigger the result
// directly, so a renamed entry stops the test program instead of failing one comparison.
QAction* item(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Delivers the events waiting in the queue. It is needed before checking that something did not
// change, since a queued notification could otherwise still be on its way.
void settle() {
    QCoreApplication::processEvents();
}

} // namespace

class TestHeaders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs each slot ending in _data with the slot of the same name without it, and runs
    // that test once for each row. The names therefore have to be changed together.
    void menuSections_data();
    void menuSections();
    void menuShowsNamesAsTheyAre();
    void menuActions();
    void createTokenOpensTheDashboard();
    void menuLabel_data();
    void menuLabel();
    void addTokenRemembersTheRoute_data();
    void addTokenRemembersTheRoute();
    void settingsAndRefresh();
    void headerFrame();
    void syncsInPlace();
    void splitName_data();
    void splitName();
    void planName_data();
    void planName();
    void domainHeaderStatus();
    void zoneStatus_data();
    void zoneStatus();
    void accountTabs();
    void domainTabs();
    void subHeader();
};

// The two numbers say how many profiles and accounts the store gets, and the list is the whole
// menu in the form describe() writes. A section appears only when it offers a choice, that is from
// two entries on.
void TestHeaders::menuSections_data() {
    QTest::addColumn<int>("profiles");
    QTest::addColumn<int>("accounts");
    QTest::addColumn<QStringList>("menu");
    // These three lines close the menu in all four cases, so they are written once and appended to
    // each expected list.
    const QStringList tail{QStringLiteral("---"), QStringLiteral("Add API token\u2026"),
                           QStringLiteral("Create token on Cloudflare \u2197")};
    QTest::newRow("1 profile, 1 account") << 1 << 1 << tail;
    QTest::newRow("1 profile, 2 accounts")
        << 1 << 2
        << (QStringList{QStringLiteral("[Accounts]"), QStringLiteral("Acme"),
                        QStringLiteral("Fernbrook \u2713")} +
            tail);
    // The active profile has no name, so its entry is made from the last characters of the token,
    // "9f3c" after two bullets.
    QTest::newRow("2 profiles, 1 account")
        << 2 << 1
        << (QStringList{QStringLiteral("[API tokens]"), QStringLiteral("Acme Studio"),
                        QStringLiteral("Token \u2022\u20229f3c \u2713")} +
            tail);
    // With both sections shown, the second heading says that the accounts belong to the active
    // token. With one profile the same section is headed "Accounts".
    QTest::newRow("2 profiles, 2 accounts")
        << 2 << 2
        << (QStringList{QStringLiteral("[API tokens]"), QStringLiteral("Acme Studio"),
                        QStringLiteral("Token \u2022\u20229f3c \u2713"),
                        QStringLiteral("[Accounts for this token]"), QStringLiteral("Acme"),
                        QStringLiteral("Fernbrook \u2713")} +
            tail);
}

void TestHeaders::menuSections() {
    QFETCH(int, profiles);
    QFETCH(int, accounts);
    QFETCH(QStringList, menu);
    // The fixture owns the store and is declared first, so the header, which holds a plain pointer
    // to the store, is destroyed before it.
    kittest::StoreFixture fixture;
    AppStore& store = *fixture.store;
    // This profile is in the list for all rows and is the active one. It has no name and is bound
    // to account a2, which gives the checked entries "Token ••9f3c" and "Fernbrook".
    std::vector<TokenProfile> list{
        profile(QStringLiteral("p2"), QString(), QStringLiteral("9f3c"), QStringLiteral("a2"))};
    // The second profile goes in front, so the active one is not the first in the menu. Code that
    // simply checked the first entry would fail here. The accounts below are ordered in the same
    // way.
    if (profiles == 2)
        list.insert(list.begin(), profile(QStringLiteral("p1"), QStringLiteral("Acme Studio"),
                                          QStringLiteral("a1b2")));
    setProfiles(store, list, QStringLiteral("p2"));
    std::vector<Account> all{Account{QStringLiteral("a2"), QStringLiteral("Fernbrook")}};
    if (accounts == 2)
        all.insert(all.begin(), Account{QStringLiteral("a1"), QStringLiteral("Acme")});
    store.setAccounts(all);
    TopHeader header(&store, QStringLiteral("Your "), QStringLiteral("domains"));
    // The caller takes over the menu that accountPopup() returns. Declared after the header, the
    // pointer deletes the menu first, while its possible parent still exists.
    std::unique_ptr<QMenu> popup(header.accountPopup());
    QCOMPARE(describe(popup.get()), menu);
}

void TestHeaders::menuShowsNamesAsTheyAre() {
    kittest::StoreFixture fixture;
    AppStore& store = *fixture.store;
    setProfiles(store,
                {profile(QStringLiteral("p1"), QStringLiteral("R&D <b>"), QStringLiteral("a1b2")),
                 profile(QStringLiteral("p2"), QStringLiteral("Ops"), QStringLiteral("9f3c"))},
                QStringLiteral("p1"));
    TopHeader header(&store, QStringLiteral("Your "), QStringLiteral("domains"));
    std::unique_ptr<QMenu> popup(header.accountPopup());
    // Qt reads a single ampersand in an action's text as the mark of a mnemonic and would not show
    // it, so the menu needs it doubled. The angle brackets stay as they are.
    QAction* rd = item(popup.get(), QStringLiteral("R&&D <b>"));
    QVERIFY(rd);
    QVERIFY(rd->shortcut().isEmpty());
    // The label in the bar carries the name without doubling. The accessible name says what the
    // control is for and is not the profile's name.
    QCOMPARE(header.menuLabel()->label(), QStringLiteral("R&D <b>"));
    QCOMPARE(header.menuLabel()->accessibleName(), QStringLiteral("Switch account or token"));
}

void TestHeaders::menuActions() {
    kittest::StoreFixture fixture;
    AppStore& store = *fixture.store;
    setProfiles(store,
                {profile(QStringLiteral("p1"), QStringLiteral("Acme Studio"),
                         QStringLiteral("a1b2"), QStringLiteral("a1")),
                 profile(QStringLiteral("p2"), QStringLiteral("Ops"), QStringLiteral("9f3c"))},
                QStringLiteral("p1"));
    store.setAccounts({Account{QStringLiteral("a1"), QStringLiteral("Acme")},
                       Account{QStringLiteral("a2"), QStringLiteral("Fernbrook")}});
    // Starts away from the domains, so that the jump back to them after choosing an account can be
    // seen.
    store.setRoute(route::R2{});
    TopHeader header(&store, QStringLiteral("Your "), QStringLiteral("domains"));

    // Choosing the active profile again changes nothing.
    QSignalSpy changes(&store, &AppStore::changed);
    // The spy above is created after the store has been staged, so it counts only what the menu's
    // entries cause.
    std::unique_ptr<QMenu> popup(header.accountPopup());
    item(popup.get(), QStringLiteral("Acme Studio"))->trigger();
    QCOMPARE(changes.count(), 0);
    QCOMPARE(store.prefs().activeProfileID, std::optional<QString>(QStringLiteral("p1")));

    // Choosing another account selects it for the active profile and shows the domains.
    item(popup.get(), QStringLiteral("Fernbrook"))->trigger();
    // One choice has three effects: the account id is stored in the active profile, the store
    // resolves it to that account, and the route leaves R2 for the domains.
    QCOMPARE(store.activeProfile()->accountID, std::optional<QString>(QStringLiteral("a2")));
    QCOMPARE(store.account()->id, QStringLiteral("a2"));
    QCOMPARE(store.route(), Route(route::Domains{}));
    // Asks for the menu again, since the check has to move from Acme to Fernbrook in a menu made
    // after the choice.
    std::unique_ptr<QMenu> again(header.accountPopup());
    QCOMPARE(item(again.get(), QStringLiteral("Fernbrook"))->icon().isNull(), false);
    QCOMPARE(item(again.get(), QStringLiteral("Acme"))->icon().isNull(), true);
}

void TestHeaders::createTokenOpensTheDashboard() {
    kittest::StoreFixture fixture;
    TopHeader header(fixture.store.get(), QStringLiteral("Your "), QStringLiteral("domains"));
    // Has to exist before the entry is triggered, because it collects the addresses opened from
    // then on.
    kittest::Browser browser;
    std::unique_ptr<QMenu> popup(header.accountPopup());
    item(popup.get(), QStringLiteral("Create token on Cloudflare \u2197"))->trigger();
    const QList<QUrl> page{QUrl(QStringLiteral("https://dash.cloudflare.com/profile/api-tokens"))};
    QCOMPARE(browser.opened(), page);

    // With an opener of its own the header goes through it, not the browser.
    QList<QUrl> opened;
    // The opener refers to a list local to this test, so the header may call it only while the
    // test runs.
    header.setUrlOpener([&opened](const QUrl& url) { opened.append(url); });
    std::unique_ptr<QMenu> again(header.accountPopup());
    item(again.get(), QStringLiteral("Create token on Cloudflare \u2197"))->trigger();
    QCOMPARE(opened, page);
    // Still the one address from the first trigger: the opener replaces the browser and is not
    // called in addition to it.
    QCOMPARE(browser.opened().size(), 1);
}

// The rows follow the order in which a label is sought: the active profile's name, then the end of
// its token, then the account's name, and the fixed word "Cloudflare" when there is neither
// profile nor account.
void TestHeaders::menuLabel_data() {
    QTest::addColumn<QString>("name"); // of the active profile; "-" for none active
    QTest::addColumn<int>("accounts");
    QTest::addColumn<QString>("label");
    QTest::newRow("named profile") << "Acme Studio" << 1 << "Acme Studio";
    QTest::newRow("unnamed profile") << "" << 1 << "Token \u2022\u2022a1b2";
    QTest::newRow("no profile, account") << "-" << 2 << "Acme";
    QTest::newRow("no profile, no account") << "-" << 0 << "Cloudflare";
}

void TestHeaders::menuLabel() {
    QFETCH(QString, name);
    QFETCH(int, accounts);
    QFETCH(QString, label);
    kittest::StoreFixture fixture;
    AppStore& store = *fixture.store;
    // A dash leaves the store without a profile of the test's making. It cannot be an empty
    // string, because that already stands for a profile without a name.
    if (name != QLatin1String("-"))
        setProfiles(store, {profile(QStringLiteral("p1"), name, QStringLiteral("a1b2"))},
                    QStringLiteral("p1"));
    std::vector<Account> list{Account{QStringLiteral("a1"), QStringLiteral("Acme")},
                              Account{QStringLiteral("a2"), QStringLiteral("Other")}};
    // Cuts the list to the wanted number from the end: 2 keeps both, 1 keeps Acme, 0 leaves none.
    // It must not exceed 2, or accounts with default values would be added.
    list.resize(std::size_t(accounts));
    store.setAccounts(list);
    // The text is checked twice, from the static function and on the widget, so that the two
    // cannot drift apart.
    QCOMPARE(TopHeader::accountLabel(store), label);
    TopHeader header(&store, QStringLiteral("Your "), QStringLiteral("domains"));
    QCOMPARE(header.menuLabel()->label(), label);
}

void TestHeaders::addTokenRemembersTheRoute_data() {
    QTest::addColumn<Route>("from");
    QTest::addColumn<Route>("back");
    QTest::newRow("domains") << Route(route::Domains{}) << Route(route::Domains{});
    QTest::newRow("r2") << Route(route::R2{}) << Route(route::R2{});
    // When Settings is already shown, the route to return to is kept. Storing the current route
    // here would make Settings its own way back, and the user could not leave it.
    QTest::newRow("settings keeps its way back")
        << Route(route::Settings{}) << Route(route::Workers{});
}

void TestHeaders::addTokenRemembersTheRoute() {
    QFETCH(Route, from);
    QFETCH(Route, back);
    kittest::StoreFixture fixture;
    AppStore& store = *fixture.store;
    // A return route that differs from the first two starting points shows that those rows
    // overwrite it, while the third row has to find it untouched.
    store.setSettingsReturn(route::Workers{});
    store.setRoute(from);
    TopHeader header(&store, QStringLiteral("Your "), QStringLiteral("domains"));
    std::unique_ptr<QMenu> popup(header.accountPopup());
    item(popup.get(), QStringLiteral("Add API token\u2026"))->trigger();
    // The entry raises the adding flag, goes to Settings and records the way back. All three are
    // needed for the form to open and to be left again.
    QVERIFY(store.addingToken());
    QCOMPARE(store.route(), Route(route::Settings{}));
    QCOMPARE(store.settingsReturn(), back);
}

void TestHeaders::settingsAndRefresh() {
    kittest::StoreFixture fixture;
    AppStore& store = *fixture.store;
    const Zone z = zone(QStringLiteral("z1"), QStringLiteral("example.com"));
    // The route carries the zone's id, and the Settings button later has to hand this same route
    // on as the way back.
    store.setRoute(route::Overview{z.id});
    DomainHeader header(&store, z);
    kittest::layOut(&header, QSize(380, header.sizeHint().height()));
    // The buttons are used by index below, so the order of the header's children matters. The
    // accessible names are compared first to catch a changed order before anything is clicked.
    auto buttons = header.findChildren<IconButton*>();
    QCOMPARE(buttons.size(), 3);
    QCOMPARE(buttons[0]->accessibleName(), QStringLiteral("Back to domains"));
    QCOMPARE(buttons[1]->accessibleName(), QStringLiteral("Refresh"));
    QCOMPARE(buttons[2]->accessibleName(), QStringLiteral("Settings"));
    QCOMPARE(buttons[2]->symbol(), Kit::Symbol("slider.horizontal.3"));
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    // The way back is the route from before the click. It has to be saved before the route
    // changes, otherwise it would already be Settings.
    QCOMPARE(store.settingsReturn(), Route(route::Overview{z.id}));
    QCOMPARE(store.route(), Route(route::Settings{}));
    // Refresh dims while the store loads and stays pressable; without a token it does nothing.
    QVERIFY(!header.refresh()->spinning());
    // Loading is set directly, without a request behind it. The header picks it up only in sync().
    store.setLoading(true);
    header.sync();
    QVERIFY(header.refresh()->spinning());
    // The click must not clear the loading state: the store has no token, so there is nothing to
    // fetch and the flag stays as it was set.
    QTest::mouseClick(header.refresh(), Qt::LeftButton);
    QVERIFY(store.loading());
    // The current route is Settings at this point, and the button still leads to the domains. It
    // goes to a fixed place and not one step back.
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    QCOMPARE(store.route(), Route(route::Domains{}));
}

void TestHeaders::headerFrame() {
    kittest::StoreFixture fixture;
    TopHeader top(fixture.store.get(), QStringLiteral("Your "), QStringLiteral("domains"));
    kittest::layOut(&top, QSize(380, top.sizeHint().height()));
    QVERIFY(top.height() >= 52);
    auto* badge = top.findChild<Kit::Badge*>();
    QVERIFY(badge);
    QCOMPARE(badge->geometry().topLeft().x(), 14);
    QCOMPARE(badge->size(), QSize(28, 28));
    // QRect::right() is the last column inside, x + width - 1, so 1 is added to get the edge. The
    // button ends at 380 - 12 = 368. The gap on the next line subtracts 1 for the same reason.
    QCOMPARE(top.settings()->geometry().right() + 1, 380 - 12);
    QCOMPARE(top.settings()->x() - top.refresh()->geometry().right() - 1, 8);
    // The 12 added and the 12 subtracted cancel out, so the height is the label's lower edge plus
    // 10, but at least 52. A label ending at 42 gives 52, and one ending at 45 gives 55.
    QCOMPARE(
        top.height(),
        std::max(52, 12 + top.menuLabel()->mapTo(&top, QPoint(0, top.menuLabel()->height())).y() -
                         12 + 10));
    const QImage image = kittest::render(&top);
    // Taken 2 points inside the left edge at half of the badge's 28 points, which keeps clear of
    // the corners and of what is drawn in the middle.
    KIT_COMPARE_COLOR(kittest::at(image, badge->x() + 2, badge->y() + 14), HL::stone); // the badge
    // The content lies between 12 above and 10 below, so its centre is one point under the middle
    // of the bar. At a height of 52 it runs from 12 to 42, with its centre at 27.
    QCOMPARE(badge->y() + 14, top.height() / 2 + 1);                                   // centred
    KIT_COMPARE_COLOR(kittest::at(image, 5, 5), QColor(Qt::white)); // no background
}

void TestHeaders::syncsInPlace() {
    kittest::StoreFixture fixture;
    AppStore& store = *fixture.store;
    setProfiles(store,
                {profile(QStringLiteral("p1"), QStringLiteral("Acme"), QStringLiteral("a1b2"))},
                QStringLiteral("p1"));
    TopHeader header(&store, QStringLiteral("Your "), QStringLiteral("domains"));
    kittest::layOut(&header, QSize(380, 60));
    // The same widgets stay on screen: nothing is torn down and built again.
    const QPointer<Kit::MenuLabel> label = header.menuLabel();
    const QPointer<IconButton> refresh = header.refresh();
    setProfiles(store, {profile(QStringLiteral("p1"), QString(), QStringLiteral("a1b2"))},
                QStringLiteral("p1"));
    store.setLoading(true);
    // Without this the next two checks could pass merely because a queued change had not arrived
    // yet.
    settle();
    QCOMPARE(label->label(), QStringLiteral("Acme")); // the bar does not listen to the store
    QVERIFY(!refresh->spinning());
    header.sync();
    QVERIFY(label);
    QCOMPARE(header.menuLabel(), label.data());
    // The profile has lost its name, so the label falls back to the end of its token.
    QCOMPARE(label->label(), QStringLiteral("Token \u2022\u2022a1b2"));
    QVERIFY(refresh);
    QCOMPARE(header.refresh(), refresh.data());
    QVERIFY(refresh->spinning());
}

// The name is cut at the first dot, and the dot goes with the accented part. Joining both parts
// gives the name back in each row.
void TestHeaders::splitName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("accent");
    QTest::newRow("one dot") << "example.com"
                             << "example"
                             << ".com";
    // The suffix is not looked up: the cut is after "shop", and "example" falls into the accented
    // part although it belongs to the registered name.
    QTest::newRow("two-part suffix") << "shop.example.co.uk"
                                     << "shop"
                                     << ".example.co.uk";
    QTest::newRow("no dot") << "localhost"
                            << "localhost"
                            << "";
    // The first dot is at position 0, so the plain part is empty and the whole name is accented.
    QTest::newRow("leading dot") << ".hidden"
                                 << ""
                                 << ".hidden";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestHeaders::splitName() {
    QFETCH(QString, name);
    QFETCH(QString, plain);
    QFETCH(QString, accent);
    const auto [p, a] = DomainHeader::splitName(name);
    QCOMPARE(p, plain);
    QCOMPARE(a, accent);
}

// The endings " Website" and " Plan" are dropped from the plan's name, each with its leading space
// and in this exact case. Without a plan or a name the result is "Free".
void TestHeaders::planName_data() {
    QTest::addColumn<bool>("hasPlan");
    QTest::addColumn<QString>("name"); // "-" for a plan without a name
    QTest::addColumn<QString>("shown");
    QTest::newRow("no plan") << false << ""
                             << "Free";
    QTest::newRow("plan without a name") << true << "-"
                                         << "Free";
    QTest::newRow("Free Website") << true << "Free Website"
                                  << "Free";
    QTest::newRow("Pro Plan") << true << "Pro Plan"
                              << "Pro";
    QTest::newRow("Business") << true << "Business"
                              << "Business";
    // Both words go, so removing just one ending per name would not be enough: "Enterprise Website
    // Plan" leaves "Enterprise".
    QTest::newRow("both words") << true << "Enterprise Website Plan"
                                << "Enterprise";
    QTest::newRow("only with a space before") << true << "Plan B"
                                              << "Plan B";
    QTest::newRow("case matters") << true << "Pro plan"
                                  << "Pro plan";
}

void TestHeaders::planName() {
    QFETCH(bool, hasPlan);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    std::optional<Zone::Plan> plan;
    // This keeps two kinds of absence apart: no plan at all, and a plan whose name is missing.
    // Both have to come out as "Free".
    if (hasPlan)
        plan = Zone::Plan{name == QLatin1String("-") ? std::nullopt : std::optional<QString>(name)};
    const Zone z = zone(QStringLiteral("z"), QStringLiteral("example.com"),
                        QStringLiteral("active"), false, plan);
    QCOMPARE(DomainHeader::planName(z), shown);
    // The line puts its own lower-case "plan" after the shortened name, which is why the word is
    // removed first: "Pro Plan" reads "Active · Pro plan". A name that keeps the word shows it
    // twice, as in "Plan B plan".
    QCOMPARE(DomainHeader::statusText(z),
             QStringLiteral("Active \u00b7 ") + shown + QStringLiteral(" plan"));
}

void TestHeaders::domainHeaderStatus() {
    kittest::StoreFixture fixture;
    AppStore& store = *fixture.store;
    const Zone z =
        zone(QStringLiteral("z1"), QStringLiteral("shop.example.co.uk"), QStringLiteral("active"),
             std::nullopt, Zone::Plan{QStringLiteral("Pro Plan")});
    DomainHeader header(&store, z);
    kittest::layOut(&header, QSize(380, header.sizeHint().height()));
    QCOMPARE(header.title()->plain(), QStringLiteral("shop"));
    QCOMPARE(header.title()->accent(), QStringLiteral(".example.co.uk"));
    QCOMPARE(header.status()->text(), QStringLiteral("Active \u00b7 Pro plan"));
    // The store has no certificate for the zone yet, and that does not count as pending.
    QCOMPARE(header.dot()->color(), HL::emerald);
    QCOMPARE(header.status()->x() - header.dot()->geometry().right() - 1, 4);
    QHash<QString, CertInfo> certs;
    // Certificates are found by zone id. The first field marks this one as pending, which turns
    // the dot amber although the zone itself is still active.
    certs.insert(z.id, CertInfo{true, std::nullopt});
    store.setCerts(certs);
    header.sync();
    QCOMPARE(header.dot()->color(), HL::amber);
    // The pending certificate stays in the store, so this also shows that paused outranks it.
    // setZone() updates the dot and the text without a further sync().
    Zone paused = z;
    paused.paused = true;
    header.setZone(paused);
    QCOMPARE(header.dot()->color(), HL::faint);
    QCOMPARE(header.status()->text(), QStringLiteral("Paused \u00b7 Pro plan"));
}

// The rule is read from the top: a paused zone is faint whatever else holds; a zone whose status
// is exactly "active" is emerald unless its certificate is pending; anything else is amber.
void TestHeaders::zoneStatus_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("paused"); // -1 absent, 0 false, 1 true
    QTest::addColumn<int>("cert");   // -1 none, 0 not pending, 1 pending
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("word");
    QTest::newRow("active") << "active" << -1 << -1 << HL::emerald << "Active";
    QTest::newRow("active, not paused") << "active" << 0 << 0 << HL::emerald << "Active";
    QTest::newRow("active, pending certificate") << "active" << -1 << 1 << HL::amber << "Active";
    QTest::newRow("paused wins") << "active" << 1 << 1 << HL::faint << "Paused";
    QTest::newRow("paused, other status") << "pending" << 1 << -1 << HL::faint << "Paused";
    QTest::newRow("pending") << "pending" << 0 << 0 << HL::amber << "Pending";
    // Only the first letter is raised and the rest is left alone, so "moVed" becomes "MoVed".
    QTest::newRow("only the first letter") << "moVed" << -1 << -1 << HL::amber << "MoVed";
    // The word looks the same as for an active zone but the colour differs, because the status is
    // compared with its case and "Active" is not "active".
    QTest::newRow("exact match only") << "Active" << -1 << -1 << HL::amber << "Active";
    QTest::newRow("empty") << "" << -1 << -1 << HL::amber << "";
}

void TestHeaders::zoneStatus() {
    QFETCH(QString, status);
    QFETCH(int, paused);
    QFETCH(int, cert);
    QFETCH(QColor, color);
    QFETCH(QString, word);
    // The numbers are turned into optional values: -1 gives none, and 0 and 1 give false and true.
    // A plain bool column could not express the absent case.
    const Zone z = zone(QStringLiteral("z"), QStringLiteral("example.com"), status,
                        paused < 0 ? std::nullopt : std::optional<bool>(paused == 1));
    const std::optional<CertInfo> info =
        cert < 0 ? std::nullopt : std::optional(CertInfo{cert == 1, std::nullopt});
    QCOMPARE(ZoneStatus::color(z, info), color);
    QCOMPARE(ZoneStatus::word(z), word);
}

void TestHeaders::accountTabs() {
    kittest::StoreFixture fixture;
    AppStore& store = *fixture.store;
    AccountTabs tabs(&store, 0);
    kittest::layOut(&tabs, QSize(380, tabs.sizeHint().height()));
    // The strip keeps 14 points on either side, 380 - 28 = 352 wide, and leaves its 10 points of
    // spacing below the 30 of the control, not above.
    QCOMPARE(tabs.seg()->geometry(), QRect(14, 0, 380 - 28, 30));
    QCOMPARE(tabs.height(), 30 + 10);
    const auto segments = tabs.seg()->segments();
    QCOMPARE(segments[0]->accessibleName(), QStringLiteral("Domains"));
    // Domains is clicked last, when the route is Workers. Clicked first it would prove nothing if
    // the store already started there.
    QTest::mouseClick(segments[1], Qt::LeftButton);
    QCOMPARE(store.route(), Route(route::R2{}));
    QTest::mouseClick(segments[2], Qt::LeftButton);
    QCOMPARE(store.route(), Route(route::Workers{}));
    QTest::mouseClick(segments[0], Qt::LeftButton);
    QCOMPARE(store.route(), Route(route::Domains{}));
    QCOMPARE(tabs.seg()->selected(), 0); // the screen says which tab is shown
}

void TestHeaders::domainTabs() {
    kittest::StoreFixture fixture;
    AppStore& store = *fixture.store;
    // The zone's id goes into the routes of all three tabs, so an id used nowhere else shows that
    // it is passed on. The last argument is the tab shown at first, and that one is clicked last.
    DomainTabs tabs(&store, zone(QStringLiteral("z9"), QStringLiteral("example.com")), 1);
    kittest::layOut(&tabs, QSize(380, tabs.sizeHint().height()));
    const auto segments = tabs.seg()->segments();
    QCOMPARE(segments[2]->accessibleName(), QStringLiteral("Traffic"));
    QTest::mouseClick(segments[2], Qt::LeftButton);
    QCOMPARE(store.route(), Route(route::Traffic{QStringLiteral("z9")}));
    QTest::mouseClick(segments[0], Qt::LeftButton);
    QCOMPARE(store.route(), Route(route::Overview{QStringLiteral("z9")}));
    QTest::mouseClick(segments[1], Qt::LeftButton);
    QCOMPARE(store.route(), Route(route::DNS{QStringLiteral("z9")}));
}

void TestHeaders::subHeader() {
    int backs = 0;
    // The fourth argument asks for a monospaced second line, and the last is called when the back
    // button is clicked.
    SubHeader header(QStringLiteral("Edit "), QStringLiteral("record"),
                     QStringLiteral("www.example.com"), true, [&backs] { ++backs; });
    kittest::layOut(&header, QSize(380, header.sizeHint().height()));
    QCOMPARE(header.back()->accessibleName(), QStringLiteral("Back"));
    QCOMPARE(header.back()->x(), 12);
    QTest::mouseClick(header.back(), Qt::LeftButton);
    QCOMPARE(backs, 1);
    QCOMPARE(header.trailing()->font().family(), Kit::family(Kit::Design::mono));
    QCOMPARE(header.trailing()->color(), HL::muted);
    QCOMPARE(header.trailing()->y() - header.title()->geometry().bottom() - 1, 1);
    // Removing the text hides the label. The widget itself stays, so trailing() can still be used.
    header.setTrailing(std::nullopt);
    QVERIFY(header.trailing()->isHidden());

    // With a second line, monospaced or not, a sub-screen's header is as high as the top
    // header and a zone's header.
    kittest::StoreFixture fixture;
    TopHeader top(fixture.store.get(), QStringLiteral("Your "), QStringLiteral("domains"));
    // This variable hides the helper function of the same name for the rest of the test, so the
    // fields are filled in by hand.
    Zone zone;
    zone.id = QStringLiteral("z");
    zone.name = QStringLiteral("example.com");
    zone.status = QStringLiteral("active");
    DomainHeader domain(fixture.store.get(), zone);
    for (const bool mono : {true, false}) {
        SubHeader sub(QStringLiteral("Purge "), QStringLiteral("cache"),
                      QStringLiteral("example.com"), mono, [] {});
        // Compares the size hints and not laid-out heights, so none of the headers has to be
        // placed first. If one differed, the content below would jump when moving between these
        // screens.
        QCOMPARE(sub.sizeHint().height(), top.sizeHint().height());
        QCOMPARE(sub.sizeHint().height(), domain.sizeHint().height());
    }
}

// Creates the QApplication that the widgets need and runs the slots. The moc file is included
// after it because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestHeaders)
#include "tst_headers.moc"
