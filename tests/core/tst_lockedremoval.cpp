// Removing profiles and signing out while the secret store keeps the tokens (its collection is
// locked: deletes fail without an error). Nothing may look deleted that comes back at the next
// start. This test runs on a keyring of its own, which it locks for good.

#include "LockKeyring.h"

#include "StoreFixture.h"

using namespace fixture;

class TestLockedRemoval : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusedDeletesKeepEverything();
};

void TestLockedRemoval::refusedDeletesKeepEverything() {
    Store f;
    f.serve({zone("z1", "example.com")}, {account("acc-1", "Acme")});
    auto store = f.make();
    QVERIFY(saveTwoTokens(*store));
    const std::vector<QString> before = profileIDs(*store);
    QCOMPARE(before.size(), size_t(2));
    const std::optional<QString> active = store->prefs().activeProfileID;
    const qint64 session = store->session();
    store->setRoute(route::Settings{});
    QVERIFY(lockKeyring());

    // One profile, the inactive one: its token stays stored, so the profile stays.
    QVERIFY(!await(store->removeProfile(before.front())));
    QCOMPARE(profileIDs(*store), before);
    // And why.
    QCOMPARE(store->removalError(), KeychainError::explain(KeychainProblem::locked));
    // The active one: nothing changes, the token stays applied.
    QVERIFY(!await(store->removeProfile(before.back())));
    QCOMPARE(profileIDs(*store), before);
    QCOMPARE(store->prefs().activeProfileID, active);
    QCOMPARE(store->session(), session);

    // Signing out: every profile stays, the token stays applied, the screen stays.
    QVERIFY(!await(store->signOut()));
    QCOMPARE(profileIDs(*store), before);
    QCOMPARE(store->removalError(), KeychainError::explain(KeychainProblem::locked));
    QCOMPARE(store->prefs().activeProfileID, active);
    QVERIFY(store->hasToken());
    QCOMPARE(store->session(), session);
    QCOMPARE(store->route(), Route(route::Settings{}));
    QVERIFY(store->timerMinutes().has_value());

    // Nothing is lost: the items are still there, and a store started afresh has both profiles.
    const QStringList items = Keychain::tokenAccounts();
    for (const QString& id : before)
        QVERIFY2(items.contains(keychainAccount(id)), qPrintable(id));
    store.reset();
    auto restarted = f.make();
    QCOMPARE(profileIDs(*restarted), before);
    QCOMPARE(restarted->prefs().activeProfileID, active);
}

QTEST_GUILESS_MAIN(TestLockedRemoval)
#include "tst_lockedremoval.moc"
