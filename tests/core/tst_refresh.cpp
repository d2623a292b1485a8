// The refresh cycle against the fake API: what a zone-list failure leaves, stale results after a
// token switch, the popover's staleness rule, the timer and the account switch.

#include "StoreFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QThreadPool>
#include <QUrlQuery>

using namespace fixture;

namespace {

const QByteArray acme = account("acc-1", "Acme");
const QByteArray other = account("acc-2", "Other");

QStringList zoneIDs(const AppStore& store) {
    QStringList ids;
    for (const Zone& z : store.zones())
        ids << z.id;
    return ids;
}

// A store with one saved token whose first refresh has finished.
std::unique_ptr<AppStore> signedIn(Store& f, const QString& token = QStringLiteral("tok-aaaa")) {
    auto store = f.make();
    if (!await(store->saveToken(token, QStringLiteral("Mine"))))
        return nullptr;
    if (!settle(*store))
        return nullptr;
    return store;
}

// The query of the last zone-list request; the cycle sends other requests after it.
QByteArray lastZonesQuery(const FakeServer& server) {
    QByteArray query;
    for (const RecordedRequest& r : server.requests())
        if (r.path == api + "/zones")
            query = r.query;
    return query;
}

CapState capState(const AppStore& store, const QString& title) {
    for (const Capability& c : store.caps())
        if (c.title == title)
            return c.state;
    return CapState::unknown;
}

} // namespace

class TestRefresh : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void zoneFailure_data();
    void zoneFailure();
    void successfulCycle();
    void accountsDerivedFromZones();
    void loadAccountsFixesTheProfile_data();
    void loadAccountsFixesTheProfile();
    void tokenSwitchWhileAccountsLoad();
    void tokenSwitchWhileZonesLoad();
    void popoverStaleness_data();
    void popoverStaleness();
    void timerInterval_data();
    void timerInterval();
    void timerRefreshesAndDropsTicksDuringACycle();
    void accountSwitch();
    void accountSwitchDuringARefreshRunsOneMore();
    void accountsFromZones();
    void sparklinesAndCertificatesTogether();
    void tokenSwitchAtEachWait_data();
    void tokenSwitchAtEachWait();
    void profileSwitchDropsTheOldTokensAccounts();
    void accountSwitchDropsTheRunningCycle_data();
    void accountSwitchDropsTheRunningCycle();
    void replacedZoneListDropsStaleEntries();
    void timerCatchesUpAfterSuspend();
};

void TestRefresh::zoneFailure_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("tokenValid"); // -1 unchanged (true from the first cycle), 0 false
    QTest::addColumn<int>("zonesRow");   // CapState after the failure

    QTest::newRow("403/10000") << 403 << refused(10000, "Authentication error") << false
                               << "Authentication error" << 0 << int(CapState::none);
    QTest::newRow("401") << 401 << refused(0, "Invalid API Token") << false << "Invalid API Token"
                         << 0 << int(CapState::none);
    QTest::newRow("400/9109") << 400 << refused(9109, "Unauthorized") << false << "Unauthorized"
                              << 0 << int(CapState::none);
    QTest::newRow("500") << 500 << refused(1000, "Server trouble") << false << "Server trouble"
                         << -1 << int(CapState::read);
    QTest::newRow("connection dropped")
        << 0 << QByteArray() << true << "" << -1 << int(CapState::read);
}

void TestRefresh::zoneFailure() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, drop);
    QFETCH(QString, error);
    QFETCH(int, tokenValid);
    QFETCH(int, zonesRow);

    Store f;
    f.serve({zone("z1", "one.com"), zone("z2", "two.com")}, {acme});
    auto store = signedIn(f);
    QVERIFY(store);
    QCOMPARE(zoneIDs(*store), (QStringList{"z1", "z2"}));
    const std::optional<QDateTime> stamped = store->lastUpdated();
    QVERIFY(stamped);

    ScriptedReply failure = ScriptedReply::json(status, body);
    failure.drop = drop;
    f.server.script("GET", api + "/zones", {failure});
    f.clock = f.clock.addSecs(600);
    await(store->refreshAll());

    QVERIFY(!store->loading());
    QVERIFY(store->error());
    if (!error.isEmpty())
        QCOMPARE(*store->error(), error);
    QCOMPARE(zoneIDs(*store), (QStringList{"z1", "z2"})); // kept on screen
    QCOMPARE(store->lastUpdated(), stamped);
    QCOMPARE(store->tokenValid(),
             tokenValid < 0 ? std::optional<bool>(true) : std::optional<bool>(false));
    QCOMPARE(int(capState(*store, QStringLiteral("Zones, DNS, SSL"))), zonesRow);

    // The next good cycle clears the error.
    f.serve({zone("z3", "three.com")}, {acme});
    await(store->refreshAll());
    QCOMPARE(store->error(), std::nullopt);
    QCOMPARE(zoneIDs(*store), QStringList{"z3"});
}

void TestRefresh::successfulCycle() {
    Store f;
    f.serve({zone("z1", "one.com", acme)}, {acme, other});
    auto store = signedIn(f);
    QVERIFY(store);
    QCOMPARE(store->tokenValid(), true);
    QCOMPARE(capState(*store, QStringLiteral("Zones, DNS, SSL")), CapState::read);
    QCOMPARE(store->lastUpdated(), f.clock);
    QCOMPARE(store->accounts().size(), size_t(2));
    // The zones are asked for the selected account, 50 a page.
    const RecordedRequest zones = [&] {
        for (const RecordedRequest& r : f.server.requests())
            if (r.path == api + "/zones" && r.query.contains("account.id"))
                return r;
        return RecordedRequest();
    }();
    QCOMPARE(zones.query, QByteArray("account.id=acc-1&page=1&per_page=50"));
}

void TestRefresh::accountsDerivedFromZones() {
    Store f;
    f.serve({zone("z1", "one.com", other), zone("z2", "two.com", acme)}, {});
    f.server.onJson("GET", api + "/accounts", 403, refused(9109, "No"));
    auto store = f.make();
    QVERIFY(await(store->saveToken(QStringLiteral("tok-aaaa"), QStringLiteral("Mine"))));
    QVERIFY(settle(*store));
    // No account was known, so the zones were asked for without one.
    QCOMPARE(lastZonesQuery(f.server), QByteArray("page=1&per_page=50"));
    QCOMPARE(store->accounts().size(), size_t(2));
    QCOMPARE(store->accounts().front().id, QStringLiteral("acc-2"));
    QCOMPARE(store->account()->id, QStringLiteral("acc-2"));
}

void TestRefresh::loadAccountsFixesTheProfile_data() {
    QTest::addColumn<QString>("storedAccount"); // "" for none
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("name");
    QTest::newRow("no account: the first") << ""
                                           << "Mine"
                                           << "acc-1"
                                           << "Mine";
    QTest::newRow("stale account: the first") << "acc-gone"
                                              << "Mine"
                                              << "acc-1"
                                              << "Mine";
    QTest::newRow("listed account kept") << "acc-2"
                                         << "Mine"
                                         << "acc-2"
                                         << "Mine";
    QTest::newRow("unnamed takes the first account's name") << "acc-2"
                                                            << ""
                                                            << "acc-2"
                                                            << "Acme";
}

void TestRefresh::loadAccountsFixesTheProfile() {
    QFETCH(QString, storedAccount);
    QFETCH(QString, storedName);
    QFETCH(QString, account);
    QFETCH(QString, name);
    Store f;
    f.serve({}, {acme, other});
    Keychain::save(QStringLiteral("tok-aaaa"), keychainAccount(QStringLiteral("P")));
    {
        Prefs prefs;
        TokenProfile p{QStringLiteral("P"), storedName, QStringLiteral("aaaa"), std::nullopt};
        if (!storedAccount.isEmpty())
            p.accountID = storedAccount;
        prefs.profiles = {p};
        prefs.activeProfileID = QStringLiteral("P");
        Defaults file(f.prefsPath());
        prefs.save(file);
    }
    auto store = f.make();
    await(store->bootstrap());
    QVERIFY(settle(*store));
    QCOMPARE(store->activeProfile()->accountID, account);
    QCOMPARE(store->activeProfile()->name, name);
    QCOMPARE(store->account()->id, account);
}

void TestRefresh::tokenSwitchWhileAccountsLoad() {
    Store f;
    f.serve({zone("z-new", "new.com")}, {});
    auto store = f.make();
    QVERIFY(saveTwoTokens(*store));
    const QString a = store->prefs().profiles.front().id;

    // The old token's account list is held; the new token's comes at once.
    ScriptedReply held = ScriptedReply::json(200, ok(list({other})));
    held.hold = true;
    f.server.script("GET", api + "/accounts", {held, ScriptedReply::json(200, ok(list({acme})))});
    store->setAccounts({});
    QCoro::Task<> old = store->refreshAll();
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));

    await(store->activate(a, true));
    QVERIFY(settle(*store));
    QCOMPARE(store->accounts().size(), size_t(1));
    QCOMPARE(store->accounts().front().id, QStringLiteral("acc-1"));
    f.server.release();
    await(std::move(old));
    QVERIFY(settle(*store));
    // The old list was dropped, and the old cycle's own zone answer too.
    QCOMPARE(store->accounts().front().id, QStringLiteral("acc-1"));
    QCOMPARE(store->tokenTail(), QStringLiteral("aaaa"));
    QVERIFY(!store->loading());
}

void TestRefresh::tokenSwitchWhileZonesLoad() {
    Store f;
    f.serve({zone("z-a", "a.com")}, {acme});
    auto store = f.make();
    QVERIFY(saveTwoTokens(*store));
    const QString a = store->prefs().profiles.front().id;
    f.server.clearRequests();

    // The running cycle's zone list is held; the new token's cycle is held as well, so that
    // its `loading` is visible when the old answer arrives.
    ScriptedReply oldZones = ScriptedReply::json(200, ok(list({zone("z-old", "old.com")})));
    oldZones.hold = true;
    ScriptedReply newZones = ScriptedReply::json(200, ok(list({zone("z-new", "new.com")})));
    newZones.hold = true;
    f.server.script("GET", api + "/zones", {oldZones, newZones});
    QCoro::Task<> old = store->refreshAll();
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));

    await(store->activate(a, false));
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 2; }));
    QVERIFY(store->loading()); // the new token's cycle
    QVERIFY(store->zones().empty());

    f.server.release();
    await(std::move(old));
    QVERIFY(settle(*store));
    QCOMPARE(zoneIDs(*store), QStringList{"z-new"});
    QCOMPARE(store->tokenTail(), QStringLiteral("aaaa"));
}

void TestRefresh::popoverStaleness_data() {
    QTest::addColumn<int>("ageMs"); // -1: never refreshed
    QTest::addColumn<bool>("refreshes");
    QTest::newRow("fresh") << 5000 << false;
    QTest::newRow("exactly 30.0 s") << 30000 << false;
    QTest::newRow("30.001 s") << 30001 << true;
    QTest::newRow("31 s") << 31000 << true;
    QTest::newRow("never refreshed") << -1 << true;
}

void TestRefresh::popoverStaleness() {
    QFETCH(int, ageMs);
    QFETCH(bool, refreshes);
    Store f;
    f.serve({zone("z1", "one.com")}, {acme});
    auto store = signedIn(f);
    QVERIFY(store);
    if (ageMs < 0)
        store->setLastUpdated(std::nullopt);
    else
        f.clock = store->lastUpdated()->addMSecs(ageMs);
    const int before = f.count("GET", "/zones");
    store->popoverOpened();
    QVERIFY(settle(*store));
    QCOMPARE(f.count("GET", "/zones") - before, refreshes ? 1 : 0);

    // Without a token, opening the popover does nothing.
    await(store->signOut());
    store->popoverOpened();
    QVERIFY(settle(*store));
    QCOMPARE(f.count("GET", "/zones") - before, refreshes ? 1 : 0);
}

void TestRefresh::timerInterval_data() {
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<qint64>("minutes");
    QTest::newRow("0") << qint64(0) << qint64(1);
    QTest::newRow("1") << qint64(1) << qint64(1);
    QTest::newRow("negative") << qint64(-7) << qint64(1);
    QTest::newRow("2") << qint64(2) << qint64(2);
    QTest::newRow("30") << qint64(30) << qint64(30);
    QTest::newRow("largest") << std::numeric_limits<qint64>::max()
                             << std::numeric_limits<qint64>::max();
}

void TestRefresh::timerInterval() {
    QFETCH(qint64, stored);
    QFETCH(qint64, minutes);
    Store f;
    f.minute = std::chrono::milliseconds(40);
    f.serve({}, {acme});
    auto store = signedIn(f);
    QVERIFY(store);
    store->updatePrefs([stored](Prefs& p) { p.refreshMinutes = stored; });
    if (stored == 2) // unchanged from the default: no restart, the same interval
        QCOMPARE(store->timerMinutes(), std::optional<qint64>(2));
    QCOMPARE(store->timerMinutes(), std::optional<qint64>(minutes));
    // A long interval does not fire early: no refresh within a few short minutes.
    if (minutes >= 30) {
        const int before = f.count("GET", "/zones");
        QTest::qWait(200);
        QCOMPARE(f.count("GET", "/zones"), before);
    }
}

void TestRefresh::timerRefreshesAndDropsTicksDuringACycle() {
    Store f;
    f.minute = std::chrono::milliseconds(40);
    f.serve({zone("z1", "one.com")}, {acme});
    auto store = signedIn(f);
    QVERIFY(store);
    store->updatePrefs([](Prefs& p) { p.refreshMinutes = 1; }); // one 40 ms minute
    const int before = f.count("GET", "/zones");
    QVERIFY(QTest::qWaitFor([&] { return f.count("GET", "/zones") >= before + 2; }, 20000));

    // A user's cycle holds the zone list; ticks meanwhile start nothing.
    ScriptedReply held = ScriptedReply::json(200, ok(list({zone("z1", "one.com")})));
    held.hold = true;
    f.server.script("GET", api + "/zones", {held});
    QCoro::Task<> user = store->refreshAll();
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));
    const int during = f.count("GET", "/zones");
    QTest::qWait(200); // five timer minutes
    QCOMPARE(f.count("GET", "/zones"), during);
    QCOMPARE(f.server.heldCount(), 1);
    f.server.release();
    // After the cycle ends, the timer goes on.
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));
    f.server.script("GET", api + "/zones", {ScriptedReply::json(200, ok(list({})))});
    f.server.release();
    await(store->signOut());
    await(std::move(user));
}

void TestRefresh::accountSwitch() {
    Store f;
    f.serve({zone("z1", "one.com")}, {acme, other});
    auto store = signedIn(f);
    QVERIFY(store);
    store->setRoute(route::Overview{QStringLiteral("z1")});
    store->setTokenValid(true);
    const int before = f.count("GET", "/zones");

    // The selected account again: nothing.
    store->selectAccount(store->accounts().front());
    QVERIFY(settle(*store));
    QCOMPARE(f.count("GET", "/zones"), before);
    QCOMPARE(store->zones().size(), size_t(1));

    const qint64 session = store->session();
    store->selectAccount(store->accounts().back());
    QVERIFY(store->zones().empty());
    QCOMPARE(store->route(), Route(route::Domains{}));
    QCOMPARE(store->activeProfile()->accountID, QStringLiteral("acc-2"));
    QCOMPARE(store->accounts().size(), size_t(2)); // kept
    QCOMPARE(store->tokenValid(), true);
    QVERIFY(settle(*store));
    QCOMPARE(store->session(), session);
    QCOMPARE(f.count("GET", "/zones"), before + 1);
    QVERIFY(lastZonesQuery(f.server).contains("account.id=acc-2"));
}

void TestRefresh::accountSwitchDuringARefreshRunsOneMore() {
    Store f;
    f.serve({zone("z1", "one.com")}, {acme, other});
    auto store = signedIn(f);
    QVERIFY(store);
    ScriptedReply held = ScriptedReply::json(200, ok(list({zone("z-acme", "acme.com")})));
    held.hold = true;
    f.server.script("GET", api + "/zones",
                    {held, ScriptedReply::json(200, ok(list({zone("z-other", "other.com")})))});
    QCoro::Task<> running = store->refreshAll();
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));

    store->selectAccount(store->accounts().back());
    f.server.release();
    await(std::move(running));
    // The running cycle finished with the previous account; one more followed at once.
    QVERIFY(QTest::qWaitFor([&] { return zoneIDs(*store) == QStringList{"z-other"}; }));
    QVERIFY(settle(*store));
    QVERIFY(lastZonesQuery(f.server).contains("account.id=acc-2"));
}

void TestRefresh::accountsFromZones() {
    const Account x{QStringLiteral("x"), QStringLiteral("X first")};
    const Account y{QStringLiteral("y"), QStringLiteral("Y")};
    std::vector<Zone> zones(4);
    zones[0].account = x;
    zones[1].account = y;
    zones[2].account = Account{QStringLiteral("x"), QStringLiteral("X again")};
    const std::vector<Account> got = AppStore::accounts(zones);
    QCOMPARE(got, (std::vector<Account>{x, y}));
}

// The sparkline queries and the certificate requests are in flight at the same time, and the
// cycle goes on to the DNS-edit probe only when both have been answered.
void TestRefresh::sparklinesAndCertificatesTogether() {
    Store f;
    f.serve({zone("z1", "one.com"), zone("z2", "two.com")}, {acme});
    auto store = signedIn(f);
    QVERIFY(store);
    f.server.setResponder([&f](const RecordedRequest& r) -> std::optional<ScriptedReply> {
        if (r.path != api + "/graphql" && !r.path.endsWith("/ssl/certificate_packs"))
            return std::nullopt;
        ScriptedReply reply = r.method == "POST"
                                  ? ScriptedReply::json(200, R"({"data":{"viewer":{"zones":[]}}})")
                                  : ScriptedReply::json(200, ok("[]"));
        reply.hold = true;
        return reply;
    });
    f.server.clearRequests();
    store->setDnsEditMap({});

    QCoro::Task<> cycle = store->refreshAll();
    // One analytics query for both zones and one certificate request per zone, all held.
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 3; }, 20000));
    QCOMPARE(f.count("POST", "/graphql"), 1);
    QCOMPARE(f.count("GET", "/zones/z1/ssl/certificate_packs"), 1);
    QCOMPARE(f.count("GET", "/zones/z2/ssl/certificate_packs"), 1);
    QCOMPARE(f.count("PATCH", "/zones/z1/dns_records/00000000000000000000000000000000"), 0);

    f.server.setResponder({});
    f.server.release();
    await(std::move(cycle));
    QCOMPARE(store->certs().size(), qsizetype(2));
    QCOMPARE(f.count("PATCH", "/zones/z1/dns_records/00000000000000000000000000000000"), 1);
}

QTEST_GUILESS_MAIN(TestRefresh)
#include "tst_refresh.moc"

namespace {

// The cycle's steps after the zone list: one hour of `requests(tag)` per zone asked for, no
// certificates, and a refused DNS-edit probe.
std::optional<ScriptedReply> restOfCycle(const RecordedRequest& r, const QByteArray& path,
                                         int (*requests)(const QJsonValue& tag)) {
    if (r.method == "POST" && path == "/graphql") {
        QJsonArray zones;
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        for (const QJsonValue& tag : body.value("variables").toObject().value("tags").toArray())
            zones.append(QJsonObject{
                {"zoneTag", tag},
                {"hourly", QJsonArray{QJsonObject{
                               {"dimensions", QJsonObject{{"datetime", "2024-05-01T09:00:00Z"}}},
                               {"sum", QJsonObject{{"requests", requests(tag)}}}}}}});
        return ScriptedReply::json(
            200, QJsonDocument(
                     QJsonObject{{"data", QJsonObject{{"viewer", QJsonObject{{"zones", zones}}}}}})
                     .toJson(QJsonDocument::Compact));
    }
    if (r.method == "GET" && path.endsWith("/ssl/certificate_packs"))
        return ScriptedReply::json(200, ok("[]"));
    if (r.method == "PATCH" && path.contains("/dns_records/"))
        return ScriptedReply::json(403, refused(10000, "Authentication error"));
    return std::nullopt;
}

// A zone API that answers each token with zones of its own ids ("<tail>-z1", "<tail>-z2"), so
// whatever the store shows tells which token's cycle wrote it.
std::optional<ScriptedReply> perTokenAnswer(const RecordedRequest& r) {
    const QByteArray token = r.header("authorization").mid(int(qstrlen("Bearer ")));
    const QByteArray prefix = token.right(4) + "-";
    const QByteArray path = r.path.mid(api.size());
    if (r.method == "GET" && path == "/accounts")
        return ScriptedReply::json(200, ok("[]"));
    if (r.method == "GET" && path == "/zones")
        return ScriptedReply::json(
            200, ok(list({zone(prefix + "z1", "one.com"), zone(prefix + "z2", "two.com")})));
    return restOfCycle(r, path, [](const QJsonValue&) { return 7; });
}

} // namespace

// A token switch while the running cycle waits at each of its steps: the old cycle stores nothing
// more, and `loading` is what the new token's cycle made it.
void TestRefresh::tokenSwitchAtEachWait_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("pathPart");
    QTest::newRow("account list") << QByteArray("GET") << QByteArray("/accounts");
    QTest::newRow("zone list") << QByteArray("GET") << QByteArray("/zones");
    QTest::newRow("sparklines") << QByteArray("POST") << QByteArray("/graphql");
    QTest::newRow("certificates") << QByteArray("GET") << QByteArray("/certificate_packs");
    QTest::newRow("DNS-edit probe") << QByteArray("PATCH") << QByteArray("/dns_records/");
}

void TestRefresh::tokenSwitchAtEachWait() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, pathPart);
    Store f;
    bool armed = false;
    f.server.setResponder([&](const RecordedRequest& r) -> std::optional<ScriptedReply> {
        std::optional<ScriptedReply> reply = perTokenAnswer(r);
        const bool old = r.header("authorization") == "Bearer tok-aaaa";
        if (reply && armed && old && r.method == method && r.path.contains(pathPart)) {
            armed = false;
            reply->hold = true;
        }
        return reply;
    });
    auto store = f.make();
    QVERIFY(await(store->saveToken(QStringLiteral("tok-bbbb"), QStringLiteral("B"))));
    QVERIFY(await(store->saveToken(QStringLiteral("tok-aaaa"), QStringLiteral("A"))));
    QVERIFY(settle(*store));
    const QString b = store->prefs().profiles.front().id;
    QCOMPARE(store->zones().front().id, QStringLiteral("aaaa-z1"));

    store->setAccounts({});
    store->setDnsEditMap({});
    armed = true;
    QCoro::Task<> old = store->refreshAll();
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));

    await(store->activate(b, false));
    QVERIFY(QTest::qWaitFor([&] { return !store->loading() && store->lastUpdated(); }));
    QCOMPARE(zoneIDs(*store), (QStringList{"bbbb-z1", "bbbb-z2"}));
    const std::optional<QDateTime> stamped = store->lastUpdated();
    const auto dnsEdit = store->dnsEdit();
    f.clock = f.clock.addSecs(60);

    f.server.release();
    await(std::move(old));
    QVERIFY(drainRequests()); // anything the old cycle still had in flight
    QVERIFY(!store->loading());
    QCOMPARE(zoneIDs(*store), (QStringList{"bbbb-z1", "bbbb-z2"}));
    QCOMPARE(store->lastUpdated(), stamped);
    QCOMPARE(store->dnsEdit(), dnsEdit);
    for (const QString& key : store->spark().keys())
        QVERIFY2(key.startsWith(QStringLiteral("bbbb-")), qPrintable(key));
    for (const QString& key : store->certs().keys())
        QVERIFY2(key.startsWith(QStringLiteral("bbbb-")), qPrintable(key));
    QCOMPARE(store->tokenTail(), QStringLiteral("bbbb"));
}

namespace {

// Keeps the secret store's reads waiting until open() is called, as a slow keyring (or one
// waiting for the user to unlock it) does: the one worker of the thread pool that runs them is
// held busy.
class SlowKeyring {
public:
    SlowKeyring() {
        QThreadPool* pool = QThreadPool::globalInstance();
        pool->waitForDone(); // no worker is left, so the one started below is the only one
        m_threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        pool->start([this] { m_gate.acquire(); });
    }
    ~SlowKeyring() {
        open();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(m_threads);
    }
    void open() {
        if (!m_open)
            m_gate.release();
        m_open = true;
    }

private:
    QSemaphore m_gate;
    int m_threads = 0;
    bool m_open = false;
};

std::optional<TokenProfile> profile(const AppStore& store, const QString& id) {
    for (const TokenProfile& p : store.prefs().profiles)
        if (p.id == id)
            return p;
    return std::nullopt;
}

} // namespace

// A profile switch while the old token's account list is on its way and the new token's keyring
// read is slow: the old list, and an account chosen from the old token's menu meanwhile, change
// neither the new profile's account nor its name.
void TestRefresh::profileSwitchDropsTheOldTokensAccounts() {
    Store f;
    const QByteArray aCompany = account("acc-A", "A Company");
    const QByteArray aTwo = account("acc-A2", "A Two");
    const QByteArray bCorp = account("acc-B", "B Corp");
    bool holdA = false;
    f.server.setResponder([&](const RecordedRequest& r) -> std::optional<ScriptedReply> {
        const bool a = r.header("authorization") == "Bearer tok-aaaa";
        const QByteArray path = r.path.mid(api.size());
        if (r.method == "GET" && path == "/accounts") {
            // Token B sees A's accounts too, after its own.
            ScriptedReply reply = ScriptedReply::json(
                200, ok(a ? list({aCompany, aTwo}) : list({bCorp, aCompany, aTwo})));
            if (a && holdA) {
                holdA = false;
                reply.hold = true;
            }
            return reply;
        }
        if (r.method == "GET" && path == "/zones")
            return ScriptedReply::json(200, ok(list({})));
        return std::nullopt;
    });
    auto store = f.make();
    QVERIFY(await(store->saveToken(QStringLiteral("tok-bbbb"), QStringLiteral("B"))));
    QVERIFY(await(store->saveToken(QStringLiteral("tok-aaaa"), QStringLiteral("A"))));
    QVERIFY(settle(*store));
    const QString b = store->prefs().profiles.front().id;
    QCOMPARE(profile(*store, b)->accountID, QStringLiteral("acc-B"));
    // B unnamed, so that an account list may name it.
    store->updatePrefs([&b](Prefs& p) {
        for (TokenProfile& x : p.profiles)
            if (x.id == b)
                x.name.clear();
    });

    // A's cycle waits for A's account list.
    store->setAccounts({});
    holdA = true;
    QCoro::Task<> old = store->refreshAll();
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));
    {
        SlowKeyring keyring;
        QCoro::Task<> switching = store->activate(b, false); // waits in its keyring read
        f.server.release();
        await(std::move(old));
        // An account chosen from A's menu, still open.
        store->selectAccount(Account{QStringLiteral("acc-A2"), QStringLiteral("A Two")});
        keyring.open();
        await(std::move(switching));
    }
    QVERIFY(settle(*store));

    QCOMPARE(store->tokenTail(), QStringLiteral("bbbb"));
    const std::optional<TokenProfile> p = profile(*store, b);
    QVERIFY(p);
    QCOMPARE(p->accountID, QStringLiteral("acc-B"));
    QCOMPARE(p->name, QStringLiteral("B Corp")); // its own first account's
    QCOMPARE(store->account()->id, QStringLiteral("acc-B"));
    Defaults file(f.prefsPath());
    const Prefs saved = Prefs::load(file);
    QCOMPARE(saved.profiles, store->prefs().profiles);
}

namespace {

// Two accounts, each with one zone: acc-1's "z-acme" has 100 requests an hour, acc-2's "z-other"
// 5. Certificates are readable and the DNS-edit probe is refused.
std::optional<ScriptedReply> perAccountAnswer(const RecordedRequest& r) {
    const QByteArray path = r.path.mid(api.size());
    if (r.method == "GET" && path == "/accounts")
        return ScriptedReply::json(200, ok(list({acme, other})));
    if (r.method == "GET" && path == "/zones") {
        const QString id = QUrlQuery(QString::fromUtf8(r.query)).queryItemValue("account.id");
        return ScriptedReply::json(200, ok(list({id == "acc-2" ? zone("z-other", "other.com")
                                                               : zone("z-acme", "acme.com")})));
    }
    return restOfCycle(r, path, [](const QJsonValue& tag) { return tag == "z-acme" ? 100 : 5; });
}

} // namespace

// An account switch while the running cycle waits at each of its steps: that cycle stores
// nothing more, and the one that follows shows only the new account's zone and its count.
void TestRefresh::accountSwitchDropsTheRunningCycle_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("pathPart");
    QTest::newRow("zone list") << QByteArray("GET") << QByteArray("/zones");
    QTest::newRow("sparklines") << QByteArray("POST") << QByteArray("/graphql");
    QTest::newRow("certificates") << QByteArray("GET") << QByteArray("/certificate_packs");
    QTest::newRow("DNS-edit probe") << QByteArray("PATCH") << QByteArray("/dns_records/");
}

void TestRefresh::accountSwitchDropsTheRunningCycle() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, pathPart);
    QStringList seen; // what of the old account the store showed after the switch
    Store f;
    bool armed = false;
    f.server.setResponder([&](const RecordedRequest& r) -> std::optional<ScriptedReply> {
        std::optional<ScriptedReply> reply = perAccountAnswer(r);
        const bool acme =
            r.query.contains("acc-1") || r.path.contains("z-acme") || r.body.contains("z-acme");
        if (reply && armed && acme && r.method == method && r.path.contains(pathPart)) {
            armed = false;
            reply->hold = true;
        }
        return reply;
    });
    auto store = signedIn(f);
    QVERIFY(store);
    QCOMPARE(zoneIDs(*store), QStringList{"z-acme"});
    QCOMPARE(store->totalRequests24(), 100.0);

    store->setDnsEditMap({}); // so that the cycle probes again
    armed = true;
    QCoro::Task<> running = store->refreshAll();
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));
    store->selectAccount(store->accounts().back());
    connect(store.get(), &AppStore::changed, store.get(), [&] {
        for (const Zone& z : store->zones())
            if (z.id == "z-acme")
                seen << "zones";
        if (store->spark().contains("z-acme"))
            seen << "spark";
        if (store->req24().contains("z-acme"))
            seen << "req24";
        if (store->certs().contains("z-acme"))
            seen << "certs";
        if (store->dnsEdit().contains("z-acme"))
            seen << "dnsEdit";
    });
    f.server.release();
    await(std::move(running));
    QVERIFY(QTest::qWaitFor([&] { return zoneIDs(*store) == QStringList{"z-other"}; }));
    QVERIFY(settle(*store));
    QVERIFY(store->lastUpdated());

    QCOMPARE(seen, QStringList());
    QCOMPARE(store->req24().keys(), QStringList{"z-other"});
    QCOMPARE(store->spark().keys(), QStringList{"z-other"});
    QCOMPARE(store->totalRequests24(), 5.0);
    QCOMPARE(store->certs().keys(), QStringList{"z-other"});
    QCOMPARE(store->dnsEdit().keys(), QStringList{"z-other"});
}

// A refresh that replaces the zone list keeps sparklines, counts and certificates only of the
// zones it lists and does not pause: the header's total is the sum the list shows.
void TestRefresh::replacedZoneListDropsStaleEntries() {
    Store f;
    QList<QByteArray> zones{zone("a", "a.com"), zone("b", "b.com"), zone("c", "c.com")};
    const QHash<QString, int> counts{{"a", 1}, {"b", 10}, {"c", 100}};
    f.server.setResponder([&](const RecordedRequest& r) -> std::optional<ScriptedReply> {
        const QByteArray path = r.path.mid(api.size());
        if (r.method == "GET" && path == "/accounts")
            return ScriptedReply::json(200, ok(list({acme})));
        if (r.method == "GET" && path == "/zones")
            return ScriptedReply::json(200, ok(list(zones)));
        if (r.method == "POST" && path == "/graphql") {
            QJsonArray rows;
            const QJsonObject body = QJsonDocument::fromJson(r.body).object();
            for (const QJsonValue& tag : body.value("variables").toObject().value("tags").toArray())
                rows.append(QJsonObject{
                    {"zoneTag", tag},
                    {"hourly",
                     QJsonArray{QJsonObject{
                         {"dimensions", QJsonObject{{"datetime", "2024-05-01T09:00:00Z"}}},
                         {"sum", QJsonObject{{"requests", counts.value(tag.toString())}}}}}}});
            return ScriptedReply::json(
                200,
                QJsonDocument(
                    QJsonObject{{"data", QJsonObject{{"viewer", QJsonObject{{"zones", rows}}}}}})
                    .toJson(QJsonDocument::Compact));
        }
        if (r.method == "GET" && path.endsWith("/ssl/certificate_packs"))
            return ScriptedReply::json(200, ok("[]"));
        if (r.method == "PATCH")
            return ScriptedReply::json(403, refused(10000, "Authentication error"));
        return std::nullopt;
    });
    auto store = signedIn(f);
    QVERIFY(store);
    QCOMPARE(store->totalRequests24(), 111.0);
    QCOMPARE(store->certs().size(), 3);

    // "c" is gone, "b" is paused now.
    zones = {zone("a", "a.com"), R"({"id":"b","name":"b.com","status":"active","paused":true})"};
    await(store->refreshAll());
    QCOMPARE(zoneIDs(*store), (QStringList{"a", "b"}));
    QCOMPARE(store->spark().keys(), QStringList{"a"});
    QCOMPARE(store->req24().keys(), QStringList{"a"});
    QCOMPARE(store->certs().keys(), QStringList{"a"});
    QCOMPARE(store->totalRequests24(), 1.0);
}

// The timer's steps run on a clock that stops while the machine sleeps; the wall clock does not.
// A refresh that fell due during a suspend comes within a timer minute of waking.
void TestRefresh::timerCatchesUpAfterSuspend() {
    Store f;
    f.minute = std::chrono::milliseconds(40);
    f.serve({zone("z1", "one.com")}, {acme});
    auto store = f.make();
    store->updatePrefs([](Prefs& p) { p.refreshMinutes = 600; }); // 24 s of timer minutes
    QVERIFY(await(store->saveToken(QStringLiteral("tok-aaaa"), QStringLiteral("Mine"))));
    QVERIFY(settle(*store));
    QCOMPARE(store->timerMinutes(), std::optional<qint64>(600));
    const int before = f.count("GET", "/zones");
    QTest::qWait(200);
    QCOMPARE(f.count("GET", "/zones"), before);

    // The machine slept through the interval and woke up: the refresh comes within a few
    // timer minutes, long before the interval's 600 (24 s) would have passed.
    f.clock = f.clock.addSecs(601 * 60);
    QVERIFY(QTest::qWaitFor([&] { return f.count("GET", "/zones") > before; }, 10000));
    QVERIFY(settle(*store));
    QCOMPARE(store->lastUpdated(), f.clock);
    // The next refresh is due a whole interval after this one.
    const int after = f.count("GET", "/zones");
    QTest::qWait(200);
    QCOMPARE(f.count("GET", "/zones"), after);
}
