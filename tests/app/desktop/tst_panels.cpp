// The built program beside a real panel: lxqt-panel (which hosts the status notifier watcher and
// shows the items) with openbox as window manager and, for the XEmbed case, lxqt-panel's own X
// tray and trayer, on a display of the test's own. Clicks are real pointer events (XTEST); what
// counts is what the panel lists and shows, the windows on screen and what the desktop logs.

#include "Child.h"
#include "TrayBus.h"
#include "TrayChecks.h"
#include "X11Events.h"
#include "X11Screen.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace TrayChecks;

namespace {

// The X trays (XEmbed) the program docks in: lxqt-panel's own (its tray plugin) and trayer.
enum class XTray { panel, trayer };

// Bounds for a busy two-core machine: starting a sanitized program, a panel, a window manager.
constexpr int startMs = 60000;
constexpr int actMs = 20000;
// The program's WM_CLASS, for its windows that do not name its process.
const QString orvexClass = QStringLiteral("Orvex");

QString text(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

QString watcher() {
    return QString::fromLatin1(TrayBus::watcher);
}

// Waits for a condition with a bound; a failure costs the bound once (a failing QTRY_* waits
// twice as long again to report by how much it missed).
#define VERIFY_SOON(condition, ms, message)                                                        \
    QVERIFY2(QTest::qWaitFor([&] { return bool(condition); }, ms), message)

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
    // lxqt-panel with the statusnotifier plugin (which runs the watcher), or with the tray plugin.
    std::unique_ptr<Child> startPanel(Edge edge, const QByteArray& plugin = "statusnotifier");
    std::unique_ptr<Child> startTrayer();
    std::unique_ptr<Child> startOrvex();
    // A panel, then the program once the panel's watcher runs: the icon.
    std::optional<QRect> startBoth(Edge edge, std::unique_ptr<Child>& panel,
                                   std::unique_ptr<Child>& orvex);
    // Notes every window of the program there is now, for reading the desktop's logs later.
    void noteWindows(uint32_t pid);
    // Ends the program (SIGTERM when it still runs): what was wrong with how it ended.
    QString finish(Child& orvex);
    // Ends the program, then the panel: what was wrong with how the program ended, and what the
    // panel logged about its windows.
    QString finish(Child& orvex, Child& panel);
    QString logProblems(const Child& desktop, const QString& name);
    // The same for an X tray, which names the windows it docks as it goes: its lines about them
    // that report an error.
    QString errorsAbout(const Child& tray, const QString& name);
    std::optional<WindowInfo> waitForPopover(uint32_t pid, bool shown);
    // Right-clicks the icon and waits for the panel's menu.
    bool openPanelMenu(const QRect& icon, const Child& panel);

    QTemporaryDir m_dir;
    X11Screen m_screen;
    std::unique_ptr<Child> m_wm;
    QSet<WindowId> m_orvexWindows;
    int m_children = 0;
};

void TestPanels::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_screen.isConnected(), "no X display");
    m_wm = std::make_unique<Child>(m_dir.filePath(QStringLiteral("openbox")));
    QVERIFY(m_wm->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}));
    VERIFY_SOON(m_screen.hasWindowManager(), startMs, "openbox did not start");
}

void TestPanels::cleanupTestCase() {
    if (!m_wm)
        return;
    QVERIFY(m_wm->terminate());
    const QString problems = logProblems(*m_wm, QStringLiteral("openbox"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

std::unique_ptr<Child> TestPanels::startPanel(Edge edge, const QByteArray& plugin) {
    const QString base = m_dir.filePath(QStringLiteral("panel-%1").arg(++m_children));
    QFile config(base + QStringLiteral(".conf"));
    if (!config.open(QIODevice::WriteOnly))
        return nullptr;
    // Narrower than the screen and centred, so that the icon is away from the screen's edges.
    config.write("panels=panel1\n\n[panel1]\nplugins=taskbar," + plugin +
                 "\nposition=" + (edge == Edge::top ? "Top" : "Bottom") +
                 "\nwidth=70\nwidth-percent=true\nalignment=0\ndesktop=0\n\n"
                 "[taskbar]\ntype=taskbar\n\n[" +
                 plugin + "]\ntype=" + plugin + "\nalignment=Right\n");
    config.close();
    auto panel = std::make_unique<Child>(base);
    if (!panel->start(QStringLiteral("lxqt-panel"),
                      {QStringLiteral("--configfile"), config.fileName()}))
        return nullptr;
    return panel;
}

std::unique_ptr<Child> TestPanels::startTrayer() {
    auto trayer =
        std::make_unique<Child>(m_dir.filePath(QStringLiteral("trayer-%1").arg(++m_children)));
    if (!trayer->start(QStringLiteral("trayer"),
                       {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                        QStringLiteral("left"), QStringLiteral("--widthtype"),
                        QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24"),
                        QStringLiteral("--SetDockType"), QStringLiteral("true"),
                        QStringLiteral("--SetPartialStrut"), QStringLiteral("true")}))
        return nullptr;
    return trayer;
}

std::unique_ptr<Child> TestPanels::startOrvex() {
    auto orvex =
        std::make_unique<Child>(m_dir.filePath(QStringLiteral("orvex-%1").arg(++m_children)), true);
    if (!orvex->start(QStringLiteral(ORVEX_BINARY)))
        return nullptr;
    return orvex;
}

void TestPanels::noteWindows(uint32_t pid) {
    for (const WindowInfo& window : m_screen.windowsOf(pid, orvexClass))
        m_orvexWindows.insert(window.id);
}

QString TestPanels::finish(Child& orvex) {
    if (!orvex.terminate())
        return QStringLiteral("the program did not end on SIGTERM");
    QStringList problems;
    if (!orvex.endedCleanly())
        problems << QStringLiteral("the program did not end with status 0");
    if (!orvex.errors().isEmpty())
        problems << QStringLiteral("its standard error:\n") + QString::fromUtf8(orvex.errors());
    return text(problems);
}

QString TestPanels::finish(Child& orvex, Child& panel) {
    QStringList problems{finish(orvex)};
    if (!panel.terminate())
        problems << QStringLiteral("the panel did not end on SIGTERM");
    problems << logProblems(panel, QStringLiteral("lxqt-panel"));
    problems.removeAll(QString());
    return text(problems);
}

QString TestPanels::logProblems(const Child& desktop, const QString& name) {
    const QStringList lines = linesNaming(desktop.output(), m_orvexWindows);
    return lines.isEmpty()
               ? QString()
               : name + QStringLiteral(" logged about the program's windows:\n") + text(lines);
}

QString TestPanels::errorsAbout(const Child& tray, const QString& name) {
    QStringList lines = linesNaming(tray.output(), m_orvexWindows);
    lines.removeIf([](const QString& line) {
        return !line.contains(QLatin1String("error"), Qt::CaseInsensitive);
    });
    return lines.isEmpty()
               ? QString()
               : QStringLiteral("%1 reported %2 errors about the program's windows:\n%3")
                     .arg(name)
                     .arg(lines.size())
                     .arg(text(lines));
}

std::optional<WindowInfo> TestPanels::waitForPopover(uint32_t pid, bool shown) {
    const std::optional<WindowInfo> found = TrayChecks::waitForPopover(m_screen, pid, shown, actMs);
    if (found)
        m_orvexWindows.insert(found->id);
    return found;
}

bool TestPanels::openPanelMenu(const QRect& icon, const Child& panel) {
    m_screen.click(icon.center(), 3);
    // The panel's menu: a popup window of its own with room for the three items.
    return QTest::qWaitFor(
        [&] {
            for (const WindowInfo& window : m_screen.viewableWindowsOf(uint32_t(panel.pid())))
                if (window.overrideRedirect && window.geometry.height() > 50)
                    return true;
            return false;
        },
        actMs);
}

std::optional<QRect> TestPanels::startBoth(Edge edge, std::unique_ptr<Child>& panel,
                                           std::unique_ptr<Child>& orvex) {
    panel = startPanel(edge);
    if (!panel || !QTest::qWaitFor([] { return TrayBus::hasName(watcher()); }, startMs))
        return std::nullopt;
    orvex = startOrvex();
    return orvex ? waitForIcon(m_screen, uint32_t(orvex->pid()), startMs) : std::nullopt;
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
    const std::optional<QRect> icon = startBoth(edge, panel, orvex);
    QVERIFY2(icon, "the icon never showed");
    const auto pid = uint32_t(orvex->pid());
    QCOMPARE(oneItemProblem(m_screen, pid), QString());
    noteWindows(pid);
    QVERIFY2(m_screen.viewableWindowsOf(pid, orvexClass).isEmpty(), "a window beside the icon");

    // A click opens the popover beside the icon, with the focus.
    m_screen.click(icon->center());
    std::optional<WindowInfo> shown = waitForPopover(pid, true);
    QVERIFY2(shown, "a click on the icon did not open the popover");
    QCOMPARE(placementProblem(shown->geometry, *icon, m_screen.geometry(), edge), QString());
    VERIFY_SOON(m_screen.hasFocus(shown->id), actMs, "the popover does not have the focus");

    // A second click closes it, and it stays closed once the click has reached the program.
    const int activations = calls.count(QStringLiteral("Activate"));
    m_screen.click(icon->center());
    VERIFY_SOON(calls.count(QStringLiteral("Activate")) > activations, actMs, "no Activate");
    QVERIFY2(!waitForPopover(pid, false), "a second click did not close the popover");
    QVERIFY(TrayBus::roundTrip(TrayBus::serviceOf(TrayBus::itemsOf(pid).value(0))));
    QVERIFY2(!TrayChecks::popover(m_screen, pid), "the popover came back");

    // A click on the empty desktop, away from the popover, closes it.
    m_screen.click(icon->center());
    shown = waitForPopover(pid, true);
    QVERIFY2(shown, qPrintable(QStringLiteral("a click did not open it again (%1 activations)")
                                   .arg(calls.count(QStringLiteral("Activate")))));
    m_screen.click(awayFrom(shown->geometry, m_screen.workArea()));
    QVERIFY2(!waitForPopover(pid, false), "a click outside left the popover open");

    if (quitFromMenu) {
        // "Quit Orvex", the last item of the panel's menu.
        QVERIFY2(openPanelMenu(*icon, *panel), "a right click showed no menu");
        m_screen.key(X11Screen::up);
        m_screen.key(X11Screen::enter);
        VERIFY_SOON(!orvex->isRunning(), startMs, "Quit Orvex did not end the program");
    }
    QCOMPARE(finish(*orvex), QString());
    VERIFY_SOON(TrayBus::items().isEmpty(), actMs,
                "an item is still listed after the program ended");
    VERIFY_SOON(cloudsOnPanels(m_screen).isEmpty(), actMs, "the cloud is still on the panel");
    QVERIFY(panel->terminate());
    QCOMPARE(logProblems(*panel, QStringLiteral("lxqt-panel")), QString());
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
    ItemCalls calls;
    QVERIFY(calls.start());
    std::unique_ptr<Child> panel, orvex;
    const std::optional<QRect> icon = startBoth(Edge::bottom, panel, orvex);
    QVERIFY2(icon, "the icon never showed");
    const auto pid = uint32_t(orvex->pid());
    m_screen.click(icon->center());
    const std::optional<WindowInfo> shown = waitForPopover(pid, true);
    QVERIFY2(shown, "a click on the icon did not open the popover");
    X11Events popoverEvents;
    QVERIFY(popoverEvents.isConnected());
    popoverEvents.watch(shown->id);

    const int activations = calls.count(QStringLiteral("Activate"));
    m_screen.press(icon->center());
    QTest::qWait(holdMs);
    m_screen.release();
    VERIFY_SOON(calls.count(QStringLiteral("Activate")) > activations, actMs, "no Activate");
    QVERIFY(TrayBus::roundTrip(TrayBus::serviceOf(TrayBus::itemsOf(pid).value(0))));
    using Kind = WindowEvent::Kind;
    VERIFY_SOON(!popoverEvents.events(Kind::unmapped).isEmpty(), actMs,
                "the click did not close the popover");
    // Shown again, it would be mapped within these moments (the wait ends early if it is).
    (void)QTest::qWaitFor([&] { return !popoverEvents.events(Kind::mapped).isEmpty(); }, settleMs);
    QVERIFY2(popoverEvents.events(Kind::mapped).isEmpty() && !TrayChecks::popover(m_screen, pid),
             "the popover closed and opened again");

    // The next click is a click of its own.
    m_screen.click(icon->center());
    QVERIFY2(waitForPopover(pid, true), "a click after it did not open the popover");
    noteWindows(pid);
    QCOMPARE(finish(*orvex, *panel), QString());
}

void TestPanels::popoverOutOfTaskbar() {
    std::unique_ptr<Child> panel, orvex;
    const std::optional<QRect> icon = startBoth(Edge::bottom, panel, orvex);
    QVERIFY2(icon, "the icon never showed");
    const auto pid = uint32_t(orvex->pid());

    // Neither the task bar nor the pager lists it while it shows.
    m_screen.click(icon->center());
    std::optional<WindowInfo> shown = waitForPopover(pid, true);
    QVERIFY2(shown, "a click on the icon did not open the popover");
    const QStringList state = m_screen.netWmState(shown->id);
    QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(text(state)));
    QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER")), qPrintable(text(state)));

    // Minimized by the window manager, it is not stranded: a click on the icon shows it.
    m_screen.iconify(shown->id);
    QVERIFY2(!waitForPopover(pid, false), "the window manager did not minimize the popover");
    m_screen.click(icon->center());
    QVERIFY2(waitForPopover(pid, true), "after a minimize a click on the icon did not show it");
    m_screen.click(icon->center());
    QVERIFY(!waitForPopover(pid, false));
    QCOMPARE(finish(*orvex, *panel), QString());
}

void TestPanels::updateDialog() {
    std::unique_ptr<Child> panel, orvex;
    const std::optional<QRect> icon = startBoth(Edge::bottom, panel, orvex);
    QVERIFY2(icon, "the icon never showed");
    const auto pid = uint32_t(orvex->pid());

    // "Check for Updates…", the second item of the panel's menu, opens a dialog; Escape closes it.
    QVERIFY2(openPanelMenu(*icon, *panel), "a right click showed no menu");
    m_screen.key(X11Screen::down);
    m_screen.key(X11Screen::down);
    m_screen.key(X11Screen::enter);
    QList<WindowInfo> dialog;
    VERIFY_SOON(!(dialog = m_screen.viewableWindowsOf(pid, orvexClass)).isEmpty(), actMs,
                "no dialog");
    noteWindows(pid);
    VERIFY_SOON(m_screen.hasFocus(dialog.first().id), actMs, "the dialog does not have the focus");
    m_screen.key(X11Screen::escape);
    VERIFY_SOON(m_screen.viewableWindowsOf(pid, orvexClass).isEmpty(), actMs,
                "the dialog did not close");
    // The program has finished with the dialog once it answers; the panel logs as it sees it go.
    QVERIFY(TrayBus::roundTrip(TrayBus::serviceOf(TrayBus::itemsOf(pid).value(0))));
    QCOMPARE(finish(*orvex, *panel), QString());
}

void TestPanels::panelRestarts() {
    std::unique_ptr<Child> panel, orvex;
    QVERIFY2(startBoth(Edge::bottom, panel, orvex), "the icon never showed");
    const auto pid = uint32_t(orvex->pid());
    QCOMPARE(oneItemProblem(m_screen, pid), QString());

    for (int restart = 1; restart <= 3; ++restart) {
        panel->kill();
        VERIFY_SOON(!TrayBus::hasName(watcher()), actMs, "the watcher outlived the panel");
        panel = startPanel(Edge::bottom);
        QVERIFY(panel);
        const QString after = QStringLiteral("after restart %1: ").arg(restart);
        QVERIFY2(waitForIcon(m_screen, pid, startMs), qPrintable(after + "no icon"));
        const QString problem = oneItemProblem(m_screen, pid);
        QVERIFY2(problem.isEmpty(), qPrintable(after + problem));
    }
    noteWindows(pid);
    QCOMPARE(finish(*orvex), QString());
    VERIFY_SOON(TrayBus::items().isEmpty(), actMs,
                "an item is still listed after the program ended");
    QVERIFY(panel->terminate());
    QCOMPARE(logProblems(*panel, QStringLiteral("lxqt-panel")), QString());
}

void TestPanels::startsWithPanel() {
    // As at login: the panel and the program in the same instant.
    auto panel = startPanel(Edge::bottom);
    auto orvex = startOrvex();
    QVERIFY(panel && orvex);
    const auto pid = uint32_t(orvex->pid());
    QVERIFY2(waitForIcon(m_screen, pid, startMs), "the icon never showed");
    VERIFY_SOON(m_screen.viewableWindowsOf(pid, orvexClass).isEmpty(), actMs,
                "the program kept a window beside the icon");
    QCOMPARE(oneItemProblem(m_screen, pid), QString());
    noteWindows(pid);
    QCOMPARE(finish(*orvex, *panel), QString());
}

void TestPanels::trayComesLater() {
    // No tray at all: the program opens its window; a panel that comes later takes its place.
    auto orvex = startOrvex();
    QVERIFY(orvex);
    const auto pid = uint32_t(orvex->pid());
    VERIFY_SOON(!m_screen.viewableWindowsOf(pid, orvexClass).isEmpty(), startMs,
                "no window without a tray");
    noteWindows(pid);
    auto panel = startPanel(Edge::bottom);
    QVERIFY(panel);
    QVERIFY2(waitForIcon(m_screen, pid, startMs), "the icon never showed");
    VERIFY_SOON(m_screen.viewableWindowsOf(pid, orvexClass).isEmpty(), actMs,
                "the window did not give way to the icon");
    QCOMPARE(oneItemProblem(m_screen, pid), QString());
    QCOMPARE(finish(*orvex, *panel), QString());
}

void TestPanels::xembedTrayAfterPanel() {
    const std::unique_ptr<Child> trayer = startTrayer();
    QVERIFY(trayer);
    VERIFY_SOON(m_screen.selectionOwner("_NET_SYSTEM_TRAY_S0") != 0, startMs, "no trayer");
    std::unique_ptr<Child> panel, orvex;
    QVERIFY2(startBoth(Edge::bottom, panel, orvex), "the icon never showed on the panel");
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
    noteWindows(pid);
    QCOMPARE(finish(*orvex), QString());
    QVERIFY(trayer->terminate());
    QCOMPARE(logProblems(*panel, QStringLiteral("lxqt-panel")), QString());
    QCOMPARE(logProblems(*trayer, QStringLiteral("trayer")), QString());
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
    auto orvex = startOrvex();
    QVERIFY(orvex);
    const auto pid = uint32_t(orvex->pid());
    QList<WindowInfo> shown;
    VERIFY_SOON(!(shown = m_screen.viewableWindowsOf(pid, orvexClass)).isEmpty(), startMs,
                "no window without a tray");
    const uint32_t client = events.clientOf(shown.first().id);
    const std::unique_ptr<Child> trayChild =
        tray == XTray::panel ? startPanel(Edge::bottom, "tray") : startTrayer();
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
    noteWindows(pid);
    for (const WindowId window : offered)
        m_orvexWindows.insert(window);
    const QString name =
        tray == XTray::panel ? QStringLiteral("lxqt-panel") : QStringLiteral("trayer");
    problems << errorsAbout(*trayChild, name);
    problems.removeAll(QString());
    QVERIFY2(problems.isEmpty(), qPrintable(text(problems)));
    QCOMPARE(finish(*orvex), QString());
    QVERIFY(trayChild->terminate());
    QCOMPARE(errorsAbout(*trayChild, name), QString());
}

QTEST_GUILESS_MAIN(TestPanels)
#include "tst_panels.moc"
