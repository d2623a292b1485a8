// The built program beside a real panel: lxqt-panel (which hosts the status notifier watcher and
// shows the items) with openbox as window manager and, for the XEmbed case, lxqt-panel's own X
// tray and trayer, on a display of the test's own. Clicks are real pointer events (XTEST); what
// counts is what the panel lists and shows, the windows on screen and what the desktop logs.

#include "Child.h"
#include "PanelDesktop.h"
#include "TrayBus.h"
#include "TrayChecks.h"
#include "X11Events.h"
#include "X11Screen.h"

#include <QtTest>

#include <memory>

using namespace TrayChecks;

namespace {

// The X trays (XEmbed) the program docks in: lxqt-panel's own (its tray plugin) and trayer.
enum class XTray { panel, trayer };

QString text(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

QString watcher() {
    return QString::fromLatin1(TrayBus::watcher);
}

} // namespace

Q_DECLARE_METATYPE(TrayChecks::Edge)
Q_DECLARE_METATYPE(XTray)

class TestPanels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void popover_data();
    void popover();
    void heldClick_data();
    void heldClick();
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
    m_desktop.noteWindows(open.pid);
    QCOMPARE(m_desktop.finish(*open.orvex, *open.tray), QString());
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
