// The desktop checks against GNOME Shell with its AppIndicator extension, run by
// scripts/gnome-tray-check.sh once the shell is up: many starts of the program (is the item
// registered, still there moments later, and shown in the top bar?), many times the extension
// turned off and on (is the item back each time?), the popover under the top bar and a click on
// the empty desktop closing it, and the shell's log free of complaints about the program's
// windows. The extension opens the item's menu on a single click and calls Activate on a double
// click. It prints its figures and exits with 1 when any check failed.
//   gnome_tray_check --shell-log FILE [--starts N] [--cycles N] [--hold SECONDS] [--orvex PATH]

#include "Child.h"
#include "TrayBus.h"
#include "TrayChecks.h"
#include "X11Screen.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace TrayChecks;

namespace {

constexpr int startMs = 60000;
constexpr int actMs = 20000;
const QString extension = QStringLiteral("ubuntu-appindicators@ubuntu.com");

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Counts a good round, or says what went wrong in it.
void tally(int& good, const QString& round, const QString& problem) {
    if (problem.isEmpty())
        ++good;
    else
        say(QStringLiteral("  ") + round + QStringLiteral(": ") + problem);
}

QString watcherName() {
    return QString::fromLatin1(TrayBus::watcher);
}

class GnomeCheck {
public:
    GnomeCheck(QString orvex, QString shellLog, int hold)
        : m_orvex(std::move(orvex))
        , m_shellLog(std::move(shellLog))
        , m_holdMs(hold * 1000) {}

    bool ready();
    // Starts and quits the program `count` times: how many showed the icon and kept it.
    int starts(int count);
    // Turns the extension off and on `count` times under one program: how often the icon came back.
    int cycles(int count);
    // The popover on a double click, under the top bar; closed by a click on the desktop.
    QString popover();
    QStringList shellComplaints();
    int runs() const { return m_runs; }
    QStringList errorOutputs() const { return m_errors; }

private:
    std::unique_ptr<Child> startOrvex();
    QString stillShown(uint32_t pid);
    void finish(Child& orvex);
    void leaveOverview();

    QTemporaryDir m_dir;
    X11Screen m_screen;
    QString m_orvex;
    QString m_shellLog;
    int m_holdMs;
    int m_runs = 0;
    QStringList m_errors;
    QSet<WindowId> m_windows;
};

bool GnomeCheck::ready() {
    if (!m_dir.isValid() || !m_screen.isConnected())
        return false;
    if (!QTest::qWaitFor([] { return TrayBus::hasName(watcherName()); }, startMs))
        return false;
    // The shell starts in the overview; the desktop is under it.
    leaveOverview();
    return true;
}

void GnomeCheck::leaveOverview() {
    QDBusMessage set = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << QStringLiteral("org.gnome.Shell") << QStringLiteral("OverviewActive")
        << QVariant::fromValue(QDBusVariant(false));
    QDBusConnection::sessionBus().call(set, QDBus::Block, 10000);
    // The overview shows no panel strut of its own; its animation is over when the top bar is
    // all that is left outside the work area and the pointer reaches the desktop.
    (void)QTest::qWaitFor([this] { return m_screen.workArea().top() > 0; }, actMs);
}

std::unique_ptr<Child> GnomeCheck::startOrvex() {
    auto orvex =
        std::make_unique<Child>(m_dir.filePath(QStringLiteral("orvex-%1").arg(++m_runs)), true);
    return orvex->start(m_orvex) ? std::move(orvex) : nullptr;
}

QString GnomeCheck::stillShown(uint32_t pid) {
    if (!waitForIcon(m_screen, pid, startMs))
        return QStringLiteral("never shown");
    // The extension reads the item's properties a moment after it registered, and drops it
    // then if it does not like them: look again after a while.
    QTest::qWait(m_holdMs);
    return oneItemProblem(m_screen, pid);
}

void GnomeCheck::finish(Child& orvex) {
    for (const WindowInfo& window :
         m_screen.windowsOf(uint32_t(orvex.pid()), QStringLiteral("Orvex")))
        m_windows.insert(window.id);
    QStringList problems;
    if (!orvex.terminate() || !orvex.endedCleanly())
        problems << QStringLiteral("did not end with status 0");
    // The first lines say what it was.
    const QList<QByteArray> errors = orvex.errors().trimmed().split('\n');
    if (!errors.first().isEmpty())
        problems << QString::fromUtf8(errors.mid(0, 3).join("\n    "));
    if (!QTest::qWaitFor([] { return TrayBus::items().isEmpty(); }, actMs))
        problems << QStringLiteral("left an item listed");
    if (!problems.isEmpty())
        m_errors << QStringLiteral("run %1: ").arg(m_runs) + problems.join(QStringLiteral("; "));
}

int GnomeCheck::starts(int count) {
    int good = 0;
    for (int i = 1; i <= count; ++i) {
        auto orvex = startOrvex();
        if (!orvex)
            continue;
        tally(good, QStringLiteral("start %1").arg(i), stillShown(uint32_t(orvex->pid())));
        finish(*orvex);
    }
    return good;
}

int GnomeCheck::cycles(int count) {
    auto orvex = startOrvex();
    if (!orvex || !waitForIcon(m_screen, uint32_t(orvex->pid()), startMs))
        return 0;
    int good = 0;
    for (int i = 1; i <= count; ++i) {
        QProcess::execute(QStringLiteral("gnome-extensions"),
                          {QStringLiteral("disable"), extension});
        const bool off = QTest::qWaitFor([] { return !TrayBus::hasName(watcherName()); }, actMs);
        QProcess::execute(QStringLiteral("gnome-extensions"),
                          {QStringLiteral("enable"), extension});
        const bool on = QTest::qWaitFor([] { return TrayBus::hasName(watcherName()); }, actMs);
        tally(good, QStringLiteral("off/on %1").arg(i),
              !off  ? QStringLiteral("the extension did not turn off")
              : !on ? QStringLiteral("the extension did not turn on")
                    : stillShown(uint32_t(orvex->pid())));
    }
    finish(*orvex);
    return good;
}

QString GnomeCheck::popover() {
    auto orvex = startOrvex();
    if (!orvex)
        return QStringLiteral("the program did not start");
    const auto pid = uint32_t(orvex->pid());
    const std::optional<QRect> icon = waitForIcon(m_screen, pid, startMs);
    if (!icon)
        return QStringLiteral("the icon never showed");
    ItemCalls calls;
    calls.start();
    QStringList problems;
    auto waitForPopover = [&](bool shown) {
        const std::optional<WindowInfo> found =
            TrayChecks::waitForPopover(m_screen, pid, shown, actMs);
        if (found)
            m_windows.insert(found->id);
        return found;
    };
    for (int round = 1; round <= 3; ++round) {
        m_screen.doubleClick(icon->center());
        if (!QTest::qWaitFor([&] { return calls.count(QStringLiteral("Activate")) >= round; },
                             actMs))
            return QStringLiteral("a double click on the icon called no Activate");
        const std::optional<WindowInfo> shown = waitForPopover(true);
        if (!shown)
            return QStringLiteral("a double click on the icon did not open the popover");
        // The menu that the double click's first half opened goes with a key.
        m_screen.key(X11Screen::escape);
        const QString placed =
            placementProblem(shown->geometry, *icon, m_screen.geometry(), Edge::top);
        if (!placed.isEmpty())
            problems << placed;
        const QStringList state = m_screen.netWmState(shown->id);
        if (!state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")) ||
            !state.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER")))
            problems << QStringLiteral("state: ") + state.join(QLatin1Char(' '));
        // A click on the desktop, on the side away from the popover.
        m_screen.click(awayFrom(shown->geometry, m_screen.workArea()));
        if (waitForPopover(false))
            return QStringLiteral("a click on the desktop left the popover open");
    }
    finish(*orvex);
    problems.removeDuplicates();
    return problems.join(QLatin1Char('\n'));
}

QStringList GnomeCheck::shellComplaints() {
    QFile log(m_shellLog);
    if (!log.open(QIODevice::ReadOnly))
        return {QStringLiteral("no log at ") + m_shellLog};
    return linesNaming(log.readAll(), m_windows);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.addHelpOption();
    options.addOption({QStringLiteral("starts"), QStringLiteral("Starts of the program."),
                       QStringLiteral("N"), QStringLiteral("20")});
    options.addOption({QStringLiteral("cycles"), QStringLiteral("Extension off/on cycles."),
                       QStringLiteral("N"), QStringLiteral("20")});
    options.addOption({QStringLiteral("hold"), QStringLiteral("Seconds an item must stay."),
                       QStringLiteral("S"), QStringLiteral("4")});
    options.addOption({QStringLiteral("orvex"), QStringLiteral("The program to check."),
                       QStringLiteral("PATH"), QStringLiteral(ORVEX_BINARY)});
    options.addOption({QStringLiteral("shell-log"), QStringLiteral("GNOME Shell's output."),
                       QStringLiteral("FILE")});
    options.process(app);
    const int starts = options.value(QStringLiteral("starts")).toInt();
    const int cycles = options.value(QStringLiteral("cycles")).toInt();

    GnomeCheck check(options.value(QStringLiteral("orvex")),
                     options.value(QStringLiteral("shell-log")),
                     options.value(QStringLiteral("hold")).toInt());
    if (!check.ready()) {
        say(QStringLiteral("GNOME Shell's tray did not come up"));
        return 1;
    }
    const int goodStarts = check.starts(starts);
    say(QStringLiteral("starts: %1/%2 with the icon").arg(goodStarts).arg(starts));
    const int goodCycles = check.cycles(cycles);
    say(QStringLiteral("off/on: %1/%2 with the icon back").arg(goodCycles).arg(cycles));
    const QString popover = check.popover();
    say(QStringLiteral("popover: %1").arg(popover.isEmpty() ? QStringLiteral("ok") : popover));
    const QStringList complaints = check.shellComplaints();
    say(QStringLiteral("shell log lines naming the program's windows: %1").arg(complaints.size()));
    for (const QString& line : complaints)
        say(QStringLiteral("  ") + line);
    const QStringList errors = check.errorOutputs();
    say(QStringLiteral("runs with output on standard error, a bad exit or an item left: %1/%2")
            .arg(errors.size())
            .arg(check.runs()));
    for (const QString& error : errors)
        say(QStringLiteral("  ") + error.trimmed());
    const bool good = goodStarts == starts && goodCycles == cycles && popover.isEmpty() &&
                      complaints.isEmpty() && errors.isEmpty();
    return good ? 0 : 1;
}
