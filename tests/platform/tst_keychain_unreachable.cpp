// The token store when no secret service can be reached: the session bus address points nowhere
// before the first call, so every call fails at once.

#include "platform/Keychain.h"

#include <QtTest>
#include <functional>

class TestKeychainUnreachable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void saveFailsReadably();
    void failuresSayNoService();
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
        // What is wrong and what to do first; the library's own text only as a detail.
        QCOMPARE(e.problem(), KeychainProblem::noService);
        QVERIFY2(e.message().startsWith(KeychainError::explain(KeychainProblem::noService)),
                 qPrintable(e.message()));
        QVERIFY(!e.detail().isEmpty());
        QVERIFY(e.message().endsWith(QStringLiteral(" (") + e.detail() + QLatin1Char(')')));
        QVERIFY(!e.message().contains(QStringLiteral("secret-token-value")));
    }
}

void TestKeychainUnreachable::failuresSayNoService() {
    const QString account = QString::fromLatin1(Keychain::accountPrefix) + QStringLiteral("x");
    const auto problemOf = [](const std::function<void()>& call) -> std::optional<KeychainProblem> {
        try {
            call();
        } catch (const KeychainError& e) {
            return e.problem();
        }
        return std::nullopt;
    };
    QCOMPARE(problemOf([&account] { Keychain::read(account); }), KeychainProblem::noService);
    QCOMPARE(problemOf([] { Keychain::listAccounts(); }), KeychainProblem::noService);
    QCOMPARE(problemOf([&account] { Keychain::erase(account); }), KeychainProblem::noService);
    Keychain::remove(account); // says nothing
}

void TestKeychainUnreachable::readsGiveNothing() {
    QCOMPARE(Keychain::tokenAccounts(), QStringList());
    // Not an empty list: nothing is known about what is stored.
    QCOMPARE(Keychain::storedAccounts(), std::nullopt);
    QCOMPARE(Keychain::load(QString::fromLatin1(Keychain::accountPrefix) + QStringLiteral("x")),
             std::nullopt);
}

QTEST_GUILESS_MAIN(TestKeychainUnreachable)
#include "tst_keychain_unreachable.moc"
