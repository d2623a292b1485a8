// The token store when no secret service can be reached: the session bus address points nowhere
// before the first call, so every call fails at once.

#include "platform/Keychain.h"

#include <QRegularExpression>
#include <QtTest>

class TestKeychainUnreachable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void saveFailsReadably();
    void readsGiveNothing();
};

void TestKeychainUnreachable::initTestCase() {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvex-test-bus");
}

void TestKeychainUnreachable::saveFailsReadably() {
    const QString account = QString::fromLatin1(Keychain::accountPrefix) + QStringLiteral("x");
    try {
        Keychain::save(QStringLiteral("secret-token-value"), account);
        QFAIL("a save without a secret service succeeded");
    } catch (const KeychainError& e) {
        QVERIFY2(e.message().contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}"))),
                 qPrintable(e.message()));
        QVERIFY(!e.message().contains(QStringLiteral("secret-token-value")));
    }
}

void TestKeychainUnreachable::readsGiveNothing() {
    QCOMPARE(Keychain::tokenAccounts(), QStringList());
    // Not an empty list: nothing is known about what is stored.
    QCOMPARE(Keychain::storedAccounts(), std::nullopt);
    QCOMPARE(Keychain::load(QString::fromLatin1(Keychain::accountPrefix) + QStringLiteral("x")),
             std::nullopt);
    Keychain::remove(QString::fromLatin1(Keychain::accountPrefix) + QStringLiteral("x"));
}

QTEST_GUILESS_MAIN(TestKeychainUnreachable)
#include "tst_keychain_unreachable.moc"
