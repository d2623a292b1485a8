// Token profiles: adding and replacing tokens against the fake API and the real secret store,
// switching, renaming, removing and signing out.

#include "StoreFixture.h"

using namespace fixture;

namespace {

// Raw JSON objects put into the fake /accounts answers. Most tests serve Acme alone; the saveToken
// table lists Acme before Other, so a profile named "Acme" shows that the first entry is taken.
const QByteArray acmeAccount = account("acc-1", "Acme");
const QByteArray otherAccount = account("acc-2", "Other");

} // namespace

// Each slot builds its own Store, sets the server's answers, makes an AppStore and awaits its
// coroutines, then compares preferences, keyring items and recorded requests. session() serves as
// the probe for "was a token applied": unchanged means no, one higher means once. A save returns
// before the refresh it starts has ended, so settle() has to come before zones are counted or
// requests cleared. Checks on the whole of Keychain::tokenAccounts() hold only if no earlier slot
// left items behind.
class TestProfiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saveToken_data();
    void saveToken();
    void storedTokenAppliesItsProfile();
    void concurrentSavesOfOneToken_data();
    void concurrentSavesOfOneToken();
    void replacingUsesAnotherProfilesTokenFreely();
    void replacingTheActiveTokenReapplies();
    void replacingAnInactiveTokenChangesOnlyItsItem();
    void activate();
    void switchingStaysOnSettings();
    void switchClearsTheOldAccountAtOnce();
    void rename_data();
    void rename();
    void removeProfile();
    void removeLastProfile();
    void signOut();
    void nonPersistingStoreWritesNothing();
};

// Each outcome of saving a new token: what the zone and account requests answer, what the user
// typed, and what the store records.
void TestProfiles::saveToken_data() {
    // Zones and accounts have separate status and body columns because the outcome depends on the
    // pair. For rows with saved = false the last two columns are never compared.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("zoneStatus");
    QTest::addColumn<QByteArray>("zoneBody");
    QTest::addColumn<int>("accountStatus");
    QTest::addColumn<QByteArray>("accountBody");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("profileName");
    QTest::addColumn<QString>("profileAccount"); // "" for none

    const QByteArray zones = ok(list({zone("z1", "example.com")}));
    const QByteArray accounts = ok(list({acmeAccount, otherAccount}));
    const QByteArray noAccounts = refused(9109, "Unauthorized to access requested resource");

    // The whitespace must be gone before the token is sent, stored and cut to its tail: " \n
    // tok-abcd1234 \t\n" ends up as "tok-abcd1234" with tail "1234".
    QTest::newRow("trimmed, named by the first account")
        << " \n tok-abcd1234 \t\n"
        << "" << 200 << zones << 200 << accounts << true << ""
        << "Acme"
        << "acc-1";
    // A typed name beats "Acme", yet the account ID still comes from the first account: the two
    // are filled independently.
    QTest::newRow("typed name kept, trimmed")
        << "tok-abcd1234"
        << "  Work  " << 200 << zones << 200 << accounts << true << ""
        << "Work"
        << "acc-1";
    // Reading zones is enough for a save. The refused account list costs only the name and the
    // account, which stay empty, and leaves no error.
    QTest::newRow("zones read, accounts refused: no name, no account")
        << "tok-abcd1234"
        << "" << 200 << zones << 403 << noAccounts << true << ""
        << ""
        << "";
    // Code 10000 on the zones request does not settle the matter: the readable account list still
    // gets the token accepted. The next row has the same status and accounts but another code, and
    // fails.
    QTest::newRow("403/10000, accounts readable")
        << "tok-abcd1234"
        << "" << 403 << refused(10000, "Authentication error") << 200 << accounts << true << ""
        << "Acme"
        << "acc-1";
    // Code 9109 is final, although the accounts could be read. The API's own message follows the
    // fixed sentence.
    QTest::newRow("403/9109 rejected")
        << "tok-abcd1234"
        << "" << 403 << refused(9109, "Unauthorized") << 200 << accounts << false
        << "Cloudflare rejected this token. Unauthorized"
        << ""
        << "";
    // Here the status decides: a 401 rejects the token without a telling code.
    QTest::newRow("401 rejected") << "tok-abcd1234"
                                  << "" << 401 << refused(0, "Invalid token") << 200 << accounts
                                  << false << "Cloudflare rejected this token. Invalid token"
                                  << ""
                                  << "";
    // The reverse of the row above: with a 400 it is code 9109 that makes this a rejection.
    QTest::newRow("400/9109 rejected") << "tok-abcd1234"
                                       << "" << 400 << refused(9109, "Bad token") << 200 << accounts
                                       << false << "Cloudflare rejected this token. Bad token"
                                       << ""
                                       << "";
    // With code 10000 the accounts are the second chance, and here they fail too. The error quotes
    // the zones answer, not the "Unauthorized to access requested resource" of the accounts.
    QTest::newRow("400/10000, accounts failing")
        << "tok-abcd1234"
        << "" << 400 << refused(10000, "Authentication error") << 403 << noAccounts << false
        << "This token can't read zones or accounts. Authentication error"
        << ""
        << "";
    // A server failure says nothing about the token, so the message appears without the "rejected"
    // sentence. Readable accounts do not rescue the save either.
    QTest::newRow("500 without a code") << "tok-abcd1234"
                                        << "" << 500 << refused(0, "Internal failure") << 200
                                        << accounts << false << "Internal failure"
                                        << ""
                                        << "";
    // Both endpoints would accept the token, so only the check on the trimmed input can make this
    // row fail.
    QTest::newRow("blank input") << " \n\t "
                                 << "" << 200 << zones << 200 << accounts << false
                                 << "Paste an API token first."
                                 << ""
                                 << "";
}

void TestProfiles::saveToken() {
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(int, zoneStatus);
    QFETCH(QByteArray, zoneBody);
    QFETCH(int, accountStatus);
    QFETCH(QByteArray, accountBody);
    QFETCH(bool, saved);
    QFETCH(QString, error);
    QFETCH(QString, profileName);
    QFETCH(QString, profileAccount);

    Store f;
    f.server.onJson("GET", api + "/zones", zoneStatus, zoneBody);
    f.server.onJson("GET", api + "/accounts", accountStatus, accountBody);
    auto store = f.make();
    // Planted so that the error column proves more than silence: a successful save has to clear
    // this text, and a failing one has to replace it with its own.
    store->setTokenError(QStringLiteral("an earlier failure"));

    // savingToken() is true only while the coroutine runs and is false again once await returns.
    // Sampling it on every changed signal is how the test sees the time in between.
    QList<bool> savingSeen;
    connect(store.get(), &AppStore::changed, store.get(),
            [&] { savingSeen << store->savingToken(); });
    const bool result = await(store->saveToken(typed, name));

    QCOMPARE(result, saved);
    QVERIFY(!store->savingToken());
    // No error at all reads as "" here, which is what the successful rows expect.
    QCOMPARE(store->tokenError().value_or(QString()), error);
    // A failed save must leave no trace in any of the three places: the preferences, the keyring
    // and the applied token.
    if (!saved) {
        QVERIFY(store->prefs().profiles.empty());
        QVERIFY(Keychain::tokenAccounts().isEmpty());
        QVERIFY(!store->hasToken());
        // Blank input ends before the saving state is ever shown; the other failures do send
        // requests.
        if (typed.trimmed().isEmpty()) {
            QCOMPARE(f.server.requests().size(), 0); // nothing was validated
            QVERIFY(!savingSeen.contains(true));
        }
        return;
    }
    QVERIFY(savingSeen.contains(true));
    QCOMPARE(store->prefs().profiles.size(), size_t(1));
    const TokenProfile p = store->prefs().profiles.front();
    QCOMPARE(p.name, profileName);
    QCOMPARE(p.accountID.value_or(QString()), profileAccount);
    // The tail is the end of the trimmed token: "tok-abcd1234" gives "1234".
    QCOMPARE(p.tail, QStringLiteral("1234"));
    QCOMPARE(p.id.size(), 36);
    // The secret is found through the profile's ID, so the ID has to stay the same for as long as
    // the item exists.
    QCOMPARE(Keychain::load(keychainAccount(p.id)), QStringLiteral("tok-abcd1234"));
    // The new profile is active and its token applied; the stored file says the same.
    QCOMPARE(store->prefs().activeProfileID, p.id);
    QVERIFY(store->hasToken());
    QCOMPARE(store->tokenTail(), QStringLiteral("1234"));
    // Reads the file through a second Defaults object, so the comparison covers what was written
    // and not what the store holds in memory.
    Defaults file(f.prefsPath());
    QCOMPARE(Prefs::load(file).profiles, store->prefs().profiles);
    // Validation used the new token, not a stored one.
    QCOMPARE(f.server.requests().front().header("authorization"),
             QByteArray("Bearer tok-abcd1234"));
}

// A token a profile already holds is not saved again: it applies that profile, unvalidated.
void TestProfiles::storedTokenAppliesItsProfile() {
    // The second token saved becomes the active one, so giving the first token again really is a
    // switch. Both are saved and settled before the requests are cleared, which leaves only the
    // traffic of the third save to look at.
    Store f;
    f.serve({zone("z1", "example.com")}, {acmeAccount});
    f.server.onJson("POST", api + "/graphql", 200, emptyAnalytics);
    auto store = f.make();
    QVERIFY(await(store->saveToken(QStringLiteral("tok-one1"), QString())));
    QVERIFY(await(store->saveToken(QStringLiteral("tok-two2"), QStringLiteral("Two"))));
    QVERIFY(settle(*store));
    const std::vector<QString> ids = profileIDs(*store);
    store->setTokenError(QStringLiteral("an earlier failure"));
    f.server.clearRequests();

    // Another profile's token: that profile becomes active, nothing is added or asked for.
    QVERIFY(await(store->saveToken(QStringLiteral("  tok-one1\n"), QStringLiteral("again"))));
    // Finding the token in a profile counts as success, so the planted error is cleared as after a
    // real save.
    QCOMPARE(store->tokenError(), std::nullopt);
    QCOMPARE(profileIDs(*store), ids);
    // The name typed with a token already held, "again", is dropped; the profile keeps the name it
    // got from the account.
    QCOMPARE(store->prefs().profiles.front().name, QStringLiteral("Acme"));
    QCOMPARE(store->prefs().activeProfileID, ids.front());
    QVERIFY(store->hasToken());
    QCOMPARE(store->tokenTail(), QStringLiteral("one1"));
    QVERIFY(settle(*store));
    // The switch does refresh the account, so requests are expected here. A validation differs
    // from a refresh by its query, per_page=1.
    for (const RecordedRequest& r : f.server.requests())
        QVERIFY2(r.query != "per_page=1", r.target.constData()); // no validation
    QCOMPARE(store->zones().size(), size_t(1));

    // The active, applied profile's token: nothing happens at all.
    const qint64 session = store->session();
    // The refresh of the switch has settled by now, so a request recorded after this could only
    // come from the next save.
    f.server.clearRequests();
    QVERIFY(await(store->saveToken(QStringLiteral("tok-one1"), QString())));
    QCOMPARE(store->session(), session);
    QCOMPARE(profileIDs(*store), ids);
    QCOMPARE(f.server.requests().size(), 0);
}

void TestProfiles::concurrentSavesOfOneToken_data() {
    // The two rows put the first save's opening wait in different places: the keyring read when
    // another profile exists, the validation request when none does. The guard must already be up
    // in both.
    QTest::addColumn<bool>("otherProfile"); // the duplicate check then waits for the keyring
    QTest::newRow("the first token") << false;
    QTest::newRow("beside another profile") << true;
}

// A second save while one runs is refused at once, whatever the screens do: one token saved
// twice at the same time gives one validation, one profile and one secret.
void TestProfiles::concurrentSavesOfOneToken() {
    QFETCH(bool, otherProfile);
    Store f;
    f.serve({zone("z1", "example.com")}, {acmeAccount});
    auto store = f.make();
    if (otherProfile) {
        QVERIFY(await(store->saveToken(QStringLiteral("tok-other"), QStringLiteral("Other"))));
        QVERIFY(settle(*store));
    }
    const int profiles = int(store->prefs().profiles.size());
    f.server.clearRequests();

    // Kept without awaiting: a QCoro task starts at once and runs to its first suspension, so the
    // second call below meets a save that is under way.
    QCoro::Task<bool> first = store->saveToken(QStringLiteral("tok-same"), QStringLiteral("One"));
    QVERIFY(store->savingToken()); // before its first wait
    // Read after the first save has started, since that save may change the error itself. Any
    // later difference would then come from the refused call.
    const std::optional<QString> error = store->tokenError();
    QVERIFY(!await(store->saveToken(QStringLiteral("tok-same"), QStringLiteral("Two"))));
    QCOMPARE(store->tokenError(), error); // the refused call says nothing
    // Still true: the refused call must not lower the flag that belongs to the first one.
    QVERIFY(store->savingToken());
    QVERIFY(await(std::move(first)));
    QVERIFY(!store->savingToken());
    QVERIFY(settle(*store));

    // Counts only the validating zones request; the refresh after the save asks for zones as well,
    // but with another query.
    int validations = 0;
    for (const RecordedRequest& r : f.server.requests())
        if (r.path == api + "/zones" && r.query == "per_page=1")
            ++validations;
    QCOMPARE(validations, 1);
    // One more than before: 0 becomes 1 in the first row, 1 becomes 2 in the second. The keyring
    // count below has to match, with one item for each profile.
    QCOMPARE(int(store->prefs().profiles.size()), profiles + 1);
    QCOMPARE(store->prefs().profiles.back().name, QStringLiteral("One"));
    QCOMPARE(Keychain::tokenAccounts().size(), profiles + 1);
    // Once the first has ended, the same token is checked as usual: it is held by a profile.
    QVERIFY(await(store->saveToken(QStringLiteral("tok-same"), QStringLiteral("Three"))));
    QCOMPARE(int(store->prefs().profiles.size()), profiles + 1);
    QCOMPARE(store->prefs().profiles.back().name, QStringLiteral("One"));
}

// Giving a profile ID as third argument means "replace the token of this profile". The search for
// a profile already holding the token, which would switch to "Two", must not step in, so two
// profiles may end up with the same token under separate keyring items.
void TestProfiles::replacingUsesAnotherProfilesTokenFreely() {
    Store f;
    f.serve({zone("z1", "example.com")}, {acmeAccount});
    auto store = f.make();
    QVERIFY(await(store->saveToken(QStringLiteral("tok-one"), QStringLiteral("One"))));
    QVERIFY(await(store->saveToken(QStringLiteral("tok-two"), QStringLiteral("Two"))));
    const QString first = store->prefs().profiles.front().id;

    QVERIFY(await(store->saveToken(QStringLiteral("tok-two"), QString(), first)));
    QCOMPARE(store->prefs().profiles.size(), size_t(2));
    QCOMPARE(store->prefs().profiles.front().name, QStringLiteral("One")); // kept
    QCOMPARE(Keychain::load(keychainAccount(first)), QStringLiteral("tok-two"));
}

// Replacing the token of the active profile has to go through a full application: the data on show
// was read with the old token.
void TestProfiles::replacingTheActiveTokenReapplies() {
    Store f;
    f.serve({zone("z1", "example.com")}, {acmeAccount});
    auto store = f.make();
    QVERIFY(await(store->saveToken(QStringLiteral("tok-old1"), QStringLiteral("Mine"))));
    QVERIFY(settle(*store));
    QCOMPARE(store->zones().size(), size_t(1));
    const QString id = store->prefs().profiles.front().id;
    // Taken after settle(), so that only the replacement can raise it.
    const qint64 session = store->session();
    f.server.clearRequests();

    QVERIFY(await(store->saveToken(QStringLiteral("tok-new2"), QString(), id)));
    QCOMPARE(store->session(), session + 1);
    // The save returns once the token is applied, not when the new data has arrived. An event loop
    // turn before this line could already fill the zones.
    QVERIFY(store->zones().empty()); // cleared, a refresh on its way
    QCOMPARE(store->tokenTail(), QStringLiteral("new2"));
    QCOMPARE(store->prefs().profiles.front().tail, QStringLiteral("new2"));
    QCOMPARE(store->prefs().profiles.front().name, QStringLiteral("Mine"));
    QVERIFY(settle(*store));
    QCOMPARE(store->zones().size(), size_t(1));
    // The last request after settling belongs to the refresh, so this shows that the new token is
    // used for it and not just for the validation.
    QCOMPARE(f.server.requests().last().header("authorization"), QByteArray("Bearer tok-new2"));
}

// saveTwoTokens leaves the second profile active, so the first can change its token without
// anything on screen moving.
void TestProfiles::replacingAnInactiveTokenChangesOnlyItsItem() {
    Store f;
    f.serve({zone("z1", "example.com")}, {acmeAccount});
    auto store = f.make();
    QVERIFY(saveTwoTokens(*store));
    const QString a = store->prefs().profiles.front().id;
    const qint64 session = store->session();
    const std::vector<Zone> zones = store->zones();

    QVERIFY(await(store->saveToken(QStringLiteral("tok-cccc"), QStringLiteral(" Renamed "), a)));
    QCOMPARE(store->session(), session);
    QCOMPARE(store->zones(), zones);
    // tokenTail() describes the applied token, "bbbb", while the profile's own tail below follows
    // the replaced one.
    QCOMPARE(store->tokenTail(), QStringLiteral("bbbb"));
    QCOMPARE(store->prefs().profiles.front().tail, QStringLiteral("cccc"));
    // Unlike an empty name, which keeps the old one, a typed name renames the profile during the
    // replacement, trimmed from " Renamed ".
    QCOMPARE(store->prefs().profiles.front().name, QStringLiteral("Renamed"));
    QCOMPARE(Keychain::load(keychainAccount(a)), QStringLiteral("tok-cccc"));
}

void TestProfiles::activate() {
    Store f;
    f.serve({zone("z1", "example.com")}, {acmeAccount});
    auto store = f.make();
    QVERIFY(await(store->saveToken(QStringLiteral("tok-aaaa"), QStringLiteral("A"))));
    QVERIFY(settle(*store));
    const QString id = store->prefs().profiles.front().id;
    // Baseline for all three calls: it must survive the unforced and the unknown one, and rise by
    // exactly one with the forced one.
    const qint64 session = store->session();

    // The active profile again, unforced: nothing at all.
    await(store->activate(id, false));
    QCOMPARE(store->session(), session);
    QCOMPARE(store->zones().size(), size_t(1));
    // An unknown id: nothing.
    await(store->activate(QStringLiteral("nobody"), true));
    QCOMPARE(store->session(), session);
    QCOMPARE(store->prefs().activeProfileID, id);

    // Forced: the token is applied again and every account datum cleared.
    store->setCap(QStringLiteral("Cache purge"), CapState::edit);
    store->setTokenValid(true);
    store->setRoute(route::R2{});
    store->setSettingsReturn(route::Workers{});
    await(store->activate(id, true));
    QCOMPARE(store->session(), session + 1);
    QVERIFY(store->zones().empty());
    QVERIFY(store->accounts().empty());
    QCOMPARE(store->caps(), AppStore::defaultCaps());
    QCOMPARE(store->tokenValid(), std::nullopt);
    QCOMPARE(store->route(), Route(route::Domains{}));
    // The page to return to from the settings is reset along with the route, as it could belong to
    // the previous account too.
    QCOMPARE(store->settingsReturn(), Route(route::Domains{}));
    // The refresh timer must be running again after the token is applied. This test leaves the
    // interval preference alone, so 2 is the value without any change.
    QCOMPARE(store->timerMinutes(), std::optional<qint64>(2));
    QVERIFY(settle(*store));
    QCOMPARE(store->zones().size(), size_t(1));
}

void TestProfiles::switchingStaysOnSettings() {
    Store f;
    // No zones are served, as only the route and the applied token matter here.
    f.serve({}, {acmeAccount});
    auto store = f.make();
    QVERIFY(saveTwoTokens(*store));
    const QString a = store->prefs().profiles.front().id;

    // The settings page shows no account data, so it may stay open across a switch. The overview
    // further down names zone z1 of the old account and has to give way to the domain list.
    store->setRoute(route::Settings{});
    await(store->activate(a, false));
    QCOMPARE(store->route(), Route(route::Settings{}));
    QCOMPARE(store->tokenTail(), QStringLiteral("aaaa"));

    store->setRoute(route::Overview{QStringLiteral("z1")});
    await(store->activate(store->prefs().profiles.back().id, false));
    QCOMPARE(store->route(), Route(route::Domains{}));
    QCOMPARE(store->tokenTail(), QStringLiteral("bbbb"));
}

// While the new profile's token is read (an unlock prompt may stay open for long), nothing of the
// old token's account shows under the new profile's name: the list says it is loading.
void TestProfiles::switchClearsTheOldAccountAtOnce() {
    Store f;
    f.serve({zone("z1", "example.com", acmeAccount)}, {acmeAccount});
    f.server.onJson("POST", api + "/graphql", 200, emptyAnalytics);
    auto store = f.make();
    QVERIFY(saveTwoTokens(*store));
    // There must be data on show before the switch; otherwise the checks for emptiness below would
    // pass without any clearing. This relies on saveTwoTokens leaving the second account loaded.
    QCOMPARE(store->zones().size(), size_t(1));
    QVERIFY(!store->accounts().empty());
    QVERIFY(store->lastUpdated());
    const QString a = store->prefs().profiles.front().id;

    // The read runs off the main thread and resumes from the event loop: until then it is held.
    QCoro::Task<> switching = store->activate(a, false);
    // No event loop turn lies between the start of the switch and these checks, so they see just
    // what activate() does before its first wait. An await placed before them would let the read
    // finish and hide a late clearing.
    QCOMPARE(store->prefs().activeProfileID, a);
    QVERIFY(store->zones().empty());
    QVERIFY(store->accounts().empty());
    QCOMPARE(store->lastUpdated(), std::nullopt);
    QVERIFY(store->loading());
    // Choosing it again meanwhile does not read again.
    const qint64 session = store->session();
    // The profile counts as active from the start of the switch, so an unforced call for it
    // returns without applying anything, even though its token is not there yet.
    await(store->activate(a, false));
    QCOMPARE(store->session(), session);

    await(std::move(switching));
    QCOMPARE(store->tokenTail(), QStringLiteral("aaaa"));
    QVERIFY(store->loading()); // the new token's refresh follows at once
    QVERIFY(settle(*store));
    QCOMPARE(store->zones().size(), size_t(1));
    QVERIFY(f.server.requests().back().header("authorization") == "Bearer tok-aaaa");
}

// "expected" is the name that the single stored profile, "p" named "Old", has afterwards. For the
// unknown ID this means that profile is left alone.
void TestProfiles::rename_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("trimmed") << "p"
                             << "  New name \n"
                             << "New name";
    QTest::newRow("blank") << "p"
                           << " \n "
                           << "Old";
    QTest::newRow("unknown id") << "q"
                                << "Other"
                                << "Old";
}

void TestProfiles::rename() {
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    Store f;
    auto store = f.make();
    // The profile is put straight into the preferences: renaming touches neither the keyring nor
    // the API, so no token has to be saved first.
    store->updatePrefs([](Prefs& p) {
        p.profiles = {TokenProfile{QStringLiteral("p"), QStringLiteral("Old"),
                                   QStringLiteral("abcd"), std::nullopt}};
    });
    // A plain call, not a task: the result can be read at once. A name that trims to nothing, such
    // as " \n ", is ignored, so a profile cannot lose its name this way.
    store->renameProfile(id, name);
    QCOMPARE(store->prefs().profiles.size(), size_t(1));
    QCOMPARE(store->prefs().profiles.front().name, expected);
}

void TestProfiles::removeProfile() {
    Store f;
    f.serve({zone("z1", "example.com")}, {acmeAccount});
    auto store = f.make();
    QVERIFY(saveTwoTokens(*store));
    // The IDs are kept because positions shift: once the first profile is gone, front() is the
    // former second one.
    const QString a = store->prefs().profiles.front().id;
    const QString b = store->prefs().profiles.back().id;
    const qint64 session = store->session();

    // The inactive one: the active profile and its data stay.
    QVERIFY(await(store->removeProfile(a)));
    QCOMPARE(store->session(), session);
    QCOMPARE(store->zones().size(), size_t(1));
    QCOMPARE(store->prefs().profiles.size(), size_t(1));
    // An empty result means the item is gone from the keyring, not just the profile from the list.
    QCOMPARE(Keychain::load(keychainAccount(a)), std::nullopt);

    // Two profiles, the active one removed: the other takes over.
    QVERIFY(await(store->saveToken(QStringLiteral("tok-cccc"), QStringLiteral("C"))));
    QCOMPARE(store->prefs().activeProfileID, store->prefs().profiles.back().id);
    QVERIFY(await(store->removeProfile(store->prefs().profiles.back().id)));
    // After b and C, only b is left, so it must become active and have its token read and applied,
    // which the tail "bbbb" confirms.
    QCOMPARE(store->prefs().activeProfileID, b);
    QCOMPARE(store->tokenTail(), QStringLiteral("bbbb"));
    QVERIFY(store->hasToken());
    QVERIFY(settle(*store));
}

void TestProfiles::removeLastProfile() {
    Store f;
    f.serve({zone("z1", "example.com")}, {acmeAccount});
    // An item under the legacy account exists before the store starts. Removing the last profile
    // has to delete it as well, or a secret would remain with no profile left to remove it
    // through.
    Keychain::save(QStringLiteral("legacy-token"), QString::fromLatin1(Keychain::legacyAccount));
    auto store = f.make();
    QVERIFY(await(store->saveToken(QStringLiteral("tok-aaaa"), QStringLiteral("A"))));
    QVERIFY(settle(*store));
    store->setRoute(route::R2{});

    QVERIFY(await(store->removeProfile(store->prefs().profiles.front().id)));
    QVERIFY(store->prefs().profiles.empty());
    QCOMPARE(store->prefs().activeProfileID, std::nullopt);
    QVERIFY(!store->hasToken());
    QVERIFY(store->zones().empty());
    QCOMPARE(store->route(), Route(route::Domains{}));
    // No value means that no refresh is scheduled; without a token there is nothing to refresh.
    QCOMPARE(store->timerMinutes(), std::nullopt);
    QCOMPARE(Keychain::load(QString::fromLatin1(Keychain::legacyAccount)), std::nullopt);
    QVERIFY(Keychain::tokenAccounts().isEmpty());
}

void TestProfiles::signOut() {
    Store f;
    f.serve({zone("z1", "example.com")}, {acmeAccount});
    Keychain::save(QStringLiteral("legacy-token"), QString::fromLatin1(Keychain::legacyAccount));
    auto store = f.make();
    // Two profiles, so that signing out has to delete the inactive token as well as the applied
    // one.
    QVERIFY(saveTwoTokens(*store));
    const qint64 session = store->session();
    store->setRoute(route::Workers{});

    QVERIFY(await(store->signOut()));
    QVERIFY(store->prefs().profiles.empty());
    QCOMPARE(store->prefs().activeProfileID, std::nullopt);
    QVERIFY(!store->hasToken());
    QCOMPARE(store->tokenTail(), QString());
    // One step for the whole sign-out, although two profiles are removed: neither removal may
    // apply the other token in between.
    QCOMPARE(store->session(), session + 1);
    QVERIFY(store->zones().empty());
    QCOMPARE(store->route(), Route(route::Domains{}));
    QCOMPARE(store->timerMinutes(), std::nullopt);
    QVERIFY(Keychain::tokenAccounts().isEmpty());
    QCOMPARE(Keychain::load(QString::fromLatin1(Keychain::legacyAccount)), std::nullopt);
    // Loaded afresh from disk, as the next start would do it, to show that the profiles do not
    // return.
    Defaults file(f.prefsPath());
    QVERIFY(Prefs::load(file).profiles.empty());
}

void TestProfiles::nonPersistingStoreWritesNothing() {
    Store f;
    f.serve({zone("z1", "example.com")}, {acmeAccount});
    // false makes a store that keeps its changes in memory. The calls still succeed, so the checks
    // below are about the files and the keyring alone.
    auto store = f.make(false);
    store->updatePrefs([](Prefs& p) {
        // Changes that would normally reach the disk: the preferences file, and the autostart
        // entry for opening at login.
        p.openAtLogin = true;
        p.refreshMinutes = 9;
        p.sslAlerts = false;
    });
    QVERIFY(await(store->saveToken(QStringLiteral("tok-aaaa"), QStringLiteral("A"))));
    await(store->signOut());
    // The file must not exist at all; an empty or default one would already be a write.
    QVERIFY(!QFile::exists(f.prefsPath()));
    QVERIFY(!QFileInfo::exists(f.autostartDir()));
    QVERIFY(Keychain::tokenAccounts().isEmpty());
    QCOMPARE(store->timerMinutes(), std::nullopt);
}

// Runs with a QCoreApplication: no display is needed, but there is an event loop, which the
// awaited coroutines depend on.
QTEST_GUILESS_MAIN(TestProfiles)
#include "tst_profiles.moc"
