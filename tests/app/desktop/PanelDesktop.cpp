/*
 * Starts openbox, a tray and the program as child processes, finds the tray icon on the X screen
 * and clicks it, then ends them and reports problems as text, empty for none. A start counts only
 * once its effect is seen from outside: a window manager on the display, a name on the bus, an
 * owned selection. The ids of the program's windows gather in one set during a run, and the log
 * checks at the end look for those ids, so windows have to be noted while they exist.
 */
#include "PanelDesktop.h"

#include "TrayBus.h"

#include <QFile>

using namespace TrayChecks;

namespace {

QString text(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

} // namespace

PanelDesktop::PanelDesktop(QString program, int scale)
    : m_program(std::move(program))
    , m_scale(scale) {}

QString PanelDesktop::start() {
    if (!m_dir.isValid())
        return QStringLiteral("no folder for the logs");
    if (!m_screen.isConnected())
        return QStringLiteral("no X display");
    m_wm = std::make_unique<Child>(m_dir.filePath(QStringLiteral("openbox")));
    if (!m_wm->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}))
        return QStringLiteral("openbox did not start");
    // A started process is not yet a window manager: what follows needs openbox to be managing the
    // display, so this waits for that and not just for the process.
    if (!QTest::qWaitFor([this] { return m_screen.hasWindowManager(); }, startMs))
        return QStringLiteral("openbox did not take the display");
    return QString();
}

QString PanelDesktop::stop() {
    if (!m_wm)
        return QString();
    if (!m_wm->terminate())
        return QStringLiteral("openbox did not end on SIGTERM");
    return logProblems(*m_wm, QStringLiteral("openbox"));
}

std::unique_ptr<Child> PanelDesktop::startPanel(Edge edge, const QByteArray& plugin) {
    // The counter gives each child its own base name, as in panel-1.conf beside panel-1.log. Logs
    // are opened for appending, so a shared name would mix the output of two runs.
    const QString base = m_dir.filePath(QStringLiteral("panel-%1").arg(++m_children));
    QFile config(base + QStringLiteral(".conf"));
    if (!config.open(QIODevice::WriteOnly))
        return nullptr;
    // Narrower than the screen and centred, so that the icon is away from the screen's edges.
    config.write("panels=panel1\n\n[panel1]\nplugins=taskbar," + plugin +
                 "\nposition=" + (edge == Edge::top ? "Top" : "Bottom") +
                 "\nwidth=" + QByteArray::number(m_panelWidth) +
                 "\nwidth-percent=true\nalignment=0\ndesktop=0\n\n"
                 "[taskbar]\ntype=taskbar\n\n[" +
                 plugin + "]\ntype=" + plugin + "\nalignment=Right\n");
    // Closing writes out what is still buffered, so the panel finds the whole configuration when
    // it reads the file.
    config.close();
    auto panel = std::make_unique<Child>(base);
    if (!panel->start(QStringLiteral("lxqt-panel"),
                      {QStringLiteral("--configfile"), config.fileName()}))
        return nullptr;
    return panel;
}

std::unique_ptr<Child> PanelDesktop::startTrayer() {
    auto trayer =
        std::make_unique<Child>(m_dir.filePath(QStringLiteral("trayer-%1").arg(++m_children)));
    // Giving up on either condition destroys the local Child, which kills a trayer that runs but
    // never took the selection.
    if (!trayer->start(QStringLiteral("trayer"),
                       {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                        QStringLiteral("left"), QStringLiteral("--widthtype"),
                        QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24"),
                        QStringLiteral("--SetDockType"), QStringLiteral("true"),
                        QStringLiteral("--SetPartialStrut"), QStringLiteral("true")}) ||
        !QTest::qWaitFor([this] { return m_screen.selectionOwner("_NET_SYSTEM_TRAY_S0") != 0; },
                         startMs))
        return nullptr;
    return trayer;
}

std::unique_ptr<Child> PanelDesktop::startOrvex() {
    auto orvex =
        std::make_unique<Child>(m_dir.filePath(QStringLiteral("orvex-%1").arg(++m_children)), true);
    if (m_scale != 1)
        orvex->setEnvironmentVariable(QStringLiteral("QT_SCALE_FACTOR"), QString::number(m_scale));
    if (!orvex->start(m_program))
        return nullptr;
    return orvex;
}

std::optional<QRect> PanelDesktop::startBoth(Edge edge, std::unique_ptr<Child>& panel,
                                             std::unique_ptr<Child>& orvex) {
    // Both children go into the caller's pointers at once, so when the icon never shows the caller
    // still holds them and can end them or read their output.
    panel = startPanel(edge);
    const QString watcher = QString::fromLatin1(TrayBus::watcher);
    if (!panel || !QTest::qWaitFor([&] { return TrayBus::hasName(watcher); }, startMs))
        return std::nullopt;
    orvex = startOrvex();
    return orvex ? waitForIcon(m_screen, uint32_t(orvex->pid()), startMs) : std::nullopt;
}

void PanelDesktop::noteWindows(uint32_t pid) {
    for (const WindowInfo& window : m_screen.windowsOf(pid, orvexClass))
        m_orvexWindows.insert(window.id);
}

QString PanelDesktop::finish(Child& orvex) {
    if (!orvex.terminate())
        return QStringLiteral("the program did not end on SIGTERM");
    QStringList problems;
    if (!orvex.endedCleanly())
        problems << QStringLiteral("the program did not end with status 0");
    if (!orvex.errors().isEmpty())
        problems << QStringLiteral("its standard error:\n") + QString::fromUtf8(orvex.errors());
    return text(problems);
}

QString PanelDesktop::finish(Child& orvex, Child& panel) {
    QStringList problems{finish(orvex)};
    // The panel outlives the program, so its log also covers the moment when the program's windows
    // went away.
    if (!panel.terminate())
        problems << QStringLiteral("the panel did not end on SIGTERM");
    problems << logProblems(panel, QStringLiteral("lxqt-panel"));
    // Steps that went well added empty strings. Left in, two of them would join to a single line
    // break, and the result would no longer be empty as success requires.
    problems.removeAll(QString());
    return text(problems);
}

QString PanelDesktop::finish(OpenPopover& run, IconHost host) {
    // This comes before anything is ended, since the windows can no longer be listed once the
    // program is gone.
    noteWindows(run.pid);
    if (host == IconHost::panel)
        return finish(*run.orvex, *run.tray);
    QStringList problems{finish(*run.orvex)};
    if (!run.tray->terminate())
        problems << QStringLiteral("trayer did not end on SIGTERM");
    problems << errorsAbout(*run.tray, QStringLiteral("trayer"));
    problems.removeAll(QString());
    return text(problems);
}

QString PanelDesktop::logProblems(const Child& desktop, const QString& name) {
    const QStringList lines = linesNaming(desktop.output(), m_orvexWindows);
    return lines.isEmpty()
               ? QString()
               : name + QStringLiteral(" logged about the program's windows:\n") + text(lines);
}

QString PanelDesktop::errorsAbout(const Child& tray, const QString& name) {
    QStringList lines = linesNaming(tray.output(), m_orvexWindows);
    lines.removeIf([](const QString& line) {
        return !line.contains(QLatin1String("error"), Qt::CaseInsensitive);
    });
    // The log text is put in last because each arg call scans the result so far: a "%1" within a
    // logged line would otherwise be taken for a place to fill.
    return lines.isEmpty()
               ? QString()
               : QStringLiteral("%1 reported %2 errors about the program's windows:\n%3")
                     .arg(name)
                     .arg(lines.size())
                     .arg(text(lines));
}

std::optional<WindowInfo> PanelDesktop::waitForPopover(uint32_t pid, bool shown) {
    // The size asked for is in screen pixels, so at scale 2 the popover must be found at twice its
    // plain width and height.
    const std::optional<WindowInfo> found =
        TrayChecks::waitForPopover(m_screen, pid, shown, actMs, popoverSize());
    if (found)
        m_orvexWindows.insert(found->id);
    return found;
}

std::optional<WindowInfo> PanelDesktop::clickToOpen(const QRect& icon, uint32_t pid) {
    m_screen.click(icon.center());
    return waitForPopover(pid, true);
}

QString PanelDesktop::openPopover(OpenPopover& run, IconHost host) {
    // Both listeners are checked before any tray or program starts, so the calls a tray makes on
    // the item are heard from the first one.
    if (!run.calls.start())
        return QStringLiteral("dbus-monitor did not start");
    if (!run.events.isConnected())
        return QStringLiteral("no X display to hear the popover on");
    std::optional<QRect> icon;
    if (host == IconHost::panel) {
        icon = startBoth(Edge::bottom, run.tray, run.orvex);
    } else if ((run.tray = startTrayer()) && (run.orvex = startOrvex())) {
        // The condition stores what it finds, so the icon itself tells afterwards whether the wait
        // succeeded, and the returned bool is not needed. If either start failed, the icon stays
        // empty and the check below reports it.
        const auto pid = uint32_t(run.orvex->pid());
        (void)QTest::qWaitFor([&] { return (icon = cloudInXTray(m_screen, pid)).has_value(); },
                              startMs);
    }
    if (!icon)
        return QStringLiteral("the icon never showed");
    run.icon = *icon;
    run.pid = uint32_t(run.orvex->pid());
    const std::optional<WindowInfo> shown = clickToOpen(*icon, run.pid);
    if (!shown)
        return QStringLiteral("a click on the icon did not open the popover");
    run.popover = *shown;
    // The window's id is known only once the popover has been found, so watching starts here,
    // after its first showing.
    run.events.watch(shown->id);
    return QString();
}

bool PanelDesktop::openPanelMenu(const QRect& icon, const Child& panel) {
    m_screen.click(icon.center(), 3);
    // The panel's menu: a popup window of its own with room for the three items.
    return QTest::qWaitFor(
        [&] {
            // The panel's own process is searched, and both tests must hold: a popup 50 pixels
            // high is passed over, one of 51 counts as the menu.
            for (const WindowInfo& window : m_screen.viewableWindowsOf(uint32_t(panel.pid())))
                if (window.overrideRedirect && window.geometry.height() > 50)
                    return true;
            return false;
        },
        actMs);
}
