// Saving a token while the secret store refuses to write (its collection is locked). This test
// runs on a keyring of its own, which it locks for good.

#include "LockKeyring.h"

#include "StoreFixture.h"

using namespace fixture;

class TestLockedKeyring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusedWriteSavesNothing();
};

void TestLockedKeyring::refusedWriteSavesNothing() {
    Store f;
    f.serve({zone("z1", "example.com")}, {account("acc-1", "Acme")});
    QVERIFY(lockKeyring());
    auto store = f.make();

    QVERIFY(!await(store->saveToken(QStringLiteral("tok-secret-1234"), QStringLiteral("Work"))));
    const QString error = store->tokenError().value_or(QString());
    QVERIFY2(error.startsWith(QStringLiteral("Couldn't save to Keychain: ")), qPrintable(error));
    QVERIFY(error.size() > QStringLiteral("Couldn't save to Keychain: ").size());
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

QTEST_GUILESS_MAIN(TestLockedKeyring)
#include "tst_lockedkeyring.moc"
