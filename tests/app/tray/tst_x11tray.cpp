// The tray and the popover on an X server (run on a virtual display of its own): the icon in an
// X tray (docking once per announcement, drawing over the tray's background or with the alpha
// channel, the clicks and where they say the icon is, following the tray as it ends and starts
// again, a tray that ended before its announcement was read), the window that shows while no
// tray holds the icon and gives way to a tray that takes it, the X tray's icon withdrawn when a
// watcher takes the item late, an X tray that shows nothing itself holding the icon only while a
// watcher runs, and the popover's window: kept off task bars and pagers, on every
// desktop, belonging to no other window, closed by a click outside it, and not opened again by
// the report of the click that closed it, however long that click was held.

#include "app/AppDelegate.h"
#include "app/X11.h"
#include "app/popover/OutsideClicks.h"
#include "app/popover/Popover.h"
#include "app/tray/CloudIcon.h"
#include "app/tray/TrayPresence.h"
#include "app/tray/XEmbedIcon.h"
#include "app/tray/XEmbedTray.h"

#include "support/FakeWatcher.h"

#include "FakeXTray.h"
#include "MenuShell.h"
#include "TrayLaunch.h"
#include "X11Probe.h"

#include <QDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

using namespace X11Probe;

bool isOrange(uint32_t rgb) {
    const int r = int(rgb >> 16) & 0xFF, g = int(rgb >> 8) & 0xFF, b = int(rgb) & 0xFF;
    return r > 0xE0 && g > 0x60 && g < 0xA0 && b < 0x40;
}

} // namespace

class TestX11Tray : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void docksAndDraws_data();
    void docksAndDraws();
    void clicksSayWhereTheIconIs_data();
    void clicksSayWhereTheIconIs();
    void followsTheTray_data();
    void followsTheTray();
    void aNewTrayUnderAnEndedTraysWindowId();
    void windowGivesWayToAnXTray();
    void popoverStaysOffTaskbars();
    void clickOutsideCloses_data();
    void clickOutsideCloses();
    void aTrayThatEndedBeforeItsAnnouncementWasRead();
    void oneAnnouncementDocksOnce();
    void windowWhileNoTrayHoldsTheIcon_data();
    void windowWhileNoTrayHoldsTheIcon();
    void aLateTakeWithdrawsTheDockedIcon();
    void theXTrayStandsInWhileTheWatcherHoldsNoItem_data();
    void theXTrayStandsInWhileTheWatcherHoldsNoItem();
    void aTrayThatShowsNothingHoldsTheIconOnlyBesideAWatcher_data();
    void aTrayThatShowsNothingHoldsTheIconOnlyBesideAWatcher();
    void aPanelThatShowsItselfAfterTakingTheIconIn();
    void theClickThatClosedItDoesNotReopenIt_data();
    void theClickThatClosedItDoesNotReopenIt();
    void aClickTheTrayAnsweredWithItsMenu_data();
    void aClickTheTrayAnsweredWithItsMenu();
};

void TestX11Tray::initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(X11::display());
}

void TestX11Tray::docksAndDraws_data() {
    QTest::addColumn<bool>("alpha");
    QTest::newRow("over the tray's background") << false;
    QTest::newRow("with the alpha channel the tray asks for") << true;
}

void TestX11Tray::docksAndDraws() {
    QFETCH(bool, alpha);
    XEmbedTray presence;
    XEmbedIcon icon(presence, CloudIcon::icon(), QStringLiteral("Cloudflare"));
    QVERIFY(!icon.isDocked()); // no tray yet
    QCOMPARE(icon.window(), xcb_window_t(0));

    FakeXTray tray(alpha);
    QVERIFY(tray.isRunning());
    QVERIFY(tray.waitFor([&] { return icon.isDocked(); }));
    QCOMPARE(tray.icons(), std::vector<xcb_window_t>{icon.window()});
    QCOMPARE(presence.manager() != 0, true);
    QCOMPARE(icon.geometry(), QRect(FakeXTray::slot, QSize(FakeXTray::side, FakeXTray::side)));

    // The cloud in the middle; in a corner the tray's grey, or nothing where alpha is kept.
    std::vector<uint32_t> pixels;
    QVERIFY(tray.waitFor([&] {
        pixels = tray.pixels(icon.window());
        return !pixels.empty() && std::count_if(pixels.begin(), pixels.end(), isOrange) > 60;
    }));
    QCOMPARE(pixels.front(), alpha ? 0u : FakeXTray::grey);
}

void TestX11Tray::clicksSayWhereTheIconIs_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::newRow("left") << 1 << QSystemTrayIcon::Trigger;
    QTest::newRow("right") << 3 << QSystemTrayIcon::Context;
    QTest::newRow("middle") << 2 << QSystemTrayIcon::MiddleClick;
}

void TestX11Tray::clicksSayWhereTheIconIs() {
    QFETCH(int, button);
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    FakeXTray tray;
    MenuShell shell;
    QVERIFY(TrayLaunch::launchIntoTray(*shell.delegate, [&] { tray.pump(); }));
    XEmbedIcon* icon = shell.delegate->trayIcon();
    QVERIFY(icon);
    QVERIFY(icon->isDocked());

    QSignalSpy clicked(shell.delegate->tray(), &TrayIcon::activated);
    click(FakeXTray::slot + QPoint(12, 12), uint8_t(button));
    QTRY_COMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().at(0).value<QSystemTrayIcon::ActivationReason>(), reason);
    const QRect where(FakeXTray::slot, QSize(FakeXTray::side, FakeXTray::side));
    QCOMPARE(clicked.first().at(1).toRect(), where);
    if (reason == QSystemTrayIcon::Trigger) {
        // The popover opens under the icon of a tray at the top of the screen.
        Popover* popover = shell.delegate->popover();
        QTRY_VERIFY(popover->isVisible());
        QCOMPARE(popover->geometry(), QRect(611 - 190, 28, 380, 604));
    }
    if (reason == QSystemTrayIcon::Context)
        QTRY_VERIFY(shell.delegate->menu()->isVisible());
    shell.delegate->menu()->hide();
}

void TestX11Tray::followsTheTray_data() {
    QTest::addColumn<bool>("saveSet"); // the tray gives its icons back to the root as it ends
    QTest::newRow("icons given back") << true;
    QTest::newRow("icons destroyed with the tray") << false;
}

void TestX11Tray::followsTheTray() {
    QFETCH(bool, saveSet);
    XEmbedTray presence;
    XEmbedIcon icon(presence, CloudIcon::icon(), QStringLiteral("Cloudflare"));
    QSignalSpy changed(&icon, &XEmbedIcon::dockedChanged);
    std::optional<FakeXTray> tray(std::in_place, false, saveSet);
    QVERIFY(tray->waitFor([&] { return icon.isDocked(); }));
    const xcb_window_t first = icon.window();

    // The tray ends: the icon's window goes with it, rather than stay on the desktop.
    tray.reset();
    QTRY_VERIFY(!icon.isDocked());
    QTRY_COMPARE(presence.manager(), xcb_window_t(0));
    QCOMPARE(icon.window(), xcb_window_t(0));
    QTRY_VERIFY(!exists(first));

    // A tray starts again: the icon is back, once.
    tray.emplace(false, saveSet);
    QVERIFY(tray->waitFor([&] { return icon.isDocked(); }));
    QCOMPARE(tray->icons().size(), size_t(1));
    QVERIFY(changed.size() >= 3);
}

void TestX11Tray::aNewTrayUnderAnEndedTraysWindowId() {
    XEmbedTray presence;
    FakeXTray tray;
    XEmbedIcon icon(presence, CloudIcon::icon(), QStringLiteral("Cloudflare"));
    QTRY_VERIFY(icon.window()); // offered to the tray, which has not read it yet
    QSignalSpy announced(&presence, &XEmbedTray::managerChanged);
    tray.restartUnderTheSameWindow();
    QTRY_COMPARE(announced.size(), 1);
    // Offered again to the new tray, which takes it.
    QVERIFY(tray.waitFor([&] { return icon.isDocked(); }));
    QCOMPARE(tray.icons().back(), icon.window());
}

void TestX11Tray::windowGivesWayToAnXTray() {
    MenuShell shell;
    shell.delegate->launchWhenTrayKnown(std::chrono::milliseconds(0));
    Popover* popover = shell.delegate->popover();
    QCOMPARE(popover->kind(), Popover::Kind::window);
    QTRY_VERIFY(popover->isVisible());

    FakeXTray tray;
    QVERIFY(tray.waitFor(
        [&] { return shell.delegate->trayIcon() && shell.delegate->trayIcon()->isDocked(); }));
    QTRY_COMPARE(popover->kind(), Popover::Kind::tray);
    QVERIFY(!popover->isVisible());
}

void TestX11Tray::popoverStaysOffTaskbars() {
    FakeXTray tray;
    MenuShell shell;
    QVERIFY(TrayLaunch::launchIntoTray(*shell.delegate, [&] { tray.pump(); }));
    Popover* popover = shell.delegate->popover();
    for (int round = 0; round < 2; ++round) { // and again after a hide
        shell.delegate->togglePopover(QRect(600, 0, 24, 24));
        QVERIFY(popover->isVisible());
        const auto window = xcb_window_t(popover->winId());
        const QList<QByteArray> states = atomNames(window, "_NET_WM_STATE");
        for (const char* state : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                                  "_NET_WM_STATE_STICKY", "_NET_WM_STATE_ABOVE"})
            QVERIFY2(states.contains(state), state);
        xcb_connection_t* c = X11::display()->connection;
        QCOMPARE(cardinal(window, X11::atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL),
                 std::optional<uint32_t>(0xFFFFFFFF));
        // It belongs to no other window (a window manager would refuse one it does not know).
        QCOMPARE(cardinal(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW), std::nullopt);
        shell.delegate->togglePopover();
        QVERIFY(!popover->isVisible());
    }
}

void TestX11Tray::clickOutsideCloses_data() {
    QTest::addColumn<QPoint>("at");   // from the popover's top left corner
    QTest::addColumn<bool>("dialog"); // a dialog of its own is open
    QTest::addColumn<bool>("closes");
    QTest::newRow("on the bare desktop") << QPoint(-200, 300) << false << true;
    QTest::newRow("inside it") << QPoint(190, 300) << false << false;
    QTest::newRow("outside, with its own dialog open") << QPoint(-200, 300) << true << false;
}

void TestX11Tray::clickOutsideCloses() {
    QFETCH(QPoint, at);
    QFETCH(bool, dialog);
    QFETCH(bool, closes);
    FakeXTray tray;
    MenuShell shell;
    QVERIFY(TrayLaunch::launchIntoTray(*shell.delegate, [&] { tray.pump(); }));
    Popover* popover = shell.delegate->popover();
    shell.delegate->togglePopover(QRect(900, 0, 24, 24));
    QVERIFY(QTest::qWaitForWindowExposed(popover));
    std::optional<QDialog> own;
    if (dialog) {
        own.emplace(popover->content());
        own->setGeometry(popover->geometry().left() - 300, 500, 200, 100);
        own->show();
        QVERIFY(QTest::qWaitForWindowExposed(&*own));
    }

    // Hears the same presses, after the popover has.
    OutsideClicks heard;
    heard.setActive(true);
    QSignalSpy pressed(&heard, &OutsideClicks::pressed);
    click(popover->geometry().topLeft() + at);
    QTRY_COMPARE(pressed.size(), 1);
    QCOMPARE(popover->isVisible(), !closes);
    // The click on the icon that comes with such a press does not open it again.
    QCOMPARE(popover->closedByAClick(), closes);
    if (closes) {
        // A click on the icon far from that press is another click: it opens the popover.
        shell.delegate->togglePopover(QRect(1200, 10, 1, 1));
        QVERIFY(popover->isVisible());
    }
}

void TestX11Tray::aTrayThatEndedBeforeItsAnnouncementWasRead() {
    XEmbedTray presence;
    QSignalSpy announced(&presence, &XEmbedTray::managerChanged);
    // It starts and ends while the program is busy: its announcement is read afterwards.
    FakeXTray(false).end();
    QTRY_COMPARE(announced.size(), 1);
    QCOMPARE(presence.manager(), xcb_window_t(0));
}

void TestX11Tray::oneAnnouncementDocksOnce() {
    // The icon is made when the tray's announcement is heard.
    MenuShell shell;
    shell.delegate->launchWhenTrayKnown(std::chrono::milliseconds(0));
    QCOMPARE(shell.delegate->tray(), nullptr);
    FakeXTray tray;
    QVERIFY(tray.waitFor(
        [&] { return shell.delegate->trayIcon() && shell.delegate->trayIcon()->isDocked(); }));
    // Whatever the program sent along with its request to dock has reached the tray by now.
    QCOMPARE(tray.icons(), std::vector<xcb_window_t>{shell.delegate->trayIcon()->window()});
    QCOMPARE(tray.errors(), 0);
}

void TestX11Tray::windowWhileNoTrayHoldsTheIcon_data() {
    QTest::addColumn<bool>("trayFirst"); // a tray holds the icon before it ends
    QTest::newRow("the last tray ends") << true;
    QTest::newRow("a tray that ended before its announcement was read") << false;
}

void TestX11Tray::windowWhileNoTrayHoldsTheIcon() {
    QFETCH(bool, trayFirst);
    std::optional<FakeXTray> tray;
    if (trayFirst)
        tray.emplace();
    MenuShell shell;
    shell.delegate->launchWhenTrayKnown(std::chrono::milliseconds(300));
    Popover* popover = shell.delegate->popover();
    if (trayFirst) {
        QVERIFY(tray->waitFor(
            [&] { return shell.delegate->trayIcon() && shell.delegate->trayIcon()->isDocked(); }));
        QVERIFY(!popover->isVisible());
        tray.reset();
    } else {
        FakeXTray(false).end();
    }

    // No tray holds the icon, and none comes within the wait: the window shows.
    QTRY_VERIFY(popover->isVisible());
    QCOMPARE(popover->kind(), Popover::Kind::window);
    // A tray comes: the window gives way to the icon in it.
    tray.emplace();
    QVERIFY(tray->waitFor(
        [&] { return shell.delegate->trayIcon() && shell.delegate->trayIcon()->isDocked(); }));
    QTRY_VERIFY(!popover->isVisible());
    QCOMPARE(popover->kind(), Popover::Kind::tray);
}

void TestX11Tray::aLateTakeWithdrawsTheDockedIcon() {
    // A panel that hosts both kinds of icon, whose watcher answers late.
    FakeXTray tray;
    FakeWatcher watcher;
    watcher.setAnswer(FakeWatcher::Answer::hold);
    MenuShell shell;
    // No answer within its wait: the icon docks in the X tray meanwhile.
    QVERIFY(TrayLaunch::launchIntoTray(*shell.delegate, [&] { tray.pump(); }));
    QVERIFY(shell.delegate->trayIcon() && shell.delegate->trayIcon()->isDocked());
    const xcb_window_t standIn = shell.delegate->trayIcon()->window();
    watcher.answerHeld();
    QTRY_VERIFY(shell.delegate->tray()->item());
    QCOMPARE(shell.delegate->trayIcon(), nullptr);
    QTRY_VERIFY(!exists(standIn)); // one cloud on the panel, not two
}

void TestX11Tray::theXTrayStandsInWhileTheWatcherHoldsNoItem_data() {
    QTest::addColumn<bool>("dropped"); // the watcher took the item, then dropped it
    QTest::addColumn<FakeXTray::Kind>("kind");
    for (const auto kind : {FakeXTray::Kind::panel, FakeXTray::Kind::bridge}) {
        // One that hands its icons on to the watcher as items shows the icon too.
        const char* tray = kind == FakeXTray::Kind::panel ? "" : ", beside a bridging X tray";
        QTest::addRow("a watcher that has not answered yet%s", tray) << false << kind;
        QTest::addRow("a watcher that dropped the item and has not answered the next offer%s", tray)
            << true << kind;
    }
}

void TestX11Tray::theXTrayStandsInWhileTheWatcherHoldsNoItem() {
    QFETCH(bool, dropped);
    QFETCH(FakeXTray::Kind, kind);
    // A panel that hosts both kinds of icon, whose watcher is busy.
    FakeXTray tray(kind);
    FakeWatcher watcher;
    watcher.setAnswer(dropped ? FakeWatcher::Answer::take : FakeWatcher::Answer::hold);
    MenuShell shell;
    const std::chrono::milliseconds wait(1500);
    shell.delegate->launchWhenTrayKnown(wait);
    Popover* popover = shell.delegate->popover();
    if (dropped) {
        QTRY_VERIFY(shell.delegate->tray() && shell.delegate->tray()->item());
        QCOMPARE(shell.delegate->trayIcon(), nullptr);
        watcher.setAnswer(FakeWatcher::Answer::hold);
        watcher.dropItem(watcher.items().value(0));
    }

    // The icon goes to the X tray meanwhile, and no window shows: a tray holds the icon.
    QVERIFY(tray.waitFor(
        [&] { return shell.delegate->trayIcon() && shell.delegate->trayIcon()->isDocked(); }));
    // Shown, the window would be on screen by the time twice the wait has passed.
    (void)tray.waitFor([&] { return popover->isVisible(); }, int(wait.count()) * 2);
    QVERIFY2(!popover->isVisible(), "a window beside the icon in the X tray");
    QVERIFY(shell.delegate->tray()->isHeld());
    QCOMPARE(shell.delegate->tray()->item(), nullptr);

    // The watcher takes the item at last: the X tray's icon goes.
    const xcb_window_t standIn = shell.delegate->trayIcon()->window();
    watcher.answerHeld();
    QTRY_VERIFY(shell.delegate->tray()->item());
    QTRY_VERIFY(!exists(standIn));
    QVERIFY(!popover->isVisible());
}

void TestX11Tray::aTrayThatShowsNothingHoldsTheIconOnlyBesideAWatcher_data() {
    QTest::addColumn<FakeXTray::Kind>("kind");
    QTest::addColumn<bool>("lateAnswer"); // the watcher that comes back answers the offer late
    for (const auto kind : {FakeXTray::Kind::bridge, FakeXTray::Kind::panel}) {
        const char* tray = kind == FakeXTray::Kind::bridge ? "an X tray that shows nothing itself"
                                                           : "an X tray that shows its icons";
        QTest::addRow("%s", tray) << kind << false;
        QTest::addRow("%s, the watcher back and busy", tray) << kind << true;
    }
}

void TestX11Tray::aTrayThatShowsNothingHoldsTheIconOnlyBesideAWatcher() {
    QFETCH(FakeXTray::Kind, kind);
    QFETCH(bool, lateAnswer);
    const bool bridge = kind == FakeXTray::Kind::bridge;
    // A desktop whose X tray hands what it docks on to the watcher (KDE Plasma's), or a panel.
    FakeXTray tray(kind);
    std::optional<FakeWatcher> watcher(std::in_place);
    MenuShell shell;
    const std::chrono::milliseconds wait(1000);
    shell.delegate->launchWhenTrayKnown(wait);
    Popover* popover = shell.delegate->popover();
    QVERIFY(tray.waitFor([&] { return TrayLaunch::inTray(*shell.delegate); }));
    QVERIFY(shell.delegate->tray()->item());

    // The watcher ends: the icon goes to the X tray. One that shows nothing itself holds nothing
    // now: the window shows after the wait.
    watcher.reset();
    QVERIFY(tray.waitFor(
        [&] { return shell.delegate->trayIcon() && shell.delegate->trayIcon()->isDocked(); }));
    // Shown, the window is on screen by the time three times the wait has passed.
    (void)tray.waitFor([&] { return popover->isVisible(); }, int(wait.count()) * 3);
    QVERIFY2(popover->isVisible() == bridge,
             bridge ? "no window while the icon sits in a tray that shows nothing"
                    : "a window beside the icon in the X tray");
    QCOMPARE(shell.delegate->tray()->isHeld(), !bridge);
    QCOMPARE(popover->kind(), bridge ? Popover::Kind::window : Popover::Kind::tray);

    // The watcher comes back.
    const std::vector<xcb_window_t> docked = tray.icons();
    watcher.emplace();
    if (lateAnswer) {
        watcher->setAnswer(FakeWatcher::Answer::hold);
        // The X tray's icon stands in meanwhile; a bridge gets it afresh, since it hands an icon
        // on only to the watcher that runs as it docks.
        QVERIFY(tray.waitFor([&] {
            return TrayLaunch::inTray(*shell.delegate) && shell.delegate->trayIcon() &&
                   shell.delegate->trayIcon()->isDocked();
        }));
        QCOMPARE(tray.icons().size(), docked.size() + (bridge ? 1 : 0));
        QCOMPARE(shell.delegate->trayIcon()->window(), tray.icons().back());
        QTRY_COMPARE(watcher->heldAnswers(), 1);
        watcher->answerHeld();
    }
    // Its item alone: the X tray's icon goes (and with it a bridge's item for it), and the window
    // gives way.
    QTRY_VERIFY(shell.delegate->tray()->item());
    QCOMPARE(watcher->items().size(), 1);
    QTRY_COMPARE(shell.delegate->trayIcon(), nullptr);
    for (const xcb_window_t icon : tray.icons())
        QTRY_VERIFY(!exists(icon));
    QTRY_VERIFY(TrayLaunch::inTray(*shell.delegate));
    QVERIFY(!popover->isVisible());
}

void TestX11Tray::aPanelThatShowsItselfAfterTakingTheIconIn() {
    FakeXTray tray;
    tray.setShown(false);
    MenuShell shell;
    const std::chrono::milliseconds wait(3000);
    shell.delegate->launchWhenTrayKnown(wait);
    Popover* popover = shell.delegate->popover();
    QVERIFY(tray.waitFor(
        [&] { return shell.delegate->trayIcon() && shell.delegate->trayIcon()->isDocked(); }));
    // Nothing of the tray on the screen yet, and no watcher: the icon is not seen.
    QTest::qWait(200);
    QVERIFY(!shell.delegate->tray()->isHeld());

    // The panel shows itself, with the icon, within the wait: no window.
    tray.setShown(true);
    QVERIFY(tray.waitFor([&] { return TrayLaunch::inTray(*shell.delegate); }));
    (void)tray.waitFor([&] { return popover->isVisible(); }, int(wait.count()));
    QVERIFY2(!popover->isVisible(), "a window beside the icon in the X tray");
}

void TestX11Tray::theClickThatClosedItDoesNotReopenIt_data() {
    QTest::addColumn<QList<int>>("holds"); // how long each press of the click is held (ms)
    QTest::newRow("a 60 ms click") << QList<int>{60};
    QTest::newRow("a click held 0.5 s") << QList<int>{500};
    QTest::newRow("a click held 1 s") << QList<int>{1000};
    QTest::newRow("a double click") << QList<int>{60, 60};
}

void TestX11Tray::theClickThatClosedItDoesNotReopenIt() {
    QFETCH(QList<int>, holds);
    // A panel that calls Activate with the icon's centre once the click is over.
    FakeWatcher watcher;
    MenuShell shell;
    QVERIFY(TrayLaunch::launchIntoTray(*shell.delegate));
    QVERIFY(shell.delegate->tray()->item());
    const QPoint icon(900, 10);
    Popover* popover = shell.delegate->popover();
    const auto clickIcon = [&](const QList<int>& held) {
        for (const int ms : held) {
            press(icon);
            QTest::qWait(ms);
            release();
            QTest::qWait(100);
        }
        return watcher.callItem(QStringLiteral("Activate"), {icon.x(), icon.y()}).type() ==
               QDBusMessage::ReplyMessage;
    };
    QVERIFY(clickIcon({60}));
    QVERIFY(QTest::qWaitForWindowExposed(popover));

    // The press closes it; the report of that click, however long it was held, leaves it closed.
    QVERIFY(clickIcon(holds));
    QVERIFY(!popover->isVisible());
    QTest::qWait(100);
    QVERIFY(!popover->isVisible());
    // The next click opens it.
    QVERIFY(clickIcon({60}));
    QVERIFY(popover->isVisible());
}

void TestX11Tray::aClickTheTrayAnsweredWithItsMenu_data() {
    QTest::addColumn<int>("holdMs");       // how long the press that closes the popover is held
    QTest::addColumn<bool>("doubleClick"); // the click that opens it again is a double click
    // A click on the desktop closed the popover before the click the tray answered.
    QTest::addColumn<bool>("desktopFirst");
    // A tray that opens its menu for a long press and reports no click for it.
    QTest::newRow("a long press, then a click") << 1000 << false << false;
    // A tray that opens its menu for a single click and reports double clicks alone.
    QTest::newRow("a single click, then a double click") << 60 << true << false;
    QTest::newRow("the desktop, a long press, then clicks") << 1000 << false << true;
    QTest::newRow("the desktop, a single click, then double clicks") << 60 << true << true;
}

void TestX11Tray::aClickTheTrayAnsweredWithItsMenu() {
    QFETCH(int, holdMs);
    QFETCH(bool, doubleClick);
    QFETCH(bool, desktopFirst);
    FakeWatcher watcher;
    MenuShell shell;
    QVERIFY(TrayLaunch::launchIntoTray(*shell.delegate));
    const QPoint icon(900, 10);
    Popover* popover = shell.delegate->popover();
    const auto activate = [&] {
        return watcher.callItem(QStringLiteral("Activate"), {icon.x(), icon.y()}).type() ==
               QDBusMessage::ReplyMessage;
    };
    const auto openMenu = [&] {
        return watcher
                   .call(QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                         QStringLiteral("Event"),
                         {0, QStringLiteral("opened"), QVariant::fromValue(QDBusVariant(0)), 0u})
                   .type() == QDBusMessage::ReplyMessage;
    };
    // A click on the icon, as the tray reports it: a single click, or a double click whose first
    // half the tray answers with its menu.
    const auto clickIcon = [&] {
        click(icon);
        if (doubleClick) {
            if (!openMenu())
                return false;
            QTest::qWait(100);
            click(icon);
        }
        QTest::qWait(100);
        return activate();
    };
    QVERIFY(activate());
    QVERIFY(QTest::qWaitForWindowExposed(popover));
    if (desktopFirst) {
        click(QPoint(300, 500));
        QTRY_VERIFY(!popover->isVisible());
        QTest::qWait(800);
    }

    // The press closes it (unless the desktop's did); the tray answers that click with its menu,
    // and reports it no more.
    press(icon);
    QTest::qWait(holdMs);
    release();
    QVERIFY(openMenu());
    QTRY_VERIFY(!popover->isVisible());
    QTest::qWait(800);

    // The next click opens it, and the clicks after it count: one closes it, the next opens it.
    QVERIFY(clickIcon());
    QVERIFY2(popover->isVisible(), "the click after the one the tray answered did not open it");
    QTest::qWait(800);
    QVERIFY(clickIcon());
    QTest::qWait(300);
    QVERIFY2(!popover->isVisible(), "the click on the icon did not close the popover");
    QTest::qWait(800);
    QVERIFY(clickIcon());
    QTRY_VERIFY2(popover->isVisible(), "the next click on the icon did not open the popover");
}

QTEST_MAIN(TestX11Tray)
#include "tst_x11tray.moc"
