// Saving a token while the secret store refuses to write (its collection is locked). This test
// runs on a keyring of its own, which it locks for good.

// GLib's headers come before Qt's.
#include <libsecret/secret.h>

#include "StoreFixture.h"

using namespace fixture;

namespace {

// Locks the default collection; true when it is locked.
bool lockKeyring() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service) {
        g_clear_error(&error);
        return false;
    }
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    gint count = 0;
    if (collection) {
        GList objects{collection, nullptr, nullptr};
        GList* locked = nullptr;
        count = secret_service_lock_sync(service, &objects, nullptr, &locked, &error);
        g_list_free_full(locked, g_object_unref);
        g_object_unref(collection);
    }
    g_clear_error(&error);
    g_object_unref(service);
    return count == 1;
}

} // namespace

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
