// The token store with its collection locked. This test runs on a private bus and keyring of its
// own (scripts/with-keyring.sh), because it locks the default collection and cannot unlock it
// again without a prompt.

// GLib's headers come before Qt's.
#include <libsecret/secret.h>

#include "platform/Keychain.h"

#include <QRegularExpression>
#include <QUuid>
#include <QtTest>

class TestKeychainLocked : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void saveFailsReadably();
    void loadGivesNothing();
    void readSaysLocked();
    void listingStillReadsAttributes();
    void removeSaysLocked();

private:
    QString m_stored;
};

void TestKeychainLocked::initTestCase() {
    // An item stored while unlocked: after locking, it is there but cannot be read.
    m_stored = QString::fromLatin1(Keychain::accountPrefix) +
               QUuid::createUuid().toString(QUuid::WithoutBraces);
    Keychain::save(QStringLiteral("stored-before-lock"), m_stored);
    QCOMPARE(Keychain::load(m_stored), QStringLiteral("stored-before-lock"));

    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    QVERIFY2(service != nullptr, error ? error->message : "no Secret Service");
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    QVERIFY2(collection != nullptr, error ? error->message : "no default collection");

    GList objects{collection, nullptr, nullptr};
    GList* locked = nullptr;
    const gint count = secret_service_lock_sync(service, &objects, nullptr, &locked, &error);
    const QString failure = error ? QString::fromUtf8(error->message) : QString();
    g_list_free_full(locked, g_object_unref);
    g_clear_error(&error);
    g_object_unref(collection);
    g_object_unref(service);
    QVERIFY2(count == 1, qPrintable(failure));
}

void TestKeychainLocked::saveFailsReadably() {
    for (const QString& account :
         {m_stored, QString::fromLatin1(Keychain::accountPrefix) + QStringLiteral("new")}) {
        try {
            Keychain::save(QStringLiteral("secret-token-value"), account);
            QFAIL("a save into a locked collection succeeded");
        } catch (const KeychainError& e) {
            const QString text = e.message();
            QVERIFY(!text.trimmed().isEmpty());
            // A sentence a user can read, not a bare code, and never the token.
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}"))),
                     qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("Keychain")), qPrintable(text));
            QCOMPARE(e.problem(), KeychainProblem::locked);
            QVERIFY2(text.startsWith(KeychainError::explain(KeychainProblem::locked)),
                     qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("GDBus.Error")), qPrintable(text));
            QVERIFY(!text.contains(QStringLiteral("secret-token-value")));
        }
    }
}

void TestKeychainLocked::loadGivesNothing() {
    QCOMPARE(Keychain::load(m_stored), std::nullopt);
}

void TestKeychainLocked::readSaysLocked() {
    try {
        Keychain::read(m_stored);
        QFAIL("a locked item was read");
    } catch (const KeychainError& e) {
        QCOMPARE(e.problem(), KeychainProblem::locked);
    }
    // A missing item is not locked: it is simply not there.
    QCOMPARE(Keychain::read(QString::fromLatin1(Keychain::accountPrefix) + QStringLiteral("none")),
             std::nullopt);
}

void TestKeychainLocked::listingStillReadsAttributes() {
    // Listing reads attributes only, which a locked collection still shows.
    QVERIFY(Keychain::tokenAccounts().contains(m_stored));
}

void TestKeychainLocked::removeSaysLocked() {
    // The library keeps the item and says nothing: remove() neither, erase() looks and tells.
    Keychain::remove(m_stored);
    try {
        Keychain::erase(m_stored);
        QFAIL("a removal from a locked collection succeeded");
    } catch (const KeychainError& e) {
        QCOMPARE(e.problem(), KeychainProblem::locked);
    }
    const std::optional<QStringList> stored = Keychain::storedAccounts();
    QVERIFY(stored);
    QVERIFY(stored->contains(m_stored));
}

QTEST_GUILESS_MAIN(TestKeychainLocked)
#include "private_keychain_locked.moc"
