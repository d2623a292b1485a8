// What the onboarding screen says when the system keyring gives no token: no keyring service at
// start-up, a locked keyring at start-up (and its button that reads the token again), no login
// keyring to save into. The cases run in this order on a keyring of their own: the first has no
// bus at all, the last deletes the keyring's login collection for good.

#include "core/LockKeyring.h"

#include "ScreenHarness.h"

#include "core/StoreFixture.h"
#include "kit/Buttons.h"
#include "kit/Fields.h"
#include "kit/Text.h"
#include "screens/account/OnboardingView.h"
#include "screens/zone/DomainsView.h"

#include <QLineEdit>
#include <QtTest>

using namespace fixture;

namespace {

const QString token = QStringLiteral("tok-secret-5f2e9a");

// A persisting store on the fake server, started as the program starts it.
struct Started {
    Started()
        : h(options(server)) {
        server.script("GET", api + "/zones",
                      {ScriptedReply::json(200, ok(list({zone("z1", "example.com")})))});
        server.script("GET", api + "/accounts",
                      {ScriptedReply::json(200, ok(list({account("acc-1", "Acme")})))});
        server.onJson("POST", api + "/graphql", 200, emptyAnalytics);
    }

    static screentest::Harness::Options options(const FakeServer& server) {
        screentest::Harness::Options o;
        o.restBase = server.origin() + QString::fromLatin1(api);
        o.persist = true;
        o.started = false; // the start screen until bootstrap() has read the keyring
        return o;
    }
    bool start() {
        await(h.store().bootstrap());
        h.show();
        return view() != nullptr;
    }
    OnboardingView* view() const { return h.screen<OnboardingView>(); }
    // The keyring note's text while it shows; empty otherwise.
    QString note() const {
        return view()->problemNote()->isVisibleTo(view()) ? view()->problemText()->text()
                                                          : QString();
    }
    QString error() const {
        return view()->errorText()->isVisibleTo(view()) ? view()->errorText()->text() : QString();
    }
    void paste(const QString& text) {
        QLineEdit* edit = view()->tokenField()->edit();
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    FakeServer server;
    screentest::Harness h;
};

} // namespace

class TestOnboardingKeyring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noServiceAtStartUp();
    void lockedAtStartUp();
    void noLoginKeyring();
};

void TestOnboardingKeyring::noServiceAtStartUp() {
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvex-test-bus");
    {
        Started s;
        QVERIFY(s.start());
        const QString why = KeychainError::explain(KeychainProblem::noService);
        QVERIFY2(
            s.note().startsWith(
                QStringLiteral("Tokens are kept in the system keyring, which can't be used. ") +
                why),
            qPrintable(s.note()));
        // The library's text comes last, as a detail.
        QVERIFY2(
            s.note().endsWith(QStringLiteral("(Could not connect: No such file or directory)")),
            qPrintable(s.note()));
        // No stored profile: nothing to read again.
        QVERIFY(!s.view()->retryButton()->isVisibleTo(s.view()));
        s.h.savePng(QStringLiteral("onboarding-no-keyring-service"));

        s.paste(token);
        QTRY_VERIFY(!s.error().isEmpty());
        const QString saving = QStringLiteral("Couldn't save to the system keyring. ");
        QVERIFY2(s.error().startsWith(saving + why), qPrintable(s.error()));
        QVERIFY(s.h.store().prefs().profiles.empty());
        QCOMPARE(s.h.screen<OnboardingView>(), s.view());
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
}

void TestOnboardingKeyring::lockedAtStartUp() {
    clearKeychain();
    {
        Started first;
        QVERIFY(await(first.h.store().saveToken(token, QStringLiteral("Work"))));
        QVERIFY(settle(first.h.store()));
    }
    QVERIFY(lockKeyring());
    {
        // No preferences: the profile would be rebuilt from its token, which can't be read.
        Started fresh;
        QVERIFY(fresh.start());
        QCOMPARE(fresh.note(), QStringLiteral("Tokens are kept in the system keyring, which "
                                              "can't be used. ") +
                                   KeychainError::explain(KeychainProblem::locked));
        QVERIFY(!fresh.view()->retryButton()->isVisibleTo(fresh.view()));
    }

    // Started again with the profile in its preferences, as the program starts at login.
    Started s;
    QVERIFY(unlockKeyring());
    QVERIFY(await(s.h.store().saveToken(token, QStringLiteral("Work"))));
    QVERIFY(settle(s.h.store()));
    QVERIFY(lockKeyring());
    QVERIFY(s.start());
    const QString expected =
        QStringLiteral("Couldn't read the active token from the system keyring. ") +
        KeychainError::explain(KeychainProblem::locked);
    QCOMPARE(s.note(), expected);
    HLButton* retry = s.view()->retryButton();
    QVERIFY(retry->isVisibleTo(s.view()));
    QVERIFY(retry->isEnabled());
    s.h.savePng(QStringLiteral("onboarding-keyring-locked"));

    // Still locked: the read fails again, and the screen says so again.
    const qint64 session = s.h.store().session();
    retry->click();
    QTRY_VERIFY(s.h.store().session() > session && !s.h.store().loading());
    s.h.settle();
    QCOMPARE(s.note(), expected);

    // Unlocked: the same button applies the token and the domain list takes the screen's place.
    QVERIFY(unlockKeyring());
    retry->click();
    QTRY_VERIFY(s.h.screen<DomainsView>() != nullptr);
    QVERIFY(s.h.store().hasToken());
    QCOMPARE(s.h.store().keyringError(), std::nullopt);
    QVERIFY(settle(s.h.store()));
    clearKeychain();
}

void TestOnboardingKeyring::noLoginKeyring() {
    QVERIFY(deleteKeyring());
    Started s;
    QVERIFY(s.start());
    QCOMPARE(s.note(), QString()); // the keyring answers: nothing is known to be wrong yet
    s.paste(token);
    QTRY_VERIFY(!s.error().isEmpty());
    const QString expected = QStringLiteral("Couldn't save to the system keyring. ") +
                             KeychainError::explain(KeychainProblem::noCollection);
    QVERIFY2(s.error().startsWith(expected), qPrintable(s.error()));
    QVERIFY(s.h.store().prefs().profiles.empty());
    s.h.savePng(QStringLiteral("onboarding-no-login-keyring"));
}

QTEST_MAIN(TestOnboardingKeyring)
#include "tst_onboardingkeyring.moc"
