// The store while the secret store's collection is locked: a refused write, an active token that
// can't be read (at start-up and on a switch) with what to do about it, and the ways on once it
// is unlocked again. This test runs on a keyring of its own, which it locks and unlocks.

#include "LockKeyring.h"

#include "StoreFixture.h"

using namespace fixture;

namespace {

QString unreadable() {
    return QStringLiteral("Couldn't read the active token from the system keyring. ") +
           KeychainError::explain(KeychainProblem::locked);
}

// One zone of one account, and analytics with nothing in them.
void serve(Store& f) {
    f.serve({zone("z1", "example.com")}, {account("acc-1", "Acme")});
    f.server.onJson("POST", api + "/graphql", 200, emptyAnalytics);
}

} // namespace

class TestLockedKeyring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void refusedWriteSavesNothing();
    void unreadableAtStartUpIsReadAgainWhenChosen();
    void pastedStoredTokenAppliesItsProfile();
    void unreadableOnASwitch();
};

void TestLockedKeyring::cleanup() {
    QVERIFY(unlockKeyring());
}

void TestLockedKeyring::refusedWriteSavesNothing() {
    Store f;
    serve(f);
    QVERIFY(lockKeyring());
    auto store = f.make();

    QVERIFY(!await(store->saveToken(QStringLiteral("tok-secret-1234"), QStringLiteral("Work"))));
    const QString error = store->tokenError().value_or(QString());
    // What went wrong and what to do, in the desktop's words.
    const QString expected = QStringLiteral("Couldn't save to the system keyring. ") +
                             KeychainError::explain(KeychainProblem::locked);
    QVERIFY2(error.startsWith(expected), qPrintable(error));
    QVERIFY(!error.contains(QStringLiteral("tok-secret")));
    QVERIFY(!store->savingToken());
    // Nothing half-saved: no profile, no active id, no token applied, nothing in the file.
    QVERIFY(store->prefs().profiles.empty());
    QCOMPARE(store->prefs().activeProfileID, std::nullopt);
    QVERIFY(!store->hasToken());
    QVERIFY(!QFile::exists(f.prefsPath()));
    // The token was validated first.
    QCOMPARE(f.count("GET", "/zones"), 1);
}

// Started while the keyring is locked (the unlock prompt dismissed): the store says why it has
// no token; choosing the active profile again, once unlocked, reads it.
void TestLockedKeyring::unreadableAtStartUpIsReadAgainWhenChosen() {
    Store f;
    serve(f);
    QString id;
    {
        auto first = f.make();
        QVERIFY(await(first->saveToken(QStringLiteral("tok-secret-1234"), QStringLiteral("Work"))));
        QVERIFY(settle(*first));
        id = first->prefs().activeProfileID.value_or(QString());
    }
    QVERIFY(lockKeyring());
    auto store = f.make();
    await(store->bootstrap());
    QVERIFY(!store->hasToken());
    QCOMPARE(store->prefs().activeProfileID, id);
    QCOMPARE(store->keyringError(), unreadable());
    QVERIFY(!store->loading());

    // Still locked: chosen again, it is read again and still can't be.
    qint64 session = store->session();
    await(store->activate(id, false));
    QCOMPARE(store->session(), session + 1);
    QVERIFY(!store->hasToken());
    QCOMPARE(store->keyringError(), unreadable());

    QVERIFY(unlockKeyring());
    f.server.clearRequests();
    await(store->activate(id, false));
    QVERIFY(store->hasToken());
    QCOMPARE(store->tokenTail(), QStringLiteral("1234"));
    QCOMPARE(store->keyringError(), std::nullopt);
    QVERIFY(settle(*store));
    QCOMPARE(store->zones().size(), size_t(1));
    QCOMPARE(validations(f.server), 0);

    // Applied now: choosing it again does nothing.
    session = store->session();
    await(store->activate(id, false));
    QCOMPARE(store->session(), session);
}

// Once the keyring can be read again, pasting a stored token applies its profile instead of
// refusing it as saved already.
void TestLockedKeyring::pastedStoredTokenAppliesItsProfile() {
    Store f;
    serve(f);
    std::vector<QString> ids;
    {
        auto first = f.make();
        QVERIFY(saveTwoTokens(*first));
        ids = profileIDs(*first);
    }
    QVERIFY(lockKeyring());
    auto store = f.make();
    await(store->bootstrap());
    QVERIFY(!store->hasToken());
    QCOMPARE(store->prefs().activeProfileID, ids.back());
    QCOMPARE(store->keyringError(), unreadable());

    // While locked, the token can't be matched, nor saved.
    QVERIFY(!await(store->saveToken(QStringLiteral("tok-aaaa"), QString())));
    QVERIFY(store->tokenError().value_or(QString()).startsWith(
        QStringLiteral("Couldn't save to the system keyring. ")));
    QCOMPARE(profileIDs(*store), ids);

    QVERIFY(unlockKeyring());
    f.server.clearRequests();
    QVERIFY(await(store->saveToken(QStringLiteral(" tok-aaaa\n"), QString())));
    QCOMPARE(store->tokenError(), std::nullopt);
    QCOMPARE(profileIDs(*store), ids);
    QCOMPARE(store->prefs().activeProfileID, ids.front());
    QVERIFY(store->hasToken());
    QCOMPARE(store->tokenTail(), QStringLiteral("aaaa"));
    QCOMPARE(store->keyringError(), std::nullopt);
    QVERIFY(settle(*store));
    QCOMPARE(validations(f.server), 0);
    QCOMPARE(store->zones().size(), size_t(1));
}

// Locked between two switches: the switch ends without a token, says why, and shows nothing of
// the profile before; once unlocked, choosing the profile again applies it.
void TestLockedKeyring::unreadableOnASwitch() {
    Store f;
    serve(f);
    auto store = f.make();
    QVERIFY(saveTwoTokens(*store));
    QCOMPARE(store->zones().size(), size_t(1));
    const std::vector<QString> ids = profileIDs(*store);
    QVERIFY(lockKeyring());

    await(store->activate(ids.front(), false));
    QCOMPARE(store->prefs().activeProfileID, ids.front());
    QVERIFY(!store->hasToken());
    QCOMPARE(store->keyringError(), unreadable());
    QVERIFY(store->zones().empty());
    QVERIFY(!store->loading());
    QCOMPARE(store->timerMinutes(), std::nullopt);

    QVERIFY(unlockKeyring());
    await(store->activate(ids.front(), false));
    QVERIFY(store->hasToken());
    QCOMPARE(store->tokenTail(), QStringLiteral("aaaa"));
    QCOMPARE(store->keyringError(), std::nullopt);
    QVERIFY(settle(*store));
    QCOMPARE(store->zones().size(), size_t(1));
}

QTEST_GUILESS_MAIN(TestLockedKeyring)
#include "tst_lockedkeyring.moc"
