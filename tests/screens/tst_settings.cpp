// The settings screen: the token section (status, rows, the row menu, the three forms and their
// saves against the fake server and the test run's keyring), the permission rows, the refresh
// interval, updates, the general switches, sign-out, the add request and the probe task.

#include "SettingsFlow.h"

#include "core/Updater.h"
#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Fields.h"
#include "kit/Headers.h"
#include "kit/Inputs.h"
#include "kit/Menus.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/Screen.h"
#include "kit/Slider.h"
#include "kit/Text.h"
#include "platform/Defaults.h"
#include "platform/Keychain.h"
#include "screens/account/OnboardingView.h"
#include "screens/account/SettingsView.h"
#include "support/Await.h"
#include "support/FakeServer.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using screentest::Harness;
using settingstest::api;
using settingstest::Flow;
using settingstest::ok;
using settingstest::typeInto;
using Kind = SettingsView::Editing::Kind;

namespace {

// Sample state with settings shown.
SettingsView* showSample(Harness& h) {
    // The account and the route are in place before the window is shown, so settings is the screen
    // found by the lookup at the end. The tests built on this rely on the sample holding profiles
    // "p1" (active) and "p2".
    h.sampleAccount();
    h.store().setRoute(route::Settings{});
    h.show();
    return h.screen<SettingsView>();
}

// The list and the active id go to the store in one setPrefs call on a copy of the preferences.
// Two separate writes would let the screen sync once with an active id that is not in the list.
void setProfiles(AppStore& store, std::vector<TokenProfile> profiles, const QString& active) {
    Prefs prefs = store.prefs();
    prefs.profiles = std::move(profiles);
    prefs.activeProfileID = active;
    store.setPrefs(prefs);
}

// The fields are filled by position: id, name, tail, and a last optional that stays unset.
TokenProfile profile(const QString& id, const QString& name, const QString& tail) {
    return TokenProfile{id, name, tail, std::nullopt};
}

// Profiles "p1" ("P1") to "pN", the first one active.
void setNumberedProfiles(AppStore& store, int count) {
    // Ids and names count from 1 but tails from 0: a count of 3 gives p1 with tail 0000, p2 with
    // 0001 and p3 with 0002. Row index 2 is therefore p3.
    std::vector<TokenProfile> list;
    for (int i = 0; i < count; ++i)
        list.push_back(profile(QStringLiteral("p%1").arg(i + 1), QStringLiteral("P%1").arg(i + 1),
                               QStringLiteral("000%1").arg(i)));
    setProfiles(store, list, QStringLiteral("p1"));
}

// Chooses an item of a row's "…" menu; the menu shown is recorded.
void choose(Harness& h, ProfileRow* row, const QString& item) {
    // The answer has to be queued before the click, because the menu takes it while it opens. The
    // settle afterwards lets the screen catch up with the chosen action before the caller looks at
    // it.
    h.fake().menuChoices.push_back(item);
    row->menuButton()->click();
    h.settle();
}

// isVisibleTo asks whether the widget would show if the ancestor did, so the result does not
// depend on the window itself being shown. A null widget counts as not visible, so a negated check
// also holds for a widget that does not exist.
bool visibleIn(QWidget* widget, QWidget* ancestor) {
    return widget && widget->isVisibleTo(ancestor);
}

// An updater the test controls.
class TestUpdater : public Updater {
public:
    // Tests set these fields directly. That sends no signal, so a change made after the screen is
    // built has to be followed by changed() for the screen to learn of it.
    bool enabled = true;
    bool can = true;
    bool automatic = false;
    int checks = 0;
    // Keeps each value written, in order, so a test can tell one write from several, even when
    // they carry the same value.
    QList<bool> written;

    bool isEnabled() const override { return enabled; }
    bool canCheck() const override { return can; }
    bool automaticallyChecks() const override { return automatic; }
    void setAutomaticallyChecks(bool on) override {
        // The new value is stored before the signal goes out, since a listener that reads
        // automaticallyChecks() from its slot must get the new state.
        written.append(on);
        automatic = on;
        Q_EMIT changed();
    }
    void checkForUpdates() override { ++checks; }
    // The lower-case suffix is there to show that the label turns the version into capitals:
    // updatesOn() expects "V2.3.1-BETA".
    QString version() const override { return QStringLiteral("2.3.1-beta"); }
};

} // namespace

// Each test builds its own fixture. Those with a Harness put state straight into the store; those
// with a Flow sign in first and watch the requests that reach the fake server. A slot ending in
// _data supplies the rows for the test of the same name, which then runs once per row.
class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test and before each data row. Keyring items outlive the
    // fixture that stored them, and some tests compare the exact number of items, so every run has
    // to start from none.
    void init() { fixture::clearKeychain(); }

    void picture();
    void statusLine_data();
    void statusLine();
    void profileRows();
    void rowMenu_data();
    void rowMenu();
    void rowClickSwitches();
    void formTransitions();
    void canSave_data();
    void canSave();
    void renameTrims();
    void failedSaveKeepsTheForm();
    void twoLineError();
    void oneSaveAtATime();
    void lateSaveClosesOnlyItsForm();
    void signOutWhileSaving();
    void signOutAsks_data();
    void signOutAsks();
    void removeProfile();
    void permissions_data();
    void permissions();
    void interval_data();
    void interval();
    void showingWritesNoPreferences_data();
    void showingWritesNoPreferences();
    void generalSwitches_data();
    void generalSwitches();
    void updatesOff();
    void updatesOn();
    void addRequest();
    void probeFollowsProfileAndZones();
    void probeEndsWithTheScreen();
    void backAndDone();
    void flatPicture();
};

// Mostly a source of pictures: it saves the screen at the top, at the bottom, with the add form
// and with a rename form. Apart from finding the screen, the keyring note is the one thing
// compared.
void TestSettings::picture() {
    Harness h;
    SettingsView* settings = showSample(h);
    QVERIFY(settings);
    h.savePng(QStringLiteral("settings"));
    QScrollBar* scroll = settings->scaffold()->scrollArea()->verticalScrollBar();
    // The second picture needs the far end of the page. The position goes back to 0 afterwards so
    // that the form pictures do not start from the bottom.
    scroll->setValue(scroll->maximum());
    h.savePng(QStringLiteral("settings-bottom"));
    scroll->setValue(0);
    QCOMPARE(settings->keyringNote()->text(),
             QStringLiteral("Tokens are stored in the system keyring. They never leave this "
                            "device except to call the Cloudflare API."));

    // The add form with a message from the store.
    settings->openForm({Kind::add, {}});
    // The message has to come after the form is opened, because opening a form clears the store's
    // token error, as formTransitions() checks.
    h.store().setTokenError(QStringLiteral("Cloudflare rejected this token. Invalid API Token"));
    h.settle();
    h.savePng(QStringLiteral("settings-add"));
    settings->cancel();
    // The menu is driven by hand here because the picture is taken straight after the click. The
    // last profile is used, so the form stands at the end of the list.
    h.fake().menuChoices.push_back(QStringLiteral("Rename\u2026"));
    settings->profileRows().back()->menuButton()->click();
    h.savePng(QStringLiteral("settings-rename"));
}

// Each row ties a profile count and a validity to the texts and colours expected. The count
// decides between "API TOKEN" and "API TOKENS". An invalid token turns both the status and the
// active row's glyph red, while "Checking" and "Valid" share their colours and differ in the text.
void TestSettings::statusLine_data() {
    QTest::addColumn<int>("profiles");
    QTest::addColumn<int>("valid"); // -1: not known yet
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("statusColor");
    QTest::addColumn<QColor>("activeGlyph");
    QTest::newRow("one, checking") << 1 << -1 << "API TOKEN"
                                   << "Checking" << HL::inkSoft << HL::emerald;
    QTest::newRow("one, valid") << 1 << 1 << "API TOKEN"
                                << "Valid" << HL::inkSoft << HL::emerald;
    QTest::newRow("two, invalid") << 2 << 0 << "API TOKENS"
                                  << "Invalid" << HL::red << HL::red;
    QTest::newRow("three, valid") << 3 << 1 << "API TOKENS"
                                  << "Valid" << HL::inkSoft << HL::emerald;
}

void TestSettings::statusLine() {
    QFETCH(int, profiles);
    QFETCH(int, valid);
    QFETCH(QString, caption);
    QFETCH(QString, status);
    QFETCH(QColor, statusColor);
    QFETCH(QColor, activeGlyph);
    Harness h;
    SettingsView* settings = showSample(h);
    setNumberedProfiles(h.store(), profiles);
    // Turns the column into the store's three states: -1 gives an empty optional (still checking),
    // 0 gives false and 1 gives true.
    h.store().setTokenValid(valid < 0 ? std::nullopt : std::optional<bool>(valid == 1));
    h.settle();
    QCOMPARE(settings->tokenCaption()->caption()->text(), caption);
    QCOMPARE(settings->tokenCaption()->value()->text(), status);
    QCOMPARE(settings->tokenCaption()->value()->color(), statusColor);
    QCOMPARE(int(settings->profileRows().size()), profiles);
    QCOMPARE(settings->profileRow(QStringLiteral("p1"))->glyph()->color(), activeGlyph);
    // The button is named after what it would remove: with one profile it signs out, and from two
    // on it says that it removes all of them.
    QCOMPARE(settings->signOutButton()->title(),
             profiles < 2 ? QStringLiteral("Sign out") : QStringLiteral("Remove all"));
}

// Checks how a row presents a profile, then replaces the list to see which row objects survive.
void TestSettings::profileRows() {
    Harness h;
    SettingsView* settings = showSample(h);
    // The first name holds characters that matter in markup, and the second profile has no name,
    // so its row has to fall back on the token's tail.
    setProfiles(
        h.store(),
        {profile("p1", QStringLiteral("Acme & Co <b>"), "9f3c"), profile("p2", QString(), "abcd")},
        QStringLiteral("p1"));
    h.settle();
    ProfileRow* active = settings->profileRow(QStringLiteral("p1"));
    ProfileRow* unnamed = settings->profileRow(QStringLiteral("p2"));
    QVERIFY(active && unnamed);
    // Names are shown as written, never as markup.
    QCOMPARE(active->text()->title()->text(), QStringLiteral("Acme & Co <b>"));
    // Plain text format keeps the label from guessing. With Qt's automatic format, a name that
    // looks like HTML would be rendered instead of shown.
    QCOMPARE(active->text()->title()->textFormat(), Qt::PlainText);
    QCOMPARE(active->glyph()->symbol(), Kit::Symbol("checkmark.circle.fill"));
    QVERIFY(active->selector()->toolTip().contains(QStringLiteral("In use")));
    QCOMPARE(active->menuButton()->accessibleName(),
             QStringLiteral("Token options for Acme & Co <b>"));
    // Qt tool tips can render rich text, so here the name must arrive escaped, with "<b>" as
    // "&lt;b&gt;". The accessible name above is not markup and keeps the raw characters.
    QVERIFY(active->menuButton()->toolTip().contains(QStringLiteral("&lt;b&gt;")));

    // Without a name the title is built from the tail, with two bullets before "abcd"; the
    // subtitle puts eight bullets before the same four characters.
    QCOMPARE(unnamed->text()->title()->text(), QStringLiteral("Token \u2022\u2022abcd"));
    QCOMPARE(unnamed->text()->subtitle()->text(),
             QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022abcd"));
    QCOMPARE(unnamed->glyph()->symbol(), Kit::Symbol("circle"));
    QCOMPARE(unnamed->glyph()->color(), HL::faint);
    QVERIFY(unnamed->selector()->toolTip().contains(QStringLiteral("Switch to this token")));
    QVERIFY(!unnamed->hasAction()); // rows never highlight

    // A renamed profile updates its row in place; a removed one loses it; a new one is added.
    const QPointer<ProfileRow> kept = active;
    // One update covers the three cases at once: p1 keeps its id under a new name, p2 disappears
    // and p3 is new.
    setProfiles(h.store(),
                {profile("p1", QStringLiteral("Renamed"), "9f3c"),
                 profile("p3", QStringLiteral("New"), "0003")},
                QStringLiteral("p1"));
    h.settle();
    // Rows are matched by id, so p1 must still have the same widget. The QPointer would have
    // turned null if the row had been deleted and built again.
    QCOMPARE(settings->profileRow(QStringLiteral("p1")), kept.data());
    QCOMPARE(kept->text()->title()->text(), QStringLiteral("Renamed"));
    QVERIFY(!settings->profileRow(QStringLiteral("p2")));
    QVERIFY(settings->profileRow(QStringLiteral("p3")));
}

// The active profile's menu is the same whether it stands alone or among others. "Use this token"
// comes first on a row that is not active and is left out on the active one, where it would change
// nothing.
void TestSettings::rowMenu_data() {
    QTest::addColumn<int>("profiles");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("items");
    const QStringList forActive{QStringLiteral("Rename\u2026"),
                                QStringLiteral("Replace token\u2026"), QStringLiteral("---"),
                                QStringLiteral("Remove")};
    QTest::newRow("one profile") << 1 << 0 << forActive;
    QTest::newRow("several, the active one") << 3 << 0 << forActive;
    QTest::newRow("several, another")
        << 3 << 2 << (QStringList{QStringLiteral("Use this token")} + forActive);
}

void TestSettings::rowMenu() {
    QFETCH(int, profiles);
    QFETCH(int, row);
    QFETCH(QStringList, items);
    Harness h;
    SettingsView* settings = showSample(h);
    setNumberedProfiles(h.store(), profiles);
    h.settle();
    // No choice is queued, so the menu is recorded and no item is carried out.
    settings->profileRows().at(std::size_t(row))->menuButton()->click();
    QCOMPARE(h.fake().menus.size(), std::size_t(1));
    QCOMPARE(h.fake().menus.back(), items);
    // The window must not go on counting the menu as an open modal once the menu has closed.
    QVERIFY(!h.root().modalOpen());
}

// The session number tells whether a token was applied again. A click on the active row has to
// leave it as it is, while a switch to p2 raises it by exactly one.
void TestSettings::rowClickSwitches() {
    Harness h;
    SettingsView* settings = showSample(h);
    const qint64 session = h.store().session();
    // The active row: nothing happens.
    settings->profileRow(QStringLiteral("p1"))->selector()->click();
    QCOMPARE(h.store().session(), session);
    // Another row: that profile becomes the active one.
    settings->profileRow(QStringLiteral("p2"))->selector()->click();
    QCOMPARE(h.store().prefs().activeProfileID, QStringLiteral("p2"));
    QCOMPARE(h.store().session(), session + 1);
}

// Takes one screen through add, replace and rename without cancelling in between, then cancels. At
// each step one form at most is open, it stands where the line or row it replaces was, and
// whatever the previous form hid is back.
void TestSettings::formTransitions() {
    Harness h;
    SettingsView* settings = showSample(h);
    QVERIFY(!settings->editing());
    QVERIFY(visibleIn(settings->addLine(), settings));

    // "Add another token": the add form under the list.
    auto* add = settings->addLine()->findChild<TextButton*>();
    QVERIFY(add);
    QCOMPARE(add->title(), QStringLiteral("Add another token"));
    // A message left from earlier is planted so that the check after the click can show that
    // opening the form removes it.
    h.store().setTokenError(QStringLiteral("old message"));
    add->click();
    h.settle();
    QCOMPARE(settings->editing(), SettingsView::Editing({Kind::add, {}}));
    TokenForm* form = settings->form();
    QVERIFY(form && form->nameEdit() && form->tokenEdit() && form->link());
    QCOMPARE(form->nameEdit()->placeholderText(), QStringLiteral("Name (optional, e.g. Client X)"));
    QCOMPARE(form->tokenEdit()->placeholderText(), QStringLiteral("Paste token"));
    // The kit's secret field: masked, nothing copied out (its own tests show how).
    QVERIFY(qobject_cast<Kit::SecretEdit*>(form->tokenEdit()));
    QCOMPARE(form->tokenEdit()->echoMode(), QLineEdit::Password);
    QCOMPARE(h.store().tokenError(), std::nullopt);
    // The add form takes the place of the "Add another token" line, so the two are not shown
    // together.
    QVERIFY(!visibleIn(settings->addLine(), settings));
    QVERIFY(form->nameEdit()->hasFocus());
    // The typed text stays in the field on purpose: the replace form opened later has a token
    // field too, and it must start empty.
    typeInto(form->tokenEdit(), QStringLiteral("tok-typed"));

    // The store's message shows under the fields and stays while the user types.
    h.store().setTokenError(QStringLiteral("Cloudflare rejected this token. Bad"));
    h.settle();
    QVERIFY(visibleIn(form->errorText(), settings));
    QCOMPARE(form->errorText()->text(), QStringLiteral("Cloudflare rejected this token. Bad"));
    // Typing goes on at the end of the field, giving "tok-typedx". It must neither remove the
    // message nor reset the field, although the screen has synced with the store in between.
    QTest::keyClicks(form->tokenEdit(), QStringLiteral("x"));
    h.settle();
    QVERIFY(visibleIn(form->errorText(), settings));
    QCOMPARE(form->tokenEdit()->text(), QStringLiteral("tok-typedx"));

    // "Replace token…" on the first row: the add form closes, the row gives way to the form.
    ProfileRow* first = settings->profileRow(QStringLiteral("p1"));
    choose(h, first, QStringLiteral("Replace token\u2026"));
    QCOMPARE(settings->editing(), SettingsView::Editing({Kind::replace, QStringLiteral("p1")}));
    // Opening another kind puts a new form in place of the old one, so the pointer is fetched
    // again; the earlier one must not be used after this.
    form = settings->form();
    // Replacing a token keeps the profile's name, so this form has a token field and the link but
    // no name field.
    QVERIFY(form && !form->nameEdit() && form->tokenEdit() && form->link());
    QCOMPARE(form->tokenEdit()->placeholderText(),
             QStringLiteral("Paste new token for Acme Studio"));
    QVERIFY(form->tokenEdit()->text().isEmpty());
    QCOMPARE(h.store().tokenError(), std::nullopt);
    QVERIFY(!visibleIn(form->errorText(), settings));
    // The add line is hidden for the add form alone. During a replacement it is the profile's own
    // row that gives way.
    QVERIFY(visibleIn(settings->addLine(), settings));
    QVERIFY(!first->isVisibleTo(settings));
    QVERIFY(visibleIn(form, settings));

    // "Rename…" on the second row: the first row is back, the second gives way.
    ProfileRow* second = settings->profileRow(QStringLiteral("p2"));
    choose(h, second, QStringLiteral("Rename\u2026"));
    QCOMPARE(settings->editing(), SettingsView::Editing({Kind::rename, QStringLiteral("p2")}));
    form = settings->form();
    // Renaming does not touch the token, so this form has neither a token field nor the link.
    QVERIFY(form && form->nameEdit() && !form->tokenEdit() && !form->link());
    QCOMPARE(form->nameEdit()->placeholderText(), QStringLiteral("Name"));
    // The rename form starts with the current name, unlike the add form, whose name field starts
    // empty.
    QCOMPARE(form->nameEdit()->text(), QStringLiteral("Client \u00b7 Fernbrook"));
    QVERIFY(first->isVisibleTo(settings));
    QVERIFY(!second->isVisibleTo(settings));

    // Cancel: no form, every row back.
    form->cancelButton()->click();
    h.settle();
    QVERIFY(!settings->editing());
    QVERIFY(!settings->form());
    QVERIFY(second->isVisibleTo(settings));
    QVERIFY(visibleIn(settings->addLine(), settings));
    // The cancelled rename must leave the stored name as it was.
    QCOMPARE(h.store().prefs().profiles.at(1).name, QStringLiteral("Client \u00b7 Fernbrook"));
}

// The rule differs by kind. Add and replace need a token field that is not empty, and spaces count
// as content: the refusal comes on saving. Rename needs a name with something other than spaces. A
// name alone does not enable an add.
void TestSettings::canSave_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("add, nothing") << int(Kind::add) << ""
                                  << "" << false;
    QTest::newRow("add, a name only") << int(Kind::add) << "Work"
                                      << "" << false;
    QTest::newRow("add, spaces as token") << int(Kind::add) << ""
                                          << "   " << true;
    QTest::newRow("add, a token") << int(Kind::add) << ""
                                  << "tok" << true;
    QTest::newRow("replace, a token") << int(Kind::replace) << ""
                                      << "tok" << true;
    QTest::newRow("replace, nothing") << int(Kind::replace) << ""
                                      << "" << false;
    QTest::newRow("rename, empty") << int(Kind::rename) << ""
                                   << "" << false;
    QTest::newRow("rename, spaces") << int(Kind::rename) << "   "
                                    << "" << false;
    QTest::newRow("rename, a name") << int(Kind::rename) << " X "
                                    << "" << true;
}

void TestSettings::canSave() {
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, token);
    QFETCH(bool, enabled);
    Harness h;
    SettingsView* settings = showSample(h);
    // The same id goes in for each kind, so the add rows also carry "p1" here, though the other
    // tests open the add form with an empty id.
    settings->openForm({Kind(kind), QStringLiteral("p1")});
    TokenForm* form = settings->form();
    QVERIFY(form);
    // Which fields exist depends on the kind: a replace form has no name field and a rename form
    // no token field, so each is filled only when present.
    if (form->nameEdit())
        typeInto(form->nameEdit(), name);
    if (form->tokenEdit())
        typeInto(form->tokenEdit(), token);
    // The rule and the button are compared separately, since the button could lag behind the rule
    // after typing.
    QCOMPARE(settings->canSave(), enabled);
    QCOMPARE(form->saveButton()->isEnabled(), enabled);
    QCOMPARE(form->saveButton()->title(), QStringLiteral("Save"));
}

// Return in the name field saves just as the button does. The spaces around the name are removed
// on the way to the preferences, and a successful save closes the form.
void TestSettings::renameTrims() {
    Harness h;
    SettingsView* settings = showSample(h);
    settings->openForm({Kind::rename, QStringLiteral("p2")});
    typeInto(settings->form()->nameEdit(), QStringLiteral("  Fernbrook  "));
    QTest::keyClick(settings->form()->nameEdit(), Qt::Key_Return);
    h.settle();
    QCOMPARE(h.store().prefs().profiles.at(1).name, QStringLiteral("Fernbrook"));
    QVERIFY(!settings->editing());
}

// Three spaces enable Save but are refused when the save is tried. The form has to stay open with
// its text and the reason, and Save has to be enabled again so that the user can correct the token
// and retry.
void TestSettings::failedSaveKeepsTheForm() {
    Harness h;
    SettingsView* settings = showSample(h);
    settings->openForm({Kind::add, {}});
    typeInto(settings->form()->tokenEdit(), QStringLiteral("   "));
    settings->form()->saveButton()->click();
    h.settle();
    QCOMPARE(settings->editing(), SettingsView::Editing({Kind::add, {}}));
    QCOMPARE(settings->form()->tokenEdit()->text(), QStringLiteral("   "));
    QCOMPARE(settings->form()->errorText()->text(), QStringLiteral("Paste an API token first."));
    QVERIFY(visibleIn(settings->form()->errorText(), settings));
    QVERIFY(settings->form()->saveButton()->isEnabled());
}

// A message that takes two lines shows both, whole.
void TestSettings::twoLineError() {
    Harness h;
    SettingsView* settings = showSample(h);
    settings->openForm({Kind::add, {}});
    h.store().setTokenError(QStringLiteral("This token was refused: it was rolled or deleted, "
                                           "or it lacks a permission; create a new one."));
    h.settle();
    // The message's own layout gives the measure. If one line were 16 pixels high, the text at its
    // present width would have to need at least 32 to prove that it wraps, and the widget must
    // then be given exactly that height, or part of the text would be cut off.
    Kit::TextFlow* error = settings->form()->errorText();
    QVERIFY(error->isVisible());
    const int line = error->minimumSizeHint().height();
    const int needed = error->heightForWidth(error->width());
    QVERIFY2(needed >= 2 * line,
             qPrintable(QStringLiteral("%1 for lines of %2").arg(needed).arg(line)));
    QCOMPARE(error->height(), needed);
}

// Save, then Return twice while the token is being checked: one check, one profile, one item.
void TestSettings::oneSaveAtATime() {
    // One profile is signed in first, so the expected totals at the end are two: that one and the
    // one saved here.
    Flow f;
    QVERIFY(f.signIn(QStringLiteral("tok-first-0001"), QStringLiteral("First")));
    SettingsView* settings = f.showSettings();
    QVERIFY(settings);
    // Requests from the sign-in and from showing the screen have to be over before the record is
    // cleared. Otherwise a late one could be mixed with those of the save under test.
    QVERIFY(f.settle());
    f.server.clearRequests();
    // The server holds back its answer to the token check, which keeps the save in progress while
    // the test tries to start more.
    QVERIFY(f.startHeldSave(settings, QStringLiteral("tok-second-0002")));
    TokenForm* form = settings->form();
    f.h->settle();
    QCOMPARE(form->saveButton()->title(), QStringLiteral("Checking\u2026"));
    QVERIFY(!form->saveButton()->isEnabled());
    QTest::keyClick(form->tokenEdit(), Qt::Key_Return);
    QTest::keyClick(form->tokenEdit(), Qt::Key_Return);
    // Calls the save directly as well, because a disabled button does not stop Return or a caller.
    // The guard has to be in the save itself.
    settings->save();
    // A second check would need a moment to reach the server, so the count is taken after a short
    // wait and again once the first save has ended.
    QTest::qWait(50);
    QCOMPARE(f.validations(), 1);

    f.server.release();
    // Two things mark the end: the store is no longer saving and the form has closed. Waiting for
    // just the first could look at the screen too early.
    QVERIFY(
        QTest::qWaitFor([&] { return !f.store().savingToken() && !settings->editing(); }, 5000));
    QVERIFY(f.settle());
    QCOMPARE(f.validations(), 1);
    QCOMPARE(f.store().prefs().profiles.size(), std::size_t(2));
    QCOMPARE(Keychain::tokenAccounts().size(), qsizetype(2));
    // The tail is that of "tok-second-0002", so the profile just added has become the one in use.
    QCOMPARE(f.store().tokenTail(), QStringLiteral("0002"));
    QCOMPARE(int(settings->profileRows().size()), 2);
}

// A save that ends after its form was cancelled leaves the form opened since alone.
void TestSettings::lateSaveClosesOnlyItsForm() {
    // Two profiles exist before the held save so that there is another row whose form can be
    // opened while the save is still waiting.
    Flow f;
    QVERIFY(f.signIn(QStringLiteral("tok-first-0001"), QStringLiteral("First")));
    QVERIFY(f.signIn(QStringLiteral("tok-second-0002"), QStringLiteral("Second")));
    SettingsView* settings = f.showSettings();
    QVERIFY(f.settle());
    QVERIFY(f.startHeldSave(settings, QStringLiteral("tok-third-0003")));
    // Cancel closes the form but does not call off the save: the profile count of three below
    // shows that the token is still added.
    settings->form()->cancelButton()->click();
    f.h->settle();
    ProfileRow* second = settings->profileRows().at(1);
    // The id is copied because it is needed after the list has been updated, when the row pointer
    // should not be relied on.
    const QString secondID = second->id();
    choose(*f.h, second, QStringLiteral("Rename\u2026"));
    typeInto(settings->form()->nameEdit(), QStringLiteral("X"));

    f.server.release();
    // The form is left out of this wait, unlike in oneSaveAtATime(), because the rename form is
    // expected to stay open.
    QVERIFY(QTest::qWaitFor([&] { return !f.store().savingToken(); }, 5000));
    QVERIFY(f.settle());
    QCOMPARE(f.store().prefs().profiles.size(), std::size_t(3));
    QCOMPARE(settings->editing(), SettingsView::Editing({Kind::rename, secondID}));
    QVERIFY(settings->form());
    QCOMPARE(settings->form()->nameEdit()->text(), QStringLiteral("X"));
    // Adding the third profile updates the list around the open form. The typed "X" and the
    // keyboard focus must both survive that, or the user would be interrupted while typing.
    QVERIFY(settings->form()->nameEdit()->hasFocus());
}

// Signing out while a save waits replaces the screen; the save's end finds it gone.
void TestSettings::signOutWhileSaving() {
    Flow f;
    QVERIFY(f.signIn(QStringLiteral("tok-first-0001"), QStringLiteral("First")));
    // A QPointer becomes null when the view is destroyed, which is how the test sees the screen go
    // without touching a deleted object.
    const QPointer<SettingsView> settings = f.showSettings();
    QVERIFY(f.settle());
    QVERIFY(f.startHeldSave(settings, QStringLiteral("tok-second-0002")));

    f.h->fake().answers.push_back(0); // "Remove"
    settings->signOutButton()->click();
    QVERIFY(QTest::qWaitFor([&] { return !f.store().hasToken(); }, 5000));
    f.h->settle();
    QVERIFY(f.h->screen<OnboardingView>());
    // The view must really be deleted before the answer is released. Only then does the save end
    // with no screen left to report to, which is the case wanted here.
    QVERIFY(QTest::qWaitFor([&] { return settings.isNull(); }, 5000));

    f.server.release();
    // The saving state must end even though the token was removed and the form is gone.
    QVERIFY(QTest::qWaitFor([&] { return !f.store().savingToken(); }, 5000));
    QVERIFY(f.settle());
}

// With one profile the question is a plain "Sign out?"; with several, the title states how many
// tokens would go.
void TestSettings::signOutAsks_data() {
    QTest::addColumn<int>("profiles");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::newRow("one") << 1 << "Sign out"
                         << "Sign out?";
    QTest::newRow("three") << 3 << "Remove all"
                           << "Remove all 3 tokens?";
}

void TestSettings::signOutAsks() {
    QFETCH(int, profiles);
    QFETCH(QString, button);
    QFETCH(QString, title);
    Harness h;
    SettingsView* settings = showSample(h);
    setNumberedProfiles(h.store(), profiles);
    h.settle();
    QCOMPARE(settings->signOutButton()->title(), button);

    settings->signOutButton()->click(); // answered with Cancel
    h.settle();
    QCOMPARE(h.fake().alerts.size(), std::size_t(1));
    // The reference points into the fake's own list of alerts, so it is read before anything else
    // can add to that list.
    const Alert& alert = h.fake().alerts.back();
    QCOMPARE(alert.message, title);
    QCOMPARE(alert.details,
             QStringLiteral("They'll be deleted from the system keyring. Cloudflare won't show a "
                            "token again, so you'll need a new one to reconnect."));
    QCOMPARE(alert.buttons, (QStringList{QStringLiteral("Remove"), QStringLiteral("Cancel")}));
    // Index 0 is "Remove", marked as destructive; index 1 is "Cancel", which is also the default.
    QCOMPARE(alert.destructiveButton, 0);
    // Return and Escape both cancel: nothing can bring the tokens back.
    QCOMPARE(alert.cancelIndex(), 1);
    QCOMPARE(alert.defaultButton, 1);
    // The cancelled question must change nothing: the profiles, the applied token and the very
    // same screen object are all still there.
    QCOMPARE(h.store().prefs().profiles.size(), std::size_t(profiles));
    QVERIFY(h.store().hasToken());
    QCOMPARE(h.screen<SettingsView>(), settings);
}

// Runs two removals. The first leaves one profile and the screen stays; the second takes the last
// profile and the screen goes with it.
void TestSettings::removeProfile() {
    Flow f;
    QVERIFY(f.signIn(QStringLiteral("tok-first-0001"), QStringLiteral("First")));
    QVERIFY(f.signIn(QStringLiteral("tok-second-0002"), QStringLiteral("Second")));
    SettingsView* settings = f.showSettings();
    QVERIFY(f.settle());
    ProfileRow* first = settings->profileRows().front();
    // The ids are made during sign-in and the first row is about to disappear, so both are copied
    // now for the checks that follow.
    const QString firstID = first->id();
    const QString secondID = settings->profileRows().back()->id();
    // The menu is driven by hand because choose() settles afterwards, which could let the removal
    // finish before the two calls that have to meet it still running.
    f.h->fake().menuChoices.push_back(QStringLiteral("Remove"));
    first->menuButton()->click();
    // While that removal runs, neither another removal nor a sign-out starts.
    settings->removeProfile(secondID);
    settings->signOutButton()->click();
    // No alert means that the sign-out was turned away before it even asked. The other removal
    // shows its effect later: exactly one profile is left, and it is the second.
    QVERIFY(f.h->fake().alerts.empty());
    QVERIFY(QTest::qWaitFor([&] { return f.store().prefs().profiles.size() == 1; }, 5000));
    f.h->settle();
    QCOMPARE(f.store().prefs().profiles.front().id, secondID);
    QVERIFY(!settings->profileRow(firstID));
    QCOMPARE(int(settings->profileRows().size()), 1);
    // The note about a removal must be gone again after one that succeeded.
    QVERIFY(!settings->removalNote()->isVisibleTo(settings));
    // Removing a profile also deletes its token from the keyring, so one item is left for the one
    // profile.
    QCOMPARE(Keychain::tokenAccounts().size(), qsizetype(1));
    QCOMPARE(settings->tokenCaption()->caption()->text(), QStringLiteral("API TOKEN"));

    // The last one: no token is applied any more and onboarding takes the screen's place.
    const QPointer<SettingsView> shown = settings;
    choose(*f.h, settings->profileRows().front(), QStringLiteral("Remove"));
    QVERIFY(QTest::qWaitFor([&] { return !f.store().hasToken(); }, 5000));
    f.h->settle();
    QVERIFY(f.store().prefs().profiles.empty());
    QVERIFY(f.h->screen<OnboardingView>());
    // The old screen must be destroyed, not just hidden behind onboarding.
    QVERIFY(QTest::qWaitFor([&] { return shown.isNull(); }, 5000));
    QVERIFY(Keychain::tokenAccounts().isEmpty());
    QVERIFY(f.settle());
}

// A known state wins over work in progress: "read" looks the same while probing. An unknown one
// shows as being checked while either probing or loading runs, and becomes "Unverified" once both
// have stopped. The ring marks the two outcomes that are not a confirmed permission.
void TestSettings::permissions_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("probing");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<QString>("glyph");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<bool>("checking");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("ring");
    QTest::newRow("read") << int(CapState::read) << false << false << "checkmark" << HL::ink
                          << false << "Read" << false;
    QTest::newRow("read while probing") << int(CapState::read) << true << false << "checkmark"
                                        << HL::ink << false << "Read" << false;
    QTest::newRow("edit") << int(CapState::edit) << false << false << "checkmark" << HL::ink
                          << false << "Edit" << false;
    QTest::newRow("none") << int(CapState::none) << false << true << "xmark" << HL::faint << false
                          << "Not granted" << true;
    QTest::newRow("unknown, probing") << int(CapState::unknown) << true << false << "questionmark"
                                      << HL::faint << true << "" << false;
    QTest::newRow("unknown, loading") << int(CapState::unknown) << false << true << "questionmark"
                                      << HL::faint << true << "" << false;
    QTest::newRow("unknown, settled") << int(CapState::unknown) << false << false << "questionmark"
                                      << HL::ink << false << "Unverified" << true;
}

void TestSettings::permissions() {
    QFETCH(int, state);
    QFETCH(bool, probing);
    QFETCH(bool, loading);
    QFETCH(QString, glyph);
    QFETCH(QColor, color);
    QFETCH(bool, checking);
    QFETCH(QString, tag);
    QFETCH(bool, ring);
    Harness h;
    SettingsView* settings = showSample(h);
    // Each capability gets the same state, so one data row checks that state on all five
    // permission rows.
    std::vector<Capability> caps = AppStore::defaultCaps();
    for (Capability& cap : caps)
        cap.state = CapState(state);
    h.store().setCaps(caps);
    h.store().setProbing(probing);
    h.store().setLoading(loading);
    h.settle();
    QCOMPARE(settings->permissionRows().size(), std::size_t(5));
    for (std::size_t i = 0; i < caps.size(); ++i) {
        PermissionRow* row = settings->permissionRows()[i];
        // Rows follow the order of the capabilities, so the same index is used for both.
        QCOMPARE(row->title(), caps[i].title);
        QCOMPARE(row->glyph()->symbol(), *Kit::Symbol::named(glyph));
        QCOMPARE(row->glyph()->color(), color);
        // The checking sign and the tag exclude each other. The tag's text and ring are compared
        // only when it is the one shown.
        QCOMPARE(row->checking()->isVisibleTo(row), checking);
        QCOMPARE(row->tag()->isVisibleTo(row), !checking);
        if (!checking) {
            QCOMPARE(row->tag()->text(), tag);
            QCOMPARE(row->tag()->ring(), ring);
            QVERIFY(!row->tag()->warn());
        }
    }
}

// The caption names the stored number, even when it lies outside the slider's range: 40 reads
// "every 40 min" while the slider stops at its maximum of 15. One minute has its own wording.
void TestSettings::interval_data() {
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("slider");
    QTest::newRow("1") << qint64(1) << "every minute" << 1;
    QTest::newRow("2") << qint64(2) << "every 2 min" << 2;
    QTest::newRow("15") << qint64(15) << "every 15 min" << 15;
    QTest::newRow("40") << qint64(40) << "every 40 min" << 15;
}

void TestSettings::interval() {
    QFETCH(qint64, minutes);
    QFETCH(QString, text);
    QFETCH(int, slider);
    Harness h;
    SettingsView* settings = showSample(h);
    h.store().updatePrefs([minutes](Prefs& p) { p.refreshMinutes = minutes; });
    h.settle();
    QCOMPARE(settings->refreshCaption()->caption()->text(), QStringLiteral("REFRESH"));
    QCOMPARE(settings->refreshCaption()->value()->text(), text);
    QCOMPARE(settings->slider()->value(), slider);
    QCOMPARE(settings->slider()->accessibleName(), QStringLiteral("Refresh interval in minutes"));
    QCOMPARE(settings->slider()->minimum(), 1);
    QCOMPARE(settings->slider()->maximum(), 15);
}

// Showing settings writes no preferences, whatever is stored; one step of the slider writes once.
void TestSettings::showingWritesNoPreferences_data() {
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<qint64>("stepped");
    QTest::newRow("2") << qint64(2) << qint64(1);
    QTest::newRow("40, out of range") << qint64(40) << qint64(14);
}

void TestSettings::showingWritesNoPreferences() {
    QFETCH(qint64, stored);
    QFETCH(qint64, stepped);
    Harness::Options options;
    // This fixture writes to a real preferences file, so that a write can be noticed by the file
    // appearing again.
    options.persist = true;
    Harness h(options);
    h.sampleAccount();
    h.store().updatePrefs([stored](Prefs& p) { p.refreshMinutes = stored; });
    h.store().setRoute(route::Settings{});
    // The setup above has already written the file. Its removal must succeed, which also proves
    // that changes do reach this path; from here on, a file there means a new write.
    QVERIFY(QFile::remove(h.prefsPath()));
    QSignalSpy changes(&h.store(), &AppStore::changed);

    h.show();
    SettingsView* settings = h.screen<SettingsView>();
    QVERIFY(settings);
    h.settle();
    QVERIFY2(!QFile::exists(h.prefsPath()), "showing settings wrote the preferences");
    // For the 40 row the slider can show no more than 15. That limit must not find its way back
    // into the stored value.
    QCOMPARE(h.store().prefs().refreshMinutes, stored);

    // One step with the keyboard: one write, of the new value.
    settings->slider()->setFocus();
    // Cleared after the focus change, so the count covers the key press and nothing before it.
    changes.clear();
    // The step starts from what the slider shows. A stored 2 becomes 1, and a stored 40, shown as
    // 15, becomes 14 rather than 39.
    QTest::keyClick(settings->slider(), Qt::Key_Left);
    h.settle();
    QCOMPARE(h.store().prefs().refreshMinutes, stepped);
    QCOMPARE(changes.count(), 1);
    // Reads the value back from the file, so the check covers what was written and not just what
    // the store holds.
    Defaults file(h.prefsPath());
    QCOMPARE(Prefs::load(file).refreshMinutes, stepped);
    // With the file removed once more, a settle would bring to light a second write caused by the
    // screen answering its own change.
    QVERIFY(QFile::remove(h.prefsPath()));
    h.settle();
    QVERIFY2(!QFile::exists(h.prefsPath()), "the screen wrote the value back");
    QCOMPARE(settings->refreshCaption()->value()->text(), SettingsView::intervalText(stepped));
}

// The index is the switch's place on the screen and has to match the order of the two field arrays
// in the test.
void TestSettings::generalSwitches_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("login") << 0 << "Open at login"
                           << "Start in the tray when you log in";
    QTest::newRow("certificates") << 1 << "Certificate expiry alerts"
                                  << "Notify 14 days before a cert expires";
    QTest::newRow("spikes") << 2 << "Traffic spike alerts"
                            << "Notify when requests jump 3x";
    QTest::newRow("unproxied") << 3 << "Warn about unproxied records"
                               << "Flag DNS records exposing origin IPs";
}

void TestSettings::generalSwitches() {
    QFETCH(int, index);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    Harness h;
    SettingsView* settings = showSample(h);
    // Reads the store afresh on each call, so the same helper gives the value before and after the
    // click.
    const auto value = [&h, index] {
        const Prefs& p = h.store().prefs();
        const bool values[] = {p.openAtLogin, p.sslAlerts, p.spikeAlerts, p.warnUnproxied};
        return values[index];
    };
    HLSwitch* toggle = settings->generalSwitches().at(std::size_t(index));
    QCOMPARE(toggle->accessibleName(), title);
    // The subtitle belongs to the row rather than the switch, so it is reached through the
    // switch's parent, which has to be the row itself.
    auto* row = qobject_cast<HLRow*>(toggle->parentWidget());
    QVERIFY(row);
    QCOMPARE(row->findChild<RowText*>()->subtitle()->text(), subtitle);
    const bool before = value();
    QCOMPARE(toggle->isOn(), before);
    toggle->click();
    h.settle();
    QCOMPARE(value(), !before);
    QCOMPARE(toggle->isOn(), !before);
    // A change made elsewhere shows.
    h.store().updatePrefs([index, before](Prefs& p) {
        // Pointers in the same order as the values above let the index pick the field to write.
        // Putting the old value back is a real change, since the click has just reversed it.
        bool* fields[] = {&p.openAtLogin, &p.sslAlerts, &p.spikeAlerts, &p.warnUnproxied};
        *fields[index] = before;
    });
    h.settle();
    QCOMPARE(toggle->isOn(), before);
}

// With no updater passed in the options, automatic checking is disabled and says why, and a click
// on its switch has no effect. The manual "Check" button stays enabled.
void TestSettings::updatesOff() {
    Harness h;
    SettingsView* settings = showSample(h);
    QCOMPARE(settings->updatesLabel()->right()->text(), QStringLiteral("V1.0"));
    QCOMPARE(settings->autoCheckText()->subtitle()->text(), QStringLiteral("Off in test builds"));
    QVERIFY(!settings->autoCheckSwitch()->isEnabled());
    settings->autoCheckSwitch()->click();
    QVERIFY(!settings->autoCheckSwitch()->isOn());
    QVERIFY(settings->checkButton()->isEnabled());
    QCOMPARE(settings->checkButton()->title(), QStringLiteral("Check"));
}

void TestSettings::updatesOn() {
    // Declared before the harness so that it is destroyed after it: the screen uses this object
    // for as long as it exists.
    TestUpdater updater;
    updater.can = false;
    updater.automatic = true;
    Harness::Options options;
    options.updater = &updater;
    Harness h(options);
    SettingsView* settings = showSample(h);
    QCOMPARE(settings->updatesLabel()->right()->text(), QStringLiteral("V2.3.1-BETA"));
    QCOMPARE(settings->autoCheckText()->subtitle()->text(),
             QStringLiteral("Check for new versions every day"));
    QVERIFY(settings->autoCheckSwitch()->isEnabled());
    QVERIFY(settings->autoCheckSwitch()->isOn());
    QVERIFY(!settings->checkButton()->isEnabled());

    // The screen follows the updater.
    updater.can = true;
    // Setting the field tells nobody; the button is enabled only after the screen hears this
    // signal and asks canCheck() again.
    Q_EMIT updater.changed();
    h.settle();
    QVERIFY(settings->checkButton()->isEnabled());
    settings->checkButton()->click();
    QCOMPARE(updater.checks, 1);
    settings->autoCheckSwitch()->click();
    h.settle();
    // One click makes one write, and the signal that the write sends back to the screen must not
    // cause another.
    QCOMPARE(updater.written, QList<bool>{false});
    QVERIFY(!settings->autoCheckSwitch()->isOn());
}

void TestSettings::addRequest() {
    // Turns a matching warning into a failure. Taking the request clears a flag in the store, and
    // this catches that being done in the middle of a sync.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("changed the store while it synced")));
    Harness h;
    h.sampleAccount();
    // Asked for from another screen: settings open with the add form.
    h.store().setRoute(route::Domains{});
    h.show();
    // The request is left before the route changes, so it is already waiting when settings appear.
    h.store().setAddingToken(true);
    h.store().setRoute(route::Settings{});
    h.settle();
    SettingsView* settings = h.screen<SettingsView>();
    QVERIFY(settings);
    QCOMPARE(settings->editing(), SettingsView::Editing({Kind::add, {}}));
    // The request is used up when it is taken. A flag left standing would open the form again at a
    // later sync.
    QVERIFY(!h.store().addingToken());

    // Asked for while settings are shown, with a rename form open and typed into.
    settings->openForm({Kind::rename, QStringLiteral("p1")});
    typeInto(settings->form()->nameEdit(), QStringLiteral("typed"));
    h.store().setTokenError(QStringLiteral("old"));
    h.store().setAddingToken(true);
    h.settle();
    QCOMPARE(settings->editing(), SettingsView::Editing({Kind::add, {}}));
    // An empty name field shows that this is a new add form and not the rename field with its
    // typed text carried over.
    QVERIFY(settings->form()->nameEdit()->text().isEmpty());
    QCOMPARE(h.store().tokenError(), std::nullopt);
    QVERIFY(!h.store().addingToken());

    // A request left while the popover is hidden is taken when it shows again.
    settings->cancel();
    h.root().hide();
    h.store().setAddingToken(true);
    h.settle();
    // While hidden, the screen leaves the request alone, and it stays in the store until the next
    // show.
    QVERIFY(!settings->editing());
    h.show();
    QCOMPARE(settings->editing(), SettingsView::Editing({Kind::add, {}}));
    QVERIFY(!h.store().addingToken());
}

// The probe runs when settings show and again when the first zone changes, once per key.
void TestSettings::probeFollowsProfileAndZones() {
    Flow f;
    // The empty list leaves the account without a zone at first, so the first probe has none to
    // send a purge request for.
    f.serve(ok("[]"));
    QVERIFY(f.signIn(QStringLiteral("tok-first-0001"), QStringLiteral("First")));
    f.server.clearRequests();
    const QByteArray scripts = api + "/accounts/acc-1/workers/scripts";
    const QByteArray purge = api + "/zones/z1/purge_cache";

    f.showSettings();
    // The scripts request goes out once in each probe run, so its count is used as the number of
    // runs.
    QVERIFY(QTest::qWaitFor([&] { return f.server.count("GET", scripts) == 1; }, 5000));
    // The run must be over before the missing purge request means anything; earlier, it might just
    // not have been sent yet.
    QVERIFY(QTest::qWaitFor([&] { return !f.store().probing(); }, 5000));
    QCOMPARE(f.server.count("POST", purge), 0);

    Zone zone;
    zone.id = QStringLiteral("z1");
    zone.name = QStringLiteral("example.com");
    zone.status = QStringLiteral("active");
    // A first zone where there was none changes the probe's key, so a second run starts, this time
    // with the purge request for z1.
    f.store().setZones({zone});
    f.h->settle();
    QVERIFY(QTest::qWaitFor([&] { return f.server.count("POST", purge) == 1; }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return !f.store().probing(); }, 5000));
    QCOMPARE(f.server.count("GET", scripts), 2);

    // The same first zone: no further probe.
    Zone other = zone;
    other.id = QStringLiteral("z2");
    // The new zone is added behind z1. The first zone is the same, so the key is too, and the
    // count stays at 2.
    f.store().setZones({zone, other});
    f.h->settle();
    QTest::qWait(50);
    QCOMPARE(f.server.count("GET", scripts), 2);
}

// Leaving settings ends the probe: what it asked is answered, nothing more is sent.
void TestSettings::probeEndsWithTheScreen() {
    Flow f;
    QVERIFY(f.signIn(QStringLiteral("tok-first-0001"), QStringLiteral("First")));
    // A zone has to be there, or the zone requests checked at the end would be absent for that
    // reason alone.
    QVERIFY(f.store().zone(QStringLiteral("z1")));
    const QByteArray scripts = api + "/accounts/acc-1/workers/scripts";
    ScriptedReply held = ScriptedReply::json(200, ok("[]"));
    // Holding the scripts reply stops the probe at a known point, with its later requests still to
    // come.
    held.hold = true;
    f.server.script("GET", scripts, {held});
    f.server.clearRequests();

    SettingsView* settings = f.showSettings();
    // Leaves only once the probe is really waiting for its answer; leaving earlier could end it
    // before it had asked anything.
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }, 5000));
    settings->doneButton()->click();
    f.h->settle();
    QVERIFY(!f.h->screen<SettingsView>());
    // The outstanding reply is dealt with after the screen has gone, which is when a probe still
    // alive would move on to its next request.
    QVERIFY(f.drain());
    QVERIFY(!f.store().probing());
    QCOMPARE(f.server.count("GET", scripts), 1);
    // Neither the DNS-edit probe (an update) nor the purge probe went out.
    QCOMPARE(f.server.count("POST", api + "/zones/z1/purge_cache"), 0);
    for (const RecordedRequest& r : f.server.requests())
        QVERIFY2(r.method != "PATCH", r.path.constData());
}

// Both the "Done" button and the header's back button lead to the route stored as the return
// route, here an overview and not a fixed screen.
void TestSettings::backAndDone() {
    Harness h;
    h.sampleAccount();
    const Route overview = route::Overview{QStringLiteral("1")};
    h.store().setSettingsReturn(overview);
    h.store().setRoute(route::Settings{});
    h.show();
    h.screen<SettingsView>()->doneButton()->click();
    h.settle();
    QCOMPARE(h.store().route(), overview);

    // The return route is not set again for the second visit, so this also shows that leaving
    // through "Done" keeps it.
    h.store().setRoute(route::Settings{});
    h.settle();
    auto* header = qobject_cast<SubHeader*>(h.screen<SettingsView>()->scaffold()->header());
    QVERIFY(header);
    header->back()->click();
    h.settle();
    QCOMPARE(h.store().route(), overview);
}

void TestSettings::flatPicture() {
    // The flag is global and has to be set before the view is built, since it decides whether the
    // scaffold gets a scroll area. Without one the picture can take in the page at its full
    // length. It is set back at the end because the other pictures need the scrolling form.
    Kit::_flat = true;
    Harness h;
    SettingsView* settings = showSample(h);
    QVERIFY(settings);
    QVERIFY(!settings->scaffold()->scrollArea());
    h.savePng(QStringLiteral("settings-flat"));
    Kit::_flat = false;
}

// Supplies main() and runs the slots above. The .moc file has to be included because the class
// with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
