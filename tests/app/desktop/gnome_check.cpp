// The desktop checks against GNOME Shell with its AppIndicator extension, run by
// scripts/gnome-tray-check.sh once the shell is up: many starts of the program (is the item
// registered, still there moments later, and shown in the top bar?), many times the extension
// turned off and on (is the item back each time?), the popover under the top bar and a click on
// the empty desktop closing it, and the shell's log free of complaints about the program's
// windows. The extension opens the item's menu on a single click and calls Activate on a double
// click. With --wayland the shell is a Wayland compositor and the program runs on its Xwayland:
// the pixels and the input go through the shell's D-Bus, and the popover must also close on
// Escape and on a second double click on the icon; what a click on the top bar does to it (its
// clock, an empty stretch) is told, not checked, as no signal of such a click reaches an X
// program. There, before any other click on the desktop, the popover is opened and closed a few
// times with double clicks on the icon from the overview, where a session starts, and then ten
// desktop clicks are counted, the first of the session among them, each followed by Escape on the
// reopened popover. Last on Wayland, the program is busy for a moment (stopped) while the user
// clicks the desktop and, 0.7 s later, double-clicks the icon, a few times: the popover is to end
// open each time. It prints its figures and exits with 1 when any check failed.
//   gnome_tray_check --shell-log FILE [--wayland] [--starts N] [--cycles N] [--hold SECONDS]
//                    [--orvex PATH]

#include "Child.h"
#include "ShellScreen.h"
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

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace TrayChecks;

namespace {

constexpr int startMs = 60000;
constexpr int actMs = 20000;
const QString extension = QStringLiteral("ubuntu-appindicators@ubuntu.com");
// On Wayland: the popover opened and closed with the icon before the desktop clicks are counted,
// and the clicks counted.
constexpr int iconToggles = 3;
constexpr int desktopClicks = 10;
// On Wayland: the times the program is busy while the user clicks the desktop and then the icon;
// the gap between the two, and how long the program is busy from the desktop click on.
constexpr int busyRounds = 5;
constexpr int busyGapMs = 700;
constexpr int busyMs = 1200;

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

QDBusMessage overviewProperty(const QString& method) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.freedesktop.DBus.Properties"), method);
    message << QStringLiteral("org.gnome.Shell") << QStringLiteral("OverviewActive");
    return message;
}

bool overviewActive() {
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        overviewProperty(QStringLiteral("Get")), QDBus::Block, 10000);
    return !reply.arguments().isEmpty() &&
           reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

// How a round of the popover check closes it.
enum class Closer { desktop, escape, icon, clock, topBar };

struct Round {
    Closer closer;
    QString name;
    bool checked; // else its outcome is told
};

const QList<Round> x11Rounds(3, {Closer::desktop, QStringLiteral("a click on the desktop"), true});
const QList<Round> waylandRounds = {
    {Closer::desktop, QStringLiteral("a click on the desktop"), true},
    {Closer::clock, QStringLiteral("a click on the top bar's clock"), false},
    {Closer::escape, QStringLiteral("Escape"), true},
    {Closer::icon, QStringLiteral("a second double click on the icon"), true},
    {Closer::topBar, QStringLiteral("a click on an empty stretch of the top bar"), false},
    {Closer::desktop, QStringLiteral("a click on the desktop"), true}};

// What the desktop clicks counted on Wayland did, and how often the popover ended open after a
// desktop click and a double click on the icon while the program was busy.
struct DesktopCount {
    bool firstClosed = false;
    int closed = 0;
    int openAfterBusy = 0;
};

// The program whose popover is checked: its process, its icon and the item's calls.
struct Target {
    uint32_t pid;
    QRect icon;
    ItemCalls calls;
    int activations = 0; // the double clicks on the icon so far
};

class GnomeCheck {
public:
    GnomeCheck(QString orvex, QString shellLog, int hold, bool wayland)
        : m_orvex(std::move(orvex))
        , m_shellLog(std::move(shellLog))
        , m_holdMs(hold * 1000) {
        if (wayland)
            m_shell = std::make_unique<ShellScreen>(m_dir.path());
    }

    bool ready();
    // Starts and quits the program `count` times: how many showed the icon and kept it.
    int starts(int count);
    // Turns the extension off and on `count` times under one program: how often the icon came back.
    int cycles(int count);
    // The popover on a double click, under the top bar, closed in each of the rounds. What the
    // rounds that are told, not checked, did goes to `told`; on Wayland, the desktop clicks
    // counted before the rounds go to `count`.
    QString popover(QStringList& told, DesktopCount& count);
    QStringList shellComplaints();
    int runs() const { return m_runs; }
    QStringList errorOutputs() const { return m_errors; }

private:
    std::unique_ptr<Child> startOrvex();
    QString stillShown(uint32_t pid);
    void finish(Child& orvex);
    // Shows or leaves the shell's overview and waits until it has.
    void setOverview(bool shown);
    void click(QPoint at);
    void doubleClick(QPoint at);
    void key(uint32_t keysym);
    // Clicks or presses what closes the popover, unless it is the icon.
    void close(Closer closer, const QRect& popover);
    // A double click on the icon; false when the item heard no Activate.
    bool activate(Target& target);
    std::optional<WindowInfo> waitForPopover(Target& target, bool shown, int timeoutMs);
    // Opens the popover with a double click on the icon and checks how it shows; nothing, with
    // what went wrong in `problems`, when it did not open.
    std::optional<WindowInfo> open(Target& target, QStringList& problems);
    // Opens and closes the popover with the icon `iconToggles` times, then counts the desktop
    // clicks that close it, each followed by Escape on the reopened popover.
    void countDesktopClicks(Target& target, DesktopCount& count, QStringList& problems);
    // `busyRounds` times: opens the popover, stops the program, clicks the desktop and then
    // double-clicks the icon, and lets the program go on; counts the rounds that end with the
    // popover open.
    void clickWhileBusy(Target& target, DesktopCount& count, QStringList& problems);

    QTemporaryDir m_dir;
    X11Screen m_screen;
    std::unique_ptr<ShellScreen> m_shell; // on Wayland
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
    if (m_shell) {
        if (!m_shell->start(m_screen.geometry().size())) {
            say(QStringLiteral("GNOME Shell's screen: ") + m_shell->error());
            return false;
        }
        m_screen.setPixelSource([this](const QRect& area) { return m_shell->grab(area); });
    }
    // The shell starts in the overview; the desktop is under it.
    setOverview(false);
    return true;
}

void GnomeCheck::setOverview(bool shown) {
    QDBusMessage set = overviewProperty(QStringLiteral("Set"));
    set << QVariant::fromValue(QDBusVariant(shown));
    QDBusConnection::sessionBus().call(set, QDBus::Block, 10000);
    if (shown) {
        // Its animation takes a moment after the property turned: a person waits for it too.
        if (QTest::qWaitFor(overviewActive, actMs))
            QTest::qWait(1000);
        return;
    }
    // The overview shows no panel strut of its own; its animation is over when the top bar is
    // all that is left outside the work area and the pointer reaches the desktop.
    (void)QTest::qWaitFor([this] { return m_screen.workArea().top() > 0; }, actMs);
}

void GnomeCheck::click(QPoint at) {
    m_shell ? m_shell->click(at) : m_screen.click(at);
}

void GnomeCheck::doubleClick(QPoint at) {
    m_shell ? m_shell->doubleClick(at) : m_screen.doubleClick(at);
}

void GnomeCheck::key(uint32_t keysym) {
    m_shell ? m_shell->key(keysym) : m_screen.key(keysym);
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

bool GnomeCheck::activate(Target& target) {
    doubleClick(target.icon.center());
    ++target.activations;
    return QTest::qWaitFor(
        [&] { return target.calls.count(QStringLiteral("Activate")) >= target.activations; },
        actMs);
}

std::optional<WindowInfo> GnomeCheck::waitForPopover(Target& target, bool shown, int timeoutMs) {
    const std::optional<WindowInfo> found =
        TrayChecks::waitForPopover(m_screen, target.pid, shown, timeoutMs);
    if (found)
        m_windows.insert(found->id);
    return found;
}

std::optional<WindowInfo> GnomeCheck::open(Target& target, QStringList& problems) {
    if (!activate(target)) {
        problems << QStringLiteral("a double click on the icon called no Activate");
        return std::nullopt;
    }
    const std::optional<WindowInfo> shown = waitForPopover(target, true, actMs);
    if (!shown) {
        problems << QStringLiteral("a double click on the icon did not open the popover");
        return std::nullopt;
    }
    // On X11 the menu that the double click's first half opened may stay (it holds the pointer
    // then) and go with a key, as a person closes it; or go with the popover taking the focus.
    // On Wayland the double click's second half closes it.
    if (!m_shell && m_screen.pointerGrabbed())
        key(X11Screen::escape);
    const QString placed =
        placementProblem(shown->geometry, target.icon, m_screen.geometry(), Edge::top);
    if (!placed.isEmpty())
        problems << placed;
    const QStringList state = m_screen.netWmState(shown->id);
    if (!state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")) ||
        !state.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER")))
        problems << QStringLiteral("state: ") + state.join(QLatin1Char(' '));
    // A person looks before the next step: the popover has the focus by then, on the X server
    // and as the window manager sees it (on Wayland the keyboard follows only the latter).
    if (!QTest::qWaitFor(
            [&] { return m_screen.hasFocus(shown->id) && m_screen.activeWindow() == shown->id; },
            actMs))
        problems << QStringLiteral("the popover did not take the focus");
    return shown;
}

void GnomeCheck::countDesktopClicks(Target& target, DesktopCount& count, QStringList& problems) {
    // A session starts in the overview, and a person may reach for the icon from there: its top
    // bar stays in sight.
    setOverview(true);
    for (int i = 0; i < iconToggles; ++i) {
        if (!open(target, problems))
            return;
        if (!activate(target) || waitForPopover(target, false, actMs)) {
            problems << QStringLiteral("a second double click on the icon left the popover open");
            return;
        }
    }
    for (int i = 1; i <= desktopClicks; ++i) {
        std::optional<WindowInfo> shown = open(target, problems);
        if (!shown)
            return;
        close(Closer::desktop, shown->geometry);
        const bool closed = !waitForPopover(target, false, actMs);
        if (i == 1)
            count.firstClosed = closed;
        if (closed) {
            ++count.closed;
        } else {
            // Whether the popover still has the keyboard, then closed as a person would.
            close(Closer::escape, shown->geometry);
            const bool escaped = !waitForPopover(target, false, settleMs);
            say(QStringLiteral("  desktop click %1 left the popover open; Escape then %2")
                    .arg(i)
                    .arg(escaped ? QStringLiteral("closed it") : QStringLiteral("did not")));
            if (!escaped && (!activate(target) || waitForPopover(target, false, actMs))) {
                problems << QStringLiteral("the popover stayed open after a desktop click");
                return;
            }
        }
        // The keyboard still reaches the popover when it opens next.
        shown = open(target, problems);
        if (!shown)
            return;
        close(Closer::escape, shown->geometry);
        if (!waitForPopover(target, false, actMs))
            continue;
        problems << QStringLiteral("Escape left the popover open after desktop click %1").arg(i);
        if (!activate(target) || waitForPopover(target, false, actMs))
            return;
    }
}

void GnomeCheck::clickWhileBusy(Target& target, DesktopCount& count, QStringList& problems) {
    for (int i = 1; i <= busyRounds; ++i) {
        const std::optional<WindowInfo> shown = open(target, problems);
        if (!shown)
            return;
        {
            Stopped busy(target.pid);
            if (!busy.isStopped()) {
                problems << QStringLiteral("the program could not be stopped");
                return;
            }
            QElapsedTimer clock;
            clock.start();
            close(Closer::desktop, shown->geometry);
            QTest::qWait(std::max(0, busyGapMs - int(clock.elapsed())));
            doubleClick(target.icon.center());
            ++target.activations;
            QTest::qWait(std::max(0, busyMs - int(clock.elapsed())));
        }
        if (!QTest::qWaitFor(
                [&] {
                    return target.calls.count(QStringLiteral("Activate")) >= target.activations;
                },
                actMs)) {
            problems << QStringLiteral("a double click on the busy program's icon called no "
                                       "Activate");
            return;
        }
        // Open, and still so once a late change would be in (the wait ends early when it closes).
        bool isOpen = waitForPopover(target, true, actMs).has_value();
        if (isOpen)
            isOpen = !QTest::qWaitFor(
                [&] { return !TrayChecks::popover(m_screen, target.pid).has_value(); }, settleMs);
        if (isOpen) {
            ++count.openAfterBusy;
            close(Closer::escape, shown->geometry);
            if (!waitForPopover(target, false, actMs))
                continue;
            problems << QStringLiteral("Escape left the popover open after busy round %1").arg(i);
            return;
        }
        say(QStringLiteral("  busy round %1: the popover ended closed").arg(i));
    }
}

QString GnomeCheck::popover(QStringList& told, DesktopCount& count) {
    auto orvex = startOrvex();
    if (!orvex)
        return QStringLiteral("the program did not start");
    Target target;
    target.pid = uint32_t(orvex->pid());
    const std::optional<QRect> icon = waitForIcon(m_screen, target.pid, startMs);
    if (!icon)
        return QStringLiteral("the icon never showed");
    target.icon = *icon;
    target.calls.start();
    QStringList problems;
    if (m_shell)
        countDesktopClicks(target, count, problems);
    for (const Round& now : m_shell ? waylandRounds : x11Rounds) {
        const std::optional<WindowInfo> shown = open(target, problems);
        if (!shown)
            return problems.join(QLatin1Char('\n'));
        if (now.closer == Closer::icon)
            (void)activate(target);
        else
            close(now.closer, shown->geometry);
        const bool closed = !waitForPopover(target, false, now.checked ? actMs : settleMs);
        if (now.checked && !closed)
            return now.name + QStringLiteral(" left the popover open");
        if (now.checked)
            continue;
        told << now.name + (closed ? QStringLiteral(": closed the popover")
                                   : QStringLiteral(": left the popover open"));
        // Whatever it opened goes with a key, the popover with a click on the desktop.
        key(X11Screen::escape);
        if (waitForPopover(target, false, settleMs))
            click(awayFrom(shown->geometry, m_screen.workArea()));
        if (waitForPopover(target, false, actMs))
            return QStringLiteral("the popover did not close after ") + now.name;
    }
    if (m_shell)
        clickWhileBusy(target, count, problems);
    finish(*orvex);
    problems.removeDuplicates();
    return problems.join(QLatin1Char('\n'));
}

void GnomeCheck::close(Closer closer, const QRect& popover) {
    const QRect work = m_screen.workArea();
    const int bar = work.top() / 2; // the middle of the top bar
    switch (closer) {
    case Closer::desktop: // on the side away from the popover
        click(awayFrom(popover, work));
        break;
    case Closer::escape:
        // On Wayland a key that comes right as the window gets the focus may reach no window
        // (5 of 20 runs at load averages of 8 to 37; one a second later reached it every time):
        // a person is slower than that.
        QTest::qWait(1000);
        key(X11Screen::escape);
        break;
    case Closer::icon: // by activate()
        break;
    case Closer::clock:
        click(QPoint(m_screen.geometry().center().x(), bar));
        break;
    case Closer::topBar: // between the Activities button and the clock
        click(QPoint(m_screen.geometry().width() / 4, bar));
        break;
    }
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
    options.addOption({QStringLiteral("wayland"),
                       QStringLiteral("The shell is a Wayland compositor; the program runs on its "
                                      "Xwayland.")});
    options.process(app);
    const int starts = options.value(QStringLiteral("starts")).toInt();
    const int cycles = options.value(QStringLiteral("cycles")).toInt();

    GnomeCheck check(
        options.value(QStringLiteral("orvex")), options.value(QStringLiteral("shell-log")),
        options.value(QStringLiteral("hold")).toInt(), options.isSet(QStringLiteral("wayland")));
    if (!check.ready()) {
        say(QStringLiteral("GNOME Shell's tray did not come up"));
        return 1;
    }
    const int goodStarts = check.starts(starts);
    say(QStringLiteral("starts: %1/%2 with the icon").arg(goodStarts).arg(starts));
    const int goodCycles = check.cycles(cycles);
    say(QStringLiteral("off/on: %1/%2 with the icon back").arg(goodCycles).arg(cycles));
    QStringList told;
    DesktopCount count;
    const QString popover = check.popover(told, count);
    const bool wayland = options.isSet(QStringLiteral("wayland"));
    if (wayland) {
        say(QStringLiteral("first desktop click closed it: %1")
                .arg(count.firstClosed ? QStringLiteral("yes") : QStringLiteral("no")));
        say(QStringLiteral("desktop clicks that closed it: %1 of %2")
                .arg(count.closed)
                .arg(desktopClicks));
        say(QStringLiteral("busy program, a desktop click then a double click on the icon 0.7 s "
                           "later: ended open %1 of %2")
                .arg(count.openAfterBusy)
                .arg(busyRounds));
    }
    say(QStringLiteral("popover: %1").arg(popover.isEmpty() ? QStringLiteral("ok") : popover));
    for (const QString& line : told)
        say(QStringLiteral("  not checked (no signal reaches the program): ") + line);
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
    const bool good =
        goodStarts == starts && goodCycles == cycles && popover.isEmpty() &&
        (!wayland || (count.closed == desktopClicks && count.openAfterBusy == busyRounds)) &&
        complaints.isEmpty() && errors.isEmpty();
    return good ? 0 : 1;
}
