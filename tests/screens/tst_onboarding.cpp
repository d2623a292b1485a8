// The onboarding screen on the fake server with a store that keeps its tokens in the test's own
// keyring: one save at a time (the button and Return share the guard), a success that replaces
// the screen while the save task waits, a failure that keeps the text and shows the store's
// message; the form's content, what it shows for each state (its look) and the field focused
// when shown; before it, the start screen while start-up reads the keyring. Pictures of the empty
// form, of a failure and of the start screen go to <build>/tests/screens/.

#include "ScreenHarness.h"

#include "core/StoreFixture.h"
#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Fields.h"
#include "kit/Headers.h"
#include "kit/Pills.h"
#include "kit/Screen.h"
#include "kit/Text.h"
#include "screens/SaveGate.h"
#include "screens/account/OnboardingView.h"
#include "screens/zone/DomainsView.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace fixture;

namespace {

const QString token = QStringLiteral("tok-secret-5f2e9a");

// The onboarding screen of a store without a token, on a fake server, its keyring emptied; or,
// not `started`, the store as the program makes it, before start-up reads the keyring.
struct Onboarding {
    explicit Onboarding(bool started = true)
        : h(options(server, started)) {
        clearKeychain();
        h.show();
    }
    ~Onboarding() { clearKeychain(); }

    static screentest::Harness::Options options(const FakeServer& server, bool started) {
        screentest::Harness::Options o;
        o.restBase = server.origin() + QString::fromLatin1(api);
        o.persist = true;
        o.started = started;
        return o;
    }
    OnboardingView* view() const { return h.screen<OnboardingView>(); }
    QLineEdit* edit() const { return view()->tokenField()->edit(); }
    QString message() const {
        return view()->errorText()->isVisibleTo(view()) ? view()->errorText()->text() : QString();
    }

    FakeServer server;
    screentest::Harness h;
};

} // namespace

class TestOnboarding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void content();
    void look_data();
    void look();
    void fieldFocusedWhenShown();
    void buttonFollowsTheField();
    void blankTokens_data();
    void blankTokens();
    void oneSaveAtATime();
    void screenGoneBeforeTheSaveEnds();
    void gate();
    void failureKeepsTheText();
    void startUp_data();
    void startUp();
};

void TestOnboarding::content() {
    Onboarding o;
    OnboardingView* view = o.view();
    QVERIFY(view);
    QCOMPARE(OnboardingView::keyringText(),
             QStringLiteral(
                 "Your token is saved in the system keyring and only sent to api.cloudflare.com."));
    auto* note = view->scaffold()->body()->findChild<Note*>();
    QVERIFY(note);
    QCOMPARE(note->style(), NoteStyle::rule);
    QCOMPARE(note->text()->text(), OnboardingView::keyringText());

    // Six plain rows: "Read" filled, "Optional" ringed; none is a button.
    const QList<HLRow*> rows = view->scaffold()->body()->findChildren<HLRow*>();
    QCOMPARE(rows.size(), 6);
    QStringList seen;
    for (HLRow* row : rows) {
        QVERIFY(!row->hasAction());
        auto* tag = row->findChild<Tag*>();
        QCOMPARE(tag->ring(), tag->text() == QLatin1String("Optional"));
        seen << row->findChild<Kit::TextFlow*>()->text() + QLatin1Char('|') + tag->text();
    }
    QCOMPARE(seen.size(), 6);
    QCOMPARE(seen.first(), QStringLiteral("Zone \u00b7 Zone, DNS, SSL and Certificates|Read"));
    QCOMPARE(seen.last(),
             QStringLiteral("Cache & Performance \u00b7 Cache Purge \u00b7 Purge|Optional"));

    QCOMPARE(o.edit()->placeholderText(), QStringLiteral("Paste token"));
    QCOMPARE(o.edit()->echoMode(), QLineEdit::Password);
    QCOMPARE(o.message(), QString());
    o.h.savePng(QStringLiteral("onboarding-empty"));
}

void TestOnboarding::look_data() {
    QTest::addColumn<std::optional<QString>>("tokenError");
    QTest::addColumn<std::optional<QString>>("keyringError");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("saving");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("retry");
    QTest::addColumn<bool>("retryEnabled");
    QTest::addColumn<QString>("saveTitle");
    QTest::addColumn<bool>("saveEnabled");

    using T = std::optional<QString>;
    const T none;
    const T locked = QStringLiteral("The system keyring is locked.");
    const T rejected = QStringLiteral("Cloudflare rejected this token. Authentication error");
    const QString save = OnboardingView::saveTitle();
    const QString checking = QStringLiteral("Checking\u2026");
    QTest::newRow("no token, nothing typed")
        << none << none << false << false << false << false << false << true << save << false;
    QTest::newRow("no token, a token typed")
        << none << none << false << false << false << true << false << true << save << true;
    QTest::newRow("checking") << none << none << false << false << true << true << false << true
                              << checking << false;
    QTest::newRow("checking, the field emptied meanwhile")
        << none << none << false << false << true << false << false << true << checking << false;
    QTest::newRow("the check failed: the text kept")
        << rejected << none << false << false << false << true << false << true << save << true;
    QTest::newRow("keyring error, a token stored")
        << none << locked << true << false << false << false << true << true << save << false;
    QTest::newRow("keyring error, the token read again")
        << none << locked << true << true << false << false << true << false << save << false;
    QTest::newRow("keyring error, no token stored")
        << none << locked << false << false << false << false << false << true << save << false;
    QTest::newRow("keyring error and a failed check")
        << rejected << locked << true << false << false << true << true << true << save << true;
}

void TestOnboarding::look() {
    QFETCH(std::optional<QString>, tokenError);
    QFETCH(std::optional<QString>, keyringError);
    QFETCH(bool, stored);
    QFETCH(bool, loading);
    QFETCH(bool, saving);
    QFETCH(bool, typed);
    QFETCH(bool, retry);
    QFETCH(bool, retryEnabled);
    QFETCH(QString, saveTitle);
    QFETCH(bool, saveEnabled);
    const OnboardingView::Look look =
        OnboardingView::look(tokenError, keyringError, stored, loading, saving, typed);
    QCOMPARE(look.error, tokenError);
    QCOMPARE(look.keyring, keyringError);
    QCOMPARE(look.retry, retry);
    QCOMPARE(look.retryEnabled, retryEnabled);
    QCOMPARE(look.saveTitle, saveTitle);
    QCOMPARE(look.saveEnabled, saveEnabled);
}

void TestOnboarding::fieldFocusedWhenShown() {
    Onboarding o;
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(o.edit()));
}

void TestOnboarding::buttonFollowsTheField() {
    Onboarding o;
    HLButton* save = o.view()->saveButton();
    QCOMPARE(save->title(), QStringLiteral("Save to Keyring"));
    QVERIFY(!save->isEnabled()); // nothing typed
    QTest::keyClicks(o.edit(), QStringLiteral("  "));
    QVERIFY(save->isEnabled()); // spaces count: the store says what is wrong with them
    QTest::keyClick(o.edit(), Qt::Key_Backspace);
    QTest::keyClick(o.edit(), Qt::Key_Backspace);
    QVERIFY(!save->isEnabled());
}

void TestOnboarding::blankTokens_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("viaReturn");
    QTest::newRow("spaces, Save") << "   " << false;
    QTest::newRow("spaces, Return") << "   " << true;
    QTest::newRow("empty field, Return") << "" << true;
}

void TestOnboarding::blankTokens() {
    QFETCH(QString, typed);
    QFETCH(bool, viaReturn);
    Onboarding o;
    QTest::keyClicks(o.edit(), typed);
    if (viaReturn)
        QTest::keyClick(o.edit(), Qt::Key_Return);
    else
        QTest::mouseClick(o.view()->saveButton(), Qt::LeftButton);
    o.h.settle();
    QCOMPARE(o.message(), QStringLiteral("Paste an API token first."));
    QCOMPARE(o.edit()->text(), typed);
    QCOMPARE(o.server.requests().size(), 0);
    QVERIFY(!o.view()->gate()->busy());
    QCOMPARE(o.view()->saveButton()->isEnabled(), !typed.isEmpty());
}

void TestOnboarding::oneSaveAtATime() {
    Onboarding o;
    ScriptedReply held = ScriptedReply::json(200, ok(list({zone("z1", "acme.dev")})));
    held.hold = true;
    o.server.script("GET", api + "/zones",
                    {held, ScriptedReply::json(200, ok(list({zone("z1", "acme.dev")})))});
    o.server.onJson("GET", api + "/accounts", 200, ok(list({account("a1", "Acme")})));

    const QPointer<OnboardingView> view = o.view();
    QTest::keyClicks(o.edit(), token);
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(o.server.heldCount(), 1);
    QCOMPARE(view->saveButton()->title(), QStringLiteral("Checking\u2026"));
    QVERIFY(!view->saveButton()->isEnabled());
    // Return twice while the first save waits for validation: nothing more starts.
    QTest::keyClick(o.edit(), Qt::Key_Return);
    QTest::keyClick(o.edit(), Qt::Key_Enter);
    QTest::qWait(50);
    QCOMPARE(validations(o.server), 1);

    // The save succeeds: the token is applied and the root replaces this screen while the save
    // task still waits for the store; the task finds it gone.
    o.server.release();
    QTRY_VERIFY(o.h.screen<DomainsView>());
    QTRY_VERIFY(!view);
    o.h.settle();
    QCOMPARE(validations(o.server), 1);
    QCOMPARE(o.h.store().prefs().profiles.size(), std::size_t(1));
    const TokenProfile profile = o.h.store().prefs().profiles.front();
    QCOMPARE(profile.name, QStringLiteral("Acme"));
    QCOMPARE(Keychain::tokenAccounts(), QStringList{keychainAccount(profile.id)});
    QCOMPARE(Keychain::load(keychainAccount(profile.id)), token);
    QVERIFY(o.h.store().hasToken());

    // The token went to the keyring only: the preferences hold its last four characters.
    QFile prefs(o.h.prefsPath());
    QVERIFY(prefs.open(QIODevice::ReadOnly));
    const QByteArray saved = prefs.readAll();
    QVERIFY(saved.contains("2e9a"));
    QVERIFY(!saved.contains(token.toUtf8()));
}

void TestOnboarding::screenGoneBeforeTheSaveEnds() {
    Onboarding o;
    ScriptedReply held = ScriptedReply::json(200, ok(list({zone("z1", "acme.dev")})));
    held.hold = true;
    o.server.script("GET", api + "/zones", {held, ScriptedReply::json(200, ok(list({})))});
    o.server.onJson("GET", api + "/accounts", 200, ok(list({account("a1", "Acme")})));

    const QPointer<OnboardingView> view = o.view();
    QTest::keyClicks(o.edit(), token);
    QTest::keyClick(o.edit(), Qt::Key_Return);
    QTRY_COMPARE(o.server.heldCount(), 1);
    // A token is applied from elsewhere while the save waits: the root replaces the screen.
    o.h.store().setHasToken(true);
    o.h.settle();
    QVERIFY(!view);

    o.server.release();
    QTRY_VERIFY(!o.h.store().savingToken());
    o.h.settle();
    QCOMPARE(o.h.store().prefs().profiles.size(), std::size_t(1)); // the save itself went on
    QCOMPARE(Keychain::tokenAccounts().size(), 1);
}

void TestOnboarding::gate() {
    screentest::Harness h;
    SaveGate gate(&h.store());
    QSignalSpy changed(&gate, &SaveGate::changed);
    QVERIFY(!gate.busy());
    std::optional<SaveGate::Hold> first = gate.begin();
    QVERIFY(first);
    QVERIFY(gate.busy());
    QVERIFY(!gate.begin()); // the form's own save runs
    first.reset();
    QVERIFY(!gate.busy());
    QCOMPARE(changed.size(), 2);

    h.store().setSavingToken(true); // a save of the store's, from anywhere
    QVERIFY(gate.busy());
    QVERIFY(!gate.begin());
    h.store().setSavingToken(false);

    // A hold that outlives its form ends nothing.
    auto* doomed = new SaveGate(&h.store());
    std::optional<SaveGate::Hold> late = doomed->begin();
    QVERIFY(late);
    delete doomed;
    late.reset();
}

void TestOnboarding::failureKeepsTheText() {
    Onboarding o;
    o.server.onJson("GET", api + "/zones", 401, refused(10000, "Authentication error"));
    const QPointer<OnboardingView> view = o.view();
    QTest::keyClicks(o.edit(), token);
    QTest::keyClick(o.edit(), Qt::Key_Return);
    QTRY_COMPARE(o.message(),
                 QStringLiteral("Cloudflare rejected this token. Authentication error"));
    o.h.settle();
    QCOMPARE(o.h.screen<OnboardingView>(), view.data());
    QCOMPARE(o.edit()->text(), token);
    QCOMPARE(view->saveButton()->title(), QStringLiteral("Save to Keyring"));
    QVERIFY(view->saveButton()->isEnabled());
    QVERIFY(o.h.store().prefs().profiles.empty());
    QVERIFY(Keychain::tokenAccounts().isEmpty());
    o.h.savePng(QStringLiteral("onboarding-error"));

    // The next save starts again and clears the message while it runs.
    ScriptedReply held = ScriptedReply::json(401, refused(10000, "Still no"));
    held.hold = true;
    o.server.script("GET", api + "/zones", {held});
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(o.server.heldCount(), 1);
    o.h.settle();
    QCOMPARE(o.message(), QString());
    o.server.release();
    QTRY_COMPARE(o.message(), QStringLiteral("Cloudflare rejected this token. Still no"));
}

void TestOnboarding::startUp_data() {
    QTest::addColumn<bool>("stored");    // a token is in the keyring
    QTest::addColumn<QString>("screen"); // what follows the start screen

    QTest::newRow("no token") << false << "onboarding";
    QTest::newRow("a stored token") << true << "domains";
}

// Until start-up has read the keyring, the popover shows the start screen: neither onboarding
// nor a token field. Onboarding follows only when no token is stored.
void TestOnboarding::startUp() {
    QFETCH(bool, stored);
    QFETCH(QString, screen);

    Onboarding o(false);
    o.server.onJson("GET", api + "/zones", 200, ok(list({})));
    o.server.onJson("GET", api + "/accounts", 200, ok(list({})));
    QCOMPARE(describe(o.h.root().key()), QStringLiteral("start"));
    QVERIFY(o.h.root().findChildren<QLineEdit*>().isEmpty());
    // The badge stays where it is as the start screen gives way.
    const auto badgeAt = [&o] {
        const QList<Kit::Badge*> badges = o.h.root().findChildren<Kit::Badge*>();
        for (const Kit::Badge* badge : badges)
            if (badge->isVisibleTo(&o.h.root()))
                return badge->mapTo(&o.h.root(), QPoint());
        return QPoint(-1, -1);
    };
    const QPoint badge = badgeAt();
    QVERIFY(badge.y() > 0);
    if (stored)
        Keychain::save(token, keychainAccount(QStringLiteral("A")));
    else
        o.h.savePng(QStringLiteral("start"));

    await(o.h.store().bootstrap());
    o.h.settle();
    QCOMPARE(describe(o.h.root().key()), screen);
    QCOMPARE(badgeAt(), badge);
    QVERIFY(settle(o.h.store()));
}

QTEST_MAIN(TestOnboarding)
#include "tst_onboarding.moc"
