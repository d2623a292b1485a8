// Removing a profile and signing out from settings while the keyring keeps the tokens (its
// collection is locked): every profile stays, the screen says so, and a store started afresh
// finds them all. This test locks its own keyring for good.

#include "core/LockKeyring.h"

#include "SettingsFlow.h"

#include "kit/Buttons.h"
#include "kit/Menus.h"
#include "kit/Pills.h"

class TestSettingsLocked : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tokensThatStayAreNotShownAsGone();
};

void TestSettingsLocked::tokensThatStayAreNotShownAsGone() {
    settingstest::Flow f;
    QVERIFY(f.signIn(QStringLiteral("tok-first-0001"), QStringLiteral("First")));
    QVERIFY(f.signIn(QStringLiteral("tok-second-0002"), QStringLiteral("Second")));
    SettingsView* settings = f.showSettings();
    QVERIFY(settings);
    AppStore& store = f.store();
    const std::vector<QString> before = fixture::profileIDs(store);
    QVERIFY(fixture::lockKeyring());

    // The row menu's "Remove" on the inactive profile.
    QCOMPARE(settings->removalNote()->message(),
             QStringLiteral("Couldn't remove the token from the keyring."));
    QVERIFY(!settings->removalNote()->isVisibleTo(settings));
    f.h->fake().menuChoices.push_back(QStringLiteral("Remove"));
    settings->profileRows().front()->menuButton()->click();
    QVERIFY(QTest::qWaitFor([&] { return settings->removalNote()->isVisibleTo(settings); }, 5000));
    f.h->settle();
    // What went wrong, and what to do.
    QCOMPARE(settings->removalNote()->message(),
             QStringLiteral("Couldn't remove the token from the keyring. The keyring is locked. "
                            "Unlock it, then try again."));
    QCOMPARE(fixture::profileIDs(store), before);
    QCOMPARE(int(settings->profileRows().size()), 2);
    f.h->savePng(QStringLiteral("settings-removal-failed"));

    // Opening a form puts the message away; signing out brings it back.
    settings->openForm({SettingsView::Editing::Kind::add, {}});
    QVERIFY(!settings->removalNote()->isVisibleTo(settings));
    settings->cancel();
    f.h->fake().answers.push_back(0); // "Remove"
    settings->signOutButton()->click();
    QVERIFY(QTest::qWaitFor([&] { return settings->removalNote()->isVisibleTo(settings); }, 5000));
    f.h->settle();
    QCOMPARE(f.h->screen<SettingsView>(), settings);
    QCOMPARE(fixture::profileIDs(store), before);
    QVERIFY(store.hasToken());

    // Nothing is lost: the items are still stored, and a store started afresh has both profiles.
    const QStringList items = Keychain::tokenAccounts();
    for (const QString& id : before)
        QVERIFY(items.contains(QString::fromLatin1(Keychain::accountPrefix) + id));
    StoreEnvironment env;
    env.prefsPath = f.h->prefsPath();
    AppStore restarted(true, env);
    QCOMPARE(fixture::profileIDs(restarted), before);
    QVERIFY(f.drain());
}

QTEST_MAIN(TestSettingsLocked)
#include "tst_settingslocked.moc"
