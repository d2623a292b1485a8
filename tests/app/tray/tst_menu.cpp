// The shell's tray side: the context menu built from the token profiles and the update front end,
// the routing of clicks on the icon, the menu's actions and the tray icon itself.

#include "app/AppDelegate.h"
#include "app/popover/Popover.h"
#include "app/tray/CloudIcon.h"
#include "app/tray/XEmbedIcon.h"
#include "app/updates/UpdateChecker.h"
#include "core/AppStore.h"
#include "support/FakeServer.h"
#include "support/FakeWatcher.h"

#include "MenuShell.h"
#include "RecordingPresenter.h"
#include "TrayLaunch.h"

#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using Profiles = std::vector<TokenProfile>;
// Qt Test passes column values around as QVariant, so each type used with addColumn and QFETCH
// below that Qt doesn't register itself is declared here.
Q_DECLARE_METATYPE(Profiles)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(QSystemTrayIcon::ActivationReason)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)
Q_DECLARE_METATYPE(AppDelegate::ClickAction)

namespace {

// Only the fields that the menu tests look at vary. The tail matters where the name is empty,
// since the menu then shows it in place of the name; the last field stays unset.
TokenProfile profile(const QString& id, const QString& name, const QString& tail = "wxyz") {
    return TokenProfile{id, name, tail, std::nullopt};
}

// The menu as text: "-" for a separator, "[x] " or "[ ] " before a checkable item.
QStringList rows(const QMenu& menu) {
    // The texts are taken raw, so an ampersand that the menu shows once appears here doubled. The
    // check marks come from this function and are no part of an action's own text.
    QStringList out;
    for (const QAction* action : menu.actions()) {
        // Separators are asked about first because they are actions too and would otherwise end up
        // in the list as their plain text.
        if (action->isSeparator())
            out << QStringLiteral("-");
        else if (action->isCheckable())
            out << (action->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) +
                       action->text();
        else
            out << action->text();
    }
    return out;
}

// Gives the first action whose text matches exactly, or null when there is none. The tests use the
// result directly, so the text they pass has to agree with the menu's to the character, the
// one-character ellipsis included.
QAction* item(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text || action->text() == QStringLiteral("[x] ") + text)
            return action;
    return nullptr;
}

using Shell = MenuShell;

// What the menu holds whatever the profiles are. An expected menu is head, then perhaps a profile
// section that brings its own leading separator, then tail, which starts with a separator as well.
const QStringList head{QStringLiteral("Refresh")};
const QStringList tail{QStringLiteral("-"), QStringLiteral("Check for Updates…"),
                       QStringLiteral("-"), QStringLiteral("Quit Orvex")};

} // namespace

// Qt Test runs the private slots in the order they are declared, and runs a slot once per row of
// the slot that has its name plus "_data". Tests that need a shell build their own, so none
// depends on what an earlier one left in a store.
class TestMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void table_data();
    void table();
    void followsTheStoreWithoutOpening();
    void shortcutsAndUpdatesItem();
    void choosingActiveProfileChangesNothing();
    void choosingAnotherProfileSwitches();
    void checkForUpdatesClosesPopoverAndShowsNotice();
    void updatesItemDisabledWhileChecking();
    void quitItem();
    void routing_data();
    void routing();
    void clicks();
    void trayIcon();
    void cloudReadsOnLightAndDark_data();
    void cloudReadsOnLightAndDark();
};

void TestMenu::table_data() {
    QTest::addColumn<Profiles>("profiles");
    QTest::addColumn<std::optional<QString>>("active");
    QTest::addColumn<QStringList>("expected");

    const std::optional<QString> none;
    QTest::newRow("no profile") << Profiles{} << none << head + tail;
    // A single profile leaves nothing to choose between, so the section and its separator are left
    // out, just as with no profile at all.
    QTest::newRow("one profile") << Profiles{profile("a", "Work")} << std::optional<QString>("a")
                                 << head + tail;
    QTest::newRow("two profiles, second active")
        << Profiles{profile("a", "Work"), profile("b", "Home")} << std::optional<QString>("b")
        << head + QStringList{"-", "[ ] Work", "[x] Home"} + tail;
    QTest::newRow("two profiles, none active")
        << Profiles{profile("a", "Work"), profile("b", "Home")} << none
        << head + QStringList{"-", "[ ] Work", "[ ] Home"} + tail;
    // The mark goes by id, so an active id that matches neither "a" nor "b" leaves both items
    // unchecked instead of falling back to the first.
    QTest::newRow("active id of no profile")
        << Profiles{profile("a", "Work"), profile("b", "Home")} << std::optional<QString>("c")
        << head + QStringList{"-", "[ ] Work", "[ ] Home"} + tail;
    // Only an empty name is replaced, by "Token ••" and the profile's tail: "" with "1a2b" gives
    // "Token ••1a2b".
    QTest::newRow("empty name") << Profiles{profile("a", "", "1a2b"), profile("b", "Home")}
                                << std::optional<QString>("a")
                                << head + QStringList{"-", "[x] Token ••1a2b", "[ ] Home"} + tail;
    // One space is not an empty name and is neither trimmed nor replaced, so the expected row ends
    // in two spaces: the one after the brackets and the name itself.
    QTest::newRow("name of one space")
        << Profiles{profile("a", " ", "1a2b"), profile("b", "Home")} << std::optional<QString>("b")
        << head + QStringList{"-", "[ ]  ", "[x] Home"} + tail;
    // Qt reads a single ampersand in an action's text as the mark of a shortcut letter, so each
    // one has to be doubled. "A && B &" has three and becomes "A &&&& B &&" with six.
    QTest::newRow("ampersand shown as itself")
        << Profiles{profile("a", "R&D"), profile("b", "A && B &")} << std::optional<QString>("a")
        << head + QStringList{"-", "[x] R&&D", "[ ] A &&&& B &&"} + tail;
    // The ids and names are both out of alphabetical order, so sorting by either would break the
    // expected c, a, b.
    QTest::newRow("three profiles in stored order")
        << Profiles{profile("c", "Zed"), profile("a", "Alpha"), profile("b", "Mid")}
        << std::optional<QString>("a")
        << head + QStringList{"-", "[ ] Zed", "[x] Alpha", "[ ] Mid"} + tail;
}

void TestMenu::table() {
    QFETCH(Profiles, profiles);
    QFETCH(std::optional<QString>, active);
    QFETCH(QStringList, expected);

    Shell shell;
    shell.setProfiles(profiles, active);
    Q_EMIT shell.delegate->menu()->aboutToShow(); // what opening the menu does
    QCOMPARE(rows(*shell.delegate->menu()), expected);
    // Each profile item carries its profile's id.
    for (const TokenProfile& p : profiles)
        if (profiles.size() > 1)
            QVERIFY(std::any_of(shell.delegate->menu()->actions().cbegin(),
                                shell.delegate->menu()->actions().cend(),
                                [&p](const QAction* a) { return a->data().toString() == p.id; }));
}

// No aboutToShow is emitted here and no event loop is turned between a change and its check: the
// menu has to be right as soon as the store's call returns.
void TestMenu::followsTheStoreWithoutOpening() {
    Shell shell;
    QCOMPARE(rows(*shell.delegate->menu()), head + tail);
    shell.setProfiles({profile("a", "Work"), profile("b", "Home")}, QStringLiteral("a"));
    // The outer parentheses are needed because the preprocessor would take the commas inside the
    // braces for further arguments of QCOMPARE.
    QCOMPARE(rows(*shell.delegate->menu()),
             (head + QStringList{"-", "[x] Work", "[ ] Home"} + tail));
    shell.store->updatePrefs([](Prefs& prefs) { prefs.activeProfileID = QStringLiteral("b"); });
    QCOMPARE(rows(*shell.delegate->menu()),
             (head + QStringList{"-", "[ ] Work", "[x] Home"} + tail));
}

void TestMenu::shortcutsAndUpdatesItem() {
    Shell shell;
    const QMenu& menu = *shell.delegate->menu();
    QCOMPARE(item(menu, "Refresh")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    QCOMPARE(item(menu, "Quit Orvex")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QCOMPARE(item(menu, "Check for Updates…")->shortcut(), QKeySequence());
    // Updates are off: the item stays enabled.
    QVERIFY(item(menu, "Check for Updates…")->isEnabled());
    for (const QAction* action : menu.actions())
        QVERIFY(action->isEnabled());
}

void TestMenu::choosingActiveProfileChangesNothing() {
    Shell shell;
    shell.setProfiles({profile("a", "Work"), profile("b", "Home")}, QStringLiteral("a"));
    Q_EMIT shell.delegate->menu()->aboutToShow();
    // Taken after aboutToShow, as is the spy, so that nothing the opening itself may do is counted
    // against the choice.
    const Prefs before = shell.store->prefs();
    const qint64 session = shell.store->session();
    QSignalSpy changed(shell.store.get(), &AppStore::changed);

    item(*shell.delegate->menu(), "Work")->trigger();
    // Lets events already queued run, so that a change made a little later than the trigger would
    // be noticed too.
    QTest::qWait(0);
    QCOMPARE(shell.store->prefs(), before);
    QCOMPARE(shell.store->session(), session);
    QCOMPARE(changed.size(), 0);
}

void TestMenu::choosingAnotherProfileSwitches() {
    Shell shell;
    shell.setProfiles({profile("a", "Work"), profile("b", "Home")}, QStringLiteral("a"));
    // A route other than Domains is set first, because the return to Domains is what shows further
    // down that the switch has completed.
    shell.store->setRoute(route::Workers{});
    Q_EMIT shell.delegate->menu()->aboutToShow();
    const qint64 session = shell.store->session();

    item(*shell.delegate->menu(), "Home")->trigger();
    QCOMPARE(shell.store->prefs().activeProfileID, std::optional<QString>("b"));
    // The switch begins at once (the previous token's work ends: a new session) and completes
    // once the token (none is stored for it here) has been read.
    QCOMPARE(shell.store->session(), session + 1);
    QTRY_VERIFY(std::holds_alternative<route::Domains>(shell.store->route()));
    // Compared a second time because completing the switch must not begin another session: from n
    // it goes to n + 1 at the trigger and stays there.
    QCOMPARE(shell.store->session(), session + 1);
    QCOMPARE(rows(*shell.delegate->menu()),
             (head + QStringList{"-", "[ ] Work", "[x] Home"} + tail));
}

void TestMenu::checkForUpdatesClosesPopoverAndShowsNotice() {
    FakeWatcher watcher; // the tray
    Shell shell;
    QVERIFY(TrayLaunch::launchIntoTray(*shell.delegate));
    // The popover has to be open first, or finding it hidden after the trigger would prove
    // nothing.
    shell.delegate->togglePopover();
    QVERIFY(shell.delegate->popover()->isVisible());

    item(*shell.delegate->menu(), "Check for Updates…")->trigger();
    QVERIFY(!shell.delegate->popover()->isVisible());
    QCOMPARE(shell.presenter->informed.size(), 1);
    QCOMPARE(shell.presenter->informed.at(0).first,
             QStringLiteral("Updates are off in test builds"));
}

void TestMenu::updatesItemDisabledWhileChecking() {
    FakeServer server;
    ScriptedReply held = ScriptedReply::json(200, R"({"version":"1.0","url":"https://e.org/"})");
    // The server keeps this answer back until release(), which holds the check in progress for as
    // long as the test needs to look at the menu.
    held.hold = true;
    server.on("GET", "/feed", held);

    Shell shell;
    UpdateChecker::Environment live;
    live.enabled = true;
    live.feed = QUrl(server.origin() + QStringLiteral("/feed"));
    live.allowLoopbackHttp = true;
    live.settingsPath = shell.dir.filePath(QStringLiteral("updates.conf"));
    live.presenter = shell.presenter;
    // Far longer than the test runs, so the request that the server holds comes from the trigger
    // and not from a check started by the timer.
    live.firstCheckDelay = std::chrono::hours(1);
    UpdateChecker updates(live);
    // A second delegate on the same store, with the live checker in place of the shell's, whose
    // updates are off. It is declared after the checker and so is destroyed before it.
    AppDelegate delegate(*shell.store, updates);
    QAction* check = item(*delegate.menu(), "Check for Updates…");
    QVERIFY(check->isEnabled());

    check->trigger();
    QTRY_COMPARE(server.heldCount(), 1);
    // The item is looked up afresh for each check instead of through the earlier pointer, so the
    // test still holds if the menu has built its actions anew.
    QVERIFY(!item(*delegate.menu(), "Check for Updates…")->isEnabled());
    // Opening the menu while the check runs must not enable the item again.
    Q_EMIT delegate.menu()->aboutToShow();
    QVERIFY(!item(*delegate.menu(), "Check for Updates…")->isEnabled());

    server.release();
    QTRY_VERIFY(item(*delegate.menu(), "Check for Updates…")->isEnabled());
    // Waited for separately, since the item may be enabled again before the notice is given.
    QTRY_COMPARE(shell.presenter->informed.size(), 1);
    QCOMPARE(shell.presenter->informed.at(0).first, QStringLiteral("Orvex is up to date"));
}

void TestMenu::quitItem() {
    Shell shell;
    // The count is compared right after the trigger with no wait, so the signal has to be emitted
    // within the trigger call.
    QSignalSpy quit(shell.delegate.get(), &AppDelegate::quitRequested);
    item(*shell.delegate->menu(), "Quit Orvex")->trigger();
    QCOMPARE(quit.size(), 1);
}

void TestMenu::routing_data() {
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<AppDelegate::ClickAction>("action");
    using A = AppDelegate::ClickAction;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("left") << QSystemTrayIcon::Trigger << none << A::togglePopover;
    // Control turns a left click into a request for the menu, also together with Shift, while
    // Shift alone changes nothing. A lone modifier is converted explicitly because the streamed
    // type must be exactly that of the column.
    QTest::newRow("control-left") << QSystemTrayIcon::Trigger
                                  << Qt::KeyboardModifiers(Qt::ControlModifier) << A::openMenu;
    QTest::newRow("control-shift-left")
        << QSystemTrayIcon::Trigger << (Qt::ControlModifier | Qt::ShiftModifier) << A::openMenu;
    QTest::newRow("shift-left") << QSystemTrayIcon::Trigger
                                << Qt::KeyboardModifiers(Qt::ShiftModifier) << A::togglePopover;
    QTest::newRow("right") << QSystemTrayIcon::Context << none << A::openMenu;
    QTest::newRow("control-right")
        << QSystemTrayIcon::Context << Qt::KeyboardModifiers(Qt::ControlModifier) << A::openMenu;
    QTest::newRow("double") << QSystemTrayIcon::DoubleClick << none << A::none;
    QTest::newRow("middle") << QSystemTrayIcon::MiddleClick << none << A::none;
    QTest::newRow("unknown") << QSystemTrayIcon::Unknown << none << A::none;
}

void TestMenu::routing() {
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(AppDelegate::ClickAction, action);
    QCOMPARE(AppDelegate::route(reason, modifiers), action);
}

// The same routing, now carried out: trayActivated has to act on what route() chooses, and a
// second left click closes what the first one opened.
void TestMenu::clicks() {
    FakeWatcher watcher; // the tray
    Shell shell;
    QVERIFY(TrayLaunch::launchIntoTray(*shell.delegate)); // nothing shows at start-up with a tray
    Popover* popover = shell.delegate->popover();
    QMenu* menu = shell.delegate->menu();

    shell.delegate->trayActivated(QSystemTrayIcon::Trigger, Qt::NoModifier);
    QVERIFY(popover->isVisible());
    QVERIFY(!menu->isVisible());
    shell.delegate->trayActivated(QSystemTrayIcon::Trigger, Qt::NoModifier);
    QVERIFY(!popover->isVisible());

    shell.delegate->trayActivated(QSystemTrayIcon::Trigger, Qt::ControlModifier);
    QVERIFY(menu->isVisible());
    QVERIFY(!popover->isVisible());
    // Hidden again so that the next check can only pass if the next click opens the menu itself.
    menu->hide();

    shell.delegate->trayActivated(QSystemTrayIcon::Context, Qt::NoModifier);
    QVERIFY(menu->isVisible());
    QVERIFY(!popover->isVisible());
    menu->hide();

    shell.delegate->trayActivated(QSystemTrayIcon::DoubleClick, Qt::NoModifier);
    shell.delegate->trayActivated(QSystemTrayIcon::MiddleClick, Qt::NoModifier);
    QVERIFY(!menu->isVisible());
    QVERIFY(!popover->isVisible());
}

void TestMenu::trayIcon() {
    // A tray that hosts icons over D-Bus refuses the item: the icon for an X tray stands in, and
    // waits for one, which there never is off screen.
    FakeWatcher watcher;
    // Set before the launch, which is when the item is offered to the watcher.
    watcher.setAnswer(FakeWatcher::Answer::refuse);
    Shell shell;
    QCOMPARE(shell.delegate->trayIcon(), nullptr);
    // Has to be in place before the launch that causes the warning. It also makes the warning a
    // requirement, as Qt Test fails a test whose expected message never comes.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^The tray did not take the icon: .*")));
    shell.delegate->launchWhenTrayKnown(AppDelegate::trayWait);
    QTRY_VERIFY(shell.delegate->trayIcon());
    XEmbedIcon* tray = shell.delegate->trayIcon();
    QCOMPARE(tray->toolTip(), QStringLiteral("Cloudflare"));
    QVERIFY(!tray->isDocked());
    QCOMPARE(tray->geometry(), QRect());
}

// The device size is side times scale, so 22 at 2x must give 44 pixels and 24 at 1.5x must give
// 36.
void TestMenu::cloudReadsOnLightAndDark_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<qreal>("scale");
    QTest::newRow("16") << 16 << 1.0;
    QTest::newRow("22") << 22 << 1.0;
    QTest::newRow("22 at 2x") << 22 << 2.0;
    QTest::newRow("24 at 1.5x") << 24 << 1.5;
    QTest::newRow("256") << 256 << 1.0;
}

void TestMenu::cloudReadsOnLightAndDark() {
    QFETCH(int, side);
    QFETCH(qreal, scale);
    const QPixmap pixmap = CloudIcon::icon().pixmap(QSize(side, side), scale);
    // Drawn at the device size, not scaled up from a smaller picture.
    QCOMPARE(pixmap.size(), QSize(qRound(side * scale), qRound(side * scale)));

    for (const QColor panel : {QColor(Qt::white), QColor(0xF0, 0xF0, 0xF0), QColor(Qt::black),
                               QColor(0x30, 0x30, 0x30)}) {
        QImage image(pixmap.size(), QImage::Format_ARGB32);
        image.fill(panel);
        {
            // The block ends the painter before the pixels of the image are read.
            QPainter painter(&image);
            QImage icon = pixmap.toImage();
            // With its ratio left at 2, a 44 pixel icon would be drawn over only 22 by 22 pixels
            // of the 44 by 44 image, and the share counted below would be too small.
            icon.setDevicePixelRatio(1.0); // pixel for pixel
            painter.drawImage(0, 0, icon);
        }
        // A good part of the icon differs clearly from the panel behind it.
        int clear = 0;
        // A pixel counts when its grey is more than 70 away from the panel's: below 185 on white,
        // below 170 on 0xF0, above 70 on black and above 118 on 0x30. An opaque grey from 119 to
        // 169 therefore stands out on all four.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (std::abs(qGray(image.pixel(x, y)) - qGray(panel.rgb())) > 70)
                    ++clear;
        // The share is of the whole square, with the empty space around the cloud included. At 16
        // by 16, which is 256 pixels, at least 52 have to stand out to pass 0.2.
        const double share = double(clear) / (image.width() * image.height());
        QVERIFY2(share > 0.2, qPrintable(QStringLiteral("%1 on %2").arg(share).arg(panel.name())));
    }
}

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
