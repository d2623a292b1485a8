// The built program beside a real panel: lxqt-panel (which hosts the status notifier watcher and
// shows the items) with openbox as window manager and, for the XEmbed case, lxqt-panel's own X
// tray and trayer, on a display of the test's own (and, for the program at scale 2, on a larger
// display of its own). Clicks are real pointer events (XTEST); what counts is what the panel
// lists and shows, the windows on screen and what the desktop logs.

#include "Child.h"
#include "PanelDesktop.h"
#include "TrayBus.h"
#include "TrayChecks.h"
#include "VirtualDisplay.h"
#include "X11Events.h"
#include "X11Screen.h"

#include <QtTest>

#include <memory>

using namespace TrayChecks;

namespace {

// The X trays (XEmbed) the program docks in: lxqt-panel's own (its tray plugin) and trayer.
enum class XTray { panel, trayer };

// How the popover is closed before the next click on the icon: a click beside the icon, or a
// press on the icon that is dragged off it before the button comes up (which a panel does not
// take for a click).
enum class Closer { clickBeside, dragOff };

QString text(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

QString watcher() {
    return QString::fromLatin1(TrayBus::watcher);
}

} // namespace

Q_DECLARE_METATYPE(TrayChecks::Edge)
Q_DECLARE_METATYPE(XTray)
Q_DECLARE_METATYPE(IconHost)
Q_DECLARE_METATYPE(Closer)

class TestPanels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void popover_data();
    void popover();
    void heldClick_data();
    void heldClick();
    void clickAfterClose_data();
    void clickAfterClose();
    void scaledProgram();
    void popoverOutOfTaskbar();
    void updateDialog();
    void panelRestarts();
    void startsWithPanel();
    void trayComesLater();
    void xembedTrayAfterPanel();
    void xembedDocksOnce_data();
    void xembedDocksOnce();

private:
    PanelDesktop m_desktop{QStringLiteral(ORVEX_BINARY)};
    X11Screen& m_screen = m_desktop.screen();
};

void TestPanels::initTestCase() {
    const QString problem = m_desktop.start();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestPanels::cleanupTestCase() {
    const QString problems = m_desktop.stop();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void TestPanels::popover_data() {
    QTest::addColumn<Edge>("edge");
    QTest::addColumn<bool>("quitFromMenu"); // else SIGTERM
    QTest::newRow("bottom panel") << Edge::bottom << true;
    QTest::newRow("top panel") << Edge::top << false;
}

void TestPanels::popover() {
    QFETCH(Edge, edge);
    QFETCH(bool, quitFromMenu);
    ItemCalls calls;
    QVERIFY(calls.start());
    std::unique_ptr<Child> panel, orvex;
    const std::optional<QRect> icon = m_desktop.startBoth(edge, panel, orvex);
    QVERIFY2(icon, "the icon never showed");
    const auto pid = uint32_t(orvex->pid());
    QCOMPARE(oneItemProblem(m_screen, pid), QString());
    m_desktop.noteWindows(pid);
    QVERIFY2(m_screen.viewableWindowsOf(pid, orvexClass).isEmpty(), "a window beside the icon");

    // A click opens the popover beside the icon, with the focus.
    std::optional<WindowInfo> shown = m_desktop.clickToOpen(*icon, pid);
    QVERIFY2(shown, "a click on the icon did not open the popover");
    QCOMPARE(placementProblem(shown->geometry, *icon, m_screen.geometry(), edge), QString());
    VERIFY_SOON(m_screen.hasFocus(shown->id), actMs, "the popover does not have the focus");

    // A second click closes it, and it stays closed once the click has reached the program.
    const int activations = calls.count(QStringLiteral("Activate"));
    m_screen.click(icon->center());
    VERIFY_SOON(calls.count(QStringLiteral("Activate")) > activations, actMs, "no Activate");
    QVERIFY2(!m_desktop.waitForPopover(pid, false), "a second click did not close the popover");
    QVERIFY(TrayBus::roundTrip(TrayBus::serviceOf(TrayBus::itemsOf(pid).value(0))));
    QVERIFY2(!TrayChecks::popover(m_screen, pid), "the popover came back");

    // A click on the empty desktop, away from the popover, closes it.
    m_screen.click(icon->center());
    shown = m_desktop.waitForPopover(pid, true);
    QVERIFY2(shown, qPrintable(QStringLiteral("a click did not open it again (%1 activations)")
                                   .arg(calls.count(QStringLiteral("Activate")))));
    m_screen.click(awayFrom(shown->geometry, m_screen.workArea()));
    QVERIFY2(!m_desktop.waitForPopover(pid, false), "a click outside left the popover open");

    if (quitFromMenu) {
        // "Quit Orvex", the last item of the panel's menu.
        QVERIFY2(m_desktop.openPanelMenu(*icon, *panel), "a right click showed no menu");
        m_screen.key(X11Screen::up);
        m_screen.key(X11Screen::enter);
        VERIFY_SOON(!orvex->isRunning(), startMs, "Quit Orvex did not end the program");
    }
    QCOMPARE(m_desktop.finish(*orvex), QString());
    VERIFY_SOON(TrayBus::items().isEmpty(), actMs,
                "an item is still listed after the program ended");
    VERIFY_SOON(cloudsOnPanels(m_screen).isEmpty(), actMs, "the cloud is still on the panel");
    QVERIFY(panel->terminate());
    QCOMPARE(m_desktop.logProblems(*panel, QStringLiteral("lxqt-panel")), QString());
}

void TestPanels::heldClick_data() {
    QTest::addColumn<int>("holdMs");
    QTest::newRow("60 ms") << 60;
    QTest::newRow("0.5 s") << 500;
    QTest::newRow("1 s") << 1000;
}

void TestPanels::heldClick() {
    // lxqt-panel calls Activate as the button comes up: the press that closes the popover and
    // that call are one click however long the button is held.
    QFETCH(int, holdMs);
    OpenPopover open;
    QCOMPARE(m_desktop.openPopover(open), QString());

    const int activations = open.calls.count(QStringLiteral("Activate"));
    m_screen.press(open.icon.center());
    QTest::qWait(holdMs);
    m_screen.release();
    VERIFY_SOON(open.calls.count(QStringLiteral("Activate")) > activations, actMs, "no Activate");
    QVERIFY(TrayBus::roundTrip(TrayBus::serviceOf(TrayBus::itemsOf(open.pid).value(0))));
    using Kind = WindowEvent::Kind;
    VERIFY_SOON(!open.events.events(Kind::unmapped).isEmpty(), actMs,
                "the click did not close the popover");
    // Shown again, it would be mapped within these moments (the wait ends early if it is).
    (void)QTest::qWaitFor([&] { return !open.events.events(Kind::mapped).isEmpty(); }, settleMs);
    QVERIFY2(open.events.events(Kind::mapped).isEmpty() && !TrayChecks::popover(m_screen, open.pid),
             "the popover closed and opened again");

    // The next click is a click of its own.
    m_screen.click(open.icon.center());
    QVERIFY2(m_desktop.waitForPopover(open.pid, true), "a click after it did not open the popover");
    QCOMPARE(m_desktop.finish(open, IconHost::panel), QString());
}

void TestPanels::clickAfterClose_data() {
    QTest::addColumn<IconHost>("host");
    QTest::addColumn<Closer>("closer");
    // How far from the icon's centre the closing click lands, or the drag ends: toward the
    // middle of the screen, along the panel.
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("gapMs"); // from the press that closes the popover to the one on the icon
    QTest::newRow("panel: a click 18 px beside, the icon 0.6 s later")
        << IconHost::panel << Closer::clickBeside << 18 << 600;
    QTest::newRow("panel: a click 18 px beside, the icon 2 s later")
        << IconHost::panel << Closer::clickBeside << 18 << 2000;
    QTest::newRow("panel: a click 30 px beside, the icon 0.6 s later")
        << IconHost::panel << Closer::clickBeside << 30 << 600;
    QTest::newRow("trayer: a click 18 px beside, the icon 0.6 s later")
        << IconHost::trayer << Closer::clickBeside << 18 << 600;
    QTest::newRow("panel: a press dragged 80 px off the icon, the icon 2 s later")
        << IconHost::panel << Closer::dragOff << 80 << 2000;
}

void TestPanels::clickAfterClose() {
    // The popover is open; a press near the icon but not a click on it closes it: a click beside
    // the icon (on the panel or a neighbouring icon), or a press on the icon dragged off it, which
    // the panel does not report. The next click on the icon is a click of its own, and opens the
    // popover again, however near the press that closed it was.
    QFETCH(IconHost, host);
    QFETCH(Closer, closer);
    QFETCH(int, distance);
    QFETCH(int, gapMs);
    OpenPopover open;
    QCOMPARE(m_desktop.openPopover(open, host), QString());
    const QPoint icon = open.icon.center();
    const int across = icon.x() < m_screen.geometry().center().x() ? distance : -distance;
    const int activations = open.calls.count(QStringLiteral("Activate"));

    QElapsedTimer clock;
    if (closer == Closer::clickBeside) {
        m_screen.press(icon + QPoint(across, 0));
        clock.start();
        QTest::qWait(50);
        m_screen.release();
    } else {
        m_screen.press(icon);
        clock.start();
        // A hand's drag: a few steps, a moment apart.
        constexpr int steps = 8;
        for (int step = 1; step <= steps; ++step) {
            QTest::qWait(30);
            m_screen.move(icon + QPoint(across * step / steps, 0));
        }
        QTest::qWait(50);
        m_screen.release();
    }
    using Kind = WindowEvent::Kind;
    VERIFY_SOON(!open.events.events(Kind::unmapped).isEmpty(), actMs,
                "the press beside the icon did not close the popover");
    QTest::qWait(std::max(0, gapMs - int(clock.elapsed())));
    m_screen.click(icon);
    if (host == IconHost::panel) {
        VERIFY_SOON(open.calls.count(QStringLiteral("Activate")) > activations, actMs,
                    "no Activate");
        QVERIFY(TrayBus::roundTrip(TrayBus::serviceOf(TrayBus::itemsOf(open.pid).value(0))));
        // What the row is about: the panel took only the last one for a click on its icon.
        QVERIFY2(open.calls.count(QStringLiteral("Activate")) == activations + 1,
                 "the panel reported the press that closed the popover as a click on the icon");
    }
    QVERIFY2(m_desktop.waitForPopover(open.pid, true),
             "the click on the icon did not open the popover again");
    QCOMPARE(m_desktop.finish(open, host), QString());
}

void TestPanels::scaledProgram() {
    // A HiDPI session as Qt 6.4 on Xvfb can stand in for one: the program at scale 2 on a
    // 2560 × 1600 screen, beside lxqt-panel started without a scale (a Qt 5 program), which
    // passes Activate the icon's place in the screen's pixels. On a display of its own, as the
    // suite's is smaller. A second click on the icon closes the popover and leaves it closed, and
    // the popover opens beside the icon.
    VirtualDisplay display(QSize(2560, 1600));
    QVERIFY2(display.isRunning(), "no display of 2560 × 1600");
    PanelDesktop desktop(QStringLiteral(ORVEX_BINARY), 2);
    // The icon well away from the screen's right edge, so that a popover centred on it is not
    // where one pushed back inside the screen from further right would be.
    desktop.setPanelWidth(50);
    QCOMPARE(desktop.start(), QString());
    X11Screen& screen = desktop.screen();
    QCOMPARE(screen.geometry().size(), QSize(2560, 1600));
    OpenPopover open;
    QCOMPARE(desktop.openPopover(open), QString());
    QStringList problems;
    // Beside the icon, as at scale 1: within two of the program's pixels of centred on it.
    problems << placementProblem(open.popover.geometry, open.icon, screen.geometry(), Edge::bottom,
                                 2 * desktop.scale());

    // A second click closes it, and it stays closed once the click has reached the program.
    const int activations = open.calls.count(QStringLiteral("Activate"));
    screen.click(open.icon.center());
    VERIFY_SOON(open.calls.count(QStringLiteral("Activate")) > activations, actMs, "no Activate");
    QVERIFY(TrayBus::roundTrip(TrayBus::serviceOf(TrayBus::itemsOf(open.pid).value(0))));
    using Kind = WindowEvent::Kind;
    if (!QTest::qWaitFor([&] { return !open.events.events(Kind::unmapped).isEmpty(); }, actMs)) {
        problems << QStringLiteral("a second click on the icon did not close the popover");
    } else {
        // Shown again, it would be mapped within these moments (the wait ends early if it is).
        (void)QTest::qWaitFor([&] { return !open.events.events(Kind::mapped).isEmpty(); },
                              settleMs);
        if (!open.events.events(Kind::mapped).isEmpty() ||
            TrayChecks::popover(screen, open.pid, desktop.popoverSize()))
            problems << QStringLiteral("a second click on the icon closed the popover and opened "
                                       "it again");
    }
    problems.removeAll(QString());
    const QList<QPoint> passed = open.calls.points(QStringLiteral("Activate"));
    const QPoint last = passed.isEmpty() ? QPoint() : passed.last();
    QVERIFY2(problems.isEmpty(),
             qPrintable(problems.join(QLatin1Char('\n')) +
                        QStringLiteral("\n(the panel passed Activate(%1, %2) for the icon at %3, "
                                       "%4 on the screen)")
                            .arg(last.x())
                            .arg(last.y())
                            .arg(open.icon.center().x())
                            .arg(open.icon.center().y())));
    desktop.noteWindows(open.pid);
    QCOMPARE(desktop.finish(*open.orvex, *open.tray), QString());
    QCOMPARE(desktop.stop(), QString());
}

void TestPanels::popoverOutOfTaskbar() {
    std::unique_ptr<Child> panel, orvex;
    const std::optional<QRect> icon = m_desktop.startBoth(Edge::bottom, panel, orvex);
    QVERIFY2(icon, "the icon never showed");
    const auto pid = uint32_t(orvex->pid());

    // Neither the task bar nor the pager lists it while it shows.
    std::optional<WindowInfo> shown = m_desktop.clickToOpen(*icon, pid);
    QVERIFY2(shown, "a click on the icon did not open the popover");
    const QStringList state = m_screen.netWmState(shown->id);
    QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(text(state)));
    QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER")), qPrintable(text(state)));

    // Minimized by the window manager, it is not stranded: a click on the icon shows it.
    m_screen.iconify(shown->id);
    QVERIFY2(!m_desktop.waitForPopover(pid, false),
             "the window manager did not minimize the popover");
    m_screen.click(icon->center());
    QVERIFY2(m_desktop.waitForPopover(pid, true),
             "after a minimize a click on the icon did not show it");
    m_screen.click(icon->center());
    QVERIFY(!m_desktop.waitForPopover(pid, false));
    QCOMPARE(m_desktop.finish(*orvex, *panel), QString());
}

void TestPanels::updateDialog() {
    std::unique_ptr<Child> panel, orvex;
    const std::optional<QRect> icon = m_desktop.startBoth(Edge::bottom, panel, orvex);
    QVERIFY2(icon, "the icon never showed");
    const auto pid = uint32_t(orvex->pid());

    // "Check for Updates…", the second item of the panel's menu, opens a dialog; Escape closes it.
    QVERIFY2(m_desktop.openPanelMenu(*icon, *panel), "a right click showed no menu");
    m_screen.key(X11Screen::down);
    m_screen.key(X11Screen::down);
    m_screen.key(X11Screen::enter);
    QList<WindowInfo> dialog;
    VERIFY_SOON(!(dialog = m_screen.viewableWindowsOf(pid, orvexClass)).isEmpty(), actMs,
                "no dialog");
    m_desktop.noteWindows(pid);
    VERIFY_SOON(m_screen.hasFocus(dialog.first().id), actMs, "the dialog does not have the focus");
    m_screen.key(X11Screen::escape);
    VERIFY_SOON(m_screen.viewableWindowsOf(pid, orvexClass).isEmpty(), actMs,
                "the dialog did not close");
    // The program has finished with the dialog once it answers; the panel logs as it sees it go.
    QVERIFY(TrayBus::roundTrip(TrayBus::serviceOf(TrayBus::itemsOf(pid).value(0))));
    QCOMPARE(m_desktop.finish(*orvex, *panel), QString());
}

void TestPanels::panelRestarts() {
    std::unique_ptr<Child> panel, orvex;
    QVERIFY2(m_desktop.startBoth(Edge::bottom, panel, orvex), "the icon never showed");
    const auto pid = uint32_t(orvex->pid());
    QCOMPARE(oneItemProblem(m_screen, pid), QString());

    for (int restart = 1; restart <= 3; ++restart) {
        panel->kill();
        VERIFY_SOON(!TrayBus::hasName(watcher()), actMs, "the watcher outlived the panel");
        panel = m_desktop.startPanel(Edge::bottom);
        QVERIFY(panel);
        const QString after = QStringLiteral("after restart %1: ").arg(restart);
        QVERIFY2(waitForIcon(m_screen, pid, startMs), qPrintable(after + "no icon"));
        const QString problem = oneItemProblem(m_screen, pid);
        QVERIFY2(problem.isEmpty(), qPrintable(after + problem));
    }
    m_desktop.noteWindows(pid);
    QCOMPARE(m_desktop.finish(*orvex), QString());
    VERIFY_SOON(TrayBus::items().isEmpty(), actMs,
                "an item is still listed after the program ended");
    QVERIFY(panel->terminate());
    QCOMPARE(m_desktop.logProblems(*panel, QStringLiteral("lxqt-panel")), QString());
}

void TestPanels::startsWithPanel() {
    // As at login: the panel and the program in the same instant.
    auto panel = m_desktop.startPanel(Edge::bottom);
    auto orvex = m_desktop.startOrvex();
    QVERIFY(panel && orvex);
    const auto pid = uint32_t(orvex->pid());
    QVERIFY2(waitForIcon(m_screen, pid, startMs), "the icon never showed");
    VERIFY_SOON(m_screen.viewableWindowsOf(pid, orvexClass).isEmpty(), actMs,
                "the program kept a window beside the icon");
    QCOMPARE(oneItemProblem(m_screen, pid), QString());
    m_desktop.noteWindows(pid);
    QCOMPARE(m_desktop.finish(*orvex, *panel), QString());
}

void TestPanels::trayComesLater() {
    // No tray at all: the program opens its window; a panel that comes later takes its place.
    auto orvex = m_desktop.startOrvex();
    QVERIFY(orvex);
    const auto pid = uint32_t(orvex->pid());
    VERIFY_SOON(!m_screen.viewableWindowsOf(pid, orvexClass).isEmpty(), startMs,
                "no window without a tray");
    m_desktop.noteWindows(pid);
    auto panel = m_desktop.startPanel(Edge::bottom);
    QVERIFY(panel);
    QVERIFY2(waitForIcon(m_screen, pid, startMs), "the icon never showed");
    VERIFY_SOON(m_screen.viewableWindowsOf(pid, orvexClass).isEmpty(), actMs,
                "the window did not give way to the icon");
    QCOMPARE(oneItemProblem(m_screen, pid), QString());
    QCOMPARE(m_desktop.finish(*orvex, *panel), QString());
}

void TestPanels::xembedTrayAfterPanel() {
    const std::unique_ptr<Child> trayer = m_desktop.startTrayer();
    QVERIFY2(trayer, "no trayer");
    std::unique_ptr<Child> panel, orvex;
    QVERIFY2(m_desktop.startBoth(Edge::bottom, panel, orvex), "the icon never showed on the panel");
    const auto pid = uint32_t(orvex->pid());
    QCOMPARE(oneItemProblem(m_screen, pid), QString());

    // The panel ends: the icon moves to trayer, an embedded window of the program.
    QVERIFY(panel->terminate());
    VERIFY_SOON(!TrayBus::hasName(watcher()), actMs, "the watcher outlived the panel");
    VERIFY_SOON(m_screen.viewableWindowsOf(pid, orvexClass).size() == 1 &&
                    cloudsOnPanels(m_screen).size() == 1,
                startMs, "no icon in trayer");
    const WindowInfo icon = m_screen.viewableWindowsOf(pid, orvexClass).first();
    QVERIFY2(cloudsOnPanels(m_screen).first().intersects(icon.geometry), "the cloud is elsewhere");
    m_desktop.noteWindows(pid);
    QCOMPARE(m_desktop.finish(*orvex), QString());
    QVERIFY(trayer->terminate());
    QCOMPARE(m_desktop.logProblems(*panel, QStringLiteral("lxqt-panel")), QString());
    QCOMPARE(m_desktop.logProblems(*trayer, QStringLiteral("trayer")), QString());
}

void TestPanels::xembedDocksOnce_data() {
    QTest::addColumn<XTray>("tray");
    // lxqt-panel's tray plugin draws no X tray icon on Xvfb (Qt's own tray icon neither): there
    // the icon is judged by the window the panel takes in.
    QTest::addColumn<bool>("drawsIcons");
    QTest::newRow("lxqt-panel's tray") << XTray::panel << false;
    QTest::newRow("trayer") << XTray::trayer << true;
}

void TestPanels::xembedDocksOnce() {
    QFETCH(XTray, tray);
    QFETCH(bool, drawsIcons);
    // Every top-level window made from here on, however briefly it lives.
    X11Events events;
    QVERIFY(events.isConnected());
    events.watchChildren(events.root());

    // No tray yet: the program opens its window. The tray that starts then announces itself.
    auto orvex = m_desktop.startOrvex();
    QVERIFY(orvex);
    const auto pid = uint32_t(orvex->pid());
    QList<WindowInfo> shown;
    VERIFY_SOON(!(shown = m_screen.viewableWindowsOf(pid, orvexClass)).isEmpty(), startMs,
                "no window without a tray");
    const uint32_t client = events.clientOf(shown.first().id);
    const std::unique_ptr<Child> trayChild =
        tray == XTray::panel ? m_desktop.startPanel(Edge::bottom, "tray") : m_desktop.startTrayer();
    QVERIFY(trayChild);
    VERIFY_SOON((shown = m_screen.viewableWindowsOf(pid, orvexClass)).size() == 1 &&
                    shown.first().geometry.size() != popoverSize &&
                    (!drawsIcons || !cloudsOnPanels(m_screen).isEmpty()),
                startMs, "the icon never showed in the tray");

    // One request to dock, and the tray holds that window alone, once a late second request and
    // what the tray says about the first would be in.
    QTest::qWait(settleMs);
    const QList<WindowId> offered = windowsOfferedToTrays(events, client);
    QStringList problems;
    if (offered.size() != 1)
        problems << QStringLiteral("%1 windows offered to the tray").arg(offered.size());
    shown = m_screen.viewableWindowsOf(pid, orvexClass);
    if (shown.size() != 1 || !offered.contains(shown.first().id))
        problems << QStringLiteral("%1 windows of the program on screen").arg(shown.size());
    const qsizetype clouds = cloudsOnPanels(m_screen).size();
    if (drawsIcons && clouds != 1)
        problems << QStringLiteral("%1 clouds on the panels").arg(clouds);
    if (tray == XTray::trayer && shown.size() == 1)
        for (const WindowInfo& empty : besideIcon(m_screen, shown.first().id))
            problems << QStringLiteral("an empty place of %1 × %2 beside the icon")
                            .arg(empty.geometry.width())
                            .arg(empty.geometry.height());
    // Any X error the tray reports about the program's windows, those offered and gone included.
    m_desktop.noteWindows(pid);
    for (const WindowId window : offered)
        m_desktop.noteWindow(window);
    const QString name =
        tray == XTray::panel ? QStringLiteral("lxqt-panel") : QStringLiteral("trayer");
    problems << m_desktop.errorsAbout(*trayChild, name);
    problems.removeAll(QString());
    QVERIFY2(problems.isEmpty(), qPrintable(text(problems)));
    QCOMPARE(m_desktop.finish(*orvex), QString());
    QVERIFY(trayChild->terminate());
    QCOMPARE(m_desktop.errorsAbout(*trayChild, name), QString());
}

QTEST_GUILESS_MAIN(TestPanels)
#include "tst_panels.moc"
