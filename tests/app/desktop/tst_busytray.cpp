// The built program beside real trays when one side is busy for a moment, as on a loaded machine:
// a panel whose watcher answers the program's offer late, a watcher that drops the item and
// leaves the next offer unanswered, the program itself stopped while the user clicks (a few
// times, or once far from where the pointer goes next), and a panel stopped while the user clicks
// its icon. Busy means stopped (SIGSTOP) and let go on (SIGCONT).
// trayer, lxqt-panel and openbox run on a display of the test's own; clicks are real pointer
// events (XTEST). What counts is what a person would see: every window the program shows, however
// briefly, its cloud in the trays, the item in the watcher's list, and the popover.

#include "Child.h"
#include "PanelDesktop.h"
#include "TrayBus.h"
#include "TrayChecks.h"
#include "X11Events.h"
#include "X11Screen.h"
#include "support/FakeWatcher.h"

#include <QScopeGuard>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>

using namespace TrayChecks;

namespace {

// What the click that closes the popover lands on: the bare desktop, or a window that takes the
// focus.
enum class Away { desktop, window };

// How long the panel is busy as the program starts: longer than the program waits for a tray.
constexpr int panelBusyMs = 4500;
// How long the program's windows are watched after a watcher dropped its item: longer than the
// program waits for a tray, with room to spare.
constexpr int dropWatchMs = 6000;
// How long the program is busy while the user clicks.
constexpr int programBusyMs = 900;

// Who is busy while the user clicks.
enum class Busy { program, panel };

QString watcher() {
    return QString::fromLatin1(TrayBus::watcher);
}

// What the popover did since its window was watched: "opened" and "closed", in order.
QStringList popoverChanges(X11Events& events) {
    QStringList seen;
    for (const WindowEvent& event : events.events())
        if (event.kind == WindowEvent::Kind::mapped)
            seen << QStringLiteral("opened");
        else if (event.kind == WindowEvent::Kind::unmapped)
            seen << QStringLiteral("closed");
    return seen;
}

// What the program showed over time, looked at again and again while a test waits: every window
// it showed on its own (each one the window manager took in, however briefly), when the last one
// went, and when its cloud reached the X tray. The times count from the moment the watch began or
// last restarted (what came before that counts as before it).
class Sightings {
public:
    explicit Sightings(PanelDesktop& desktop)
        : m_desktop(desktop) {
        m_events.watchChildren(m_events.root());
    }

    bool isConnected() const { return m_events.isConnected(); }
    void restart() { m_origin = X11Events::now(); }
    qint64 elapsed() const { return X11Events::now() - m_origin; }

    void look(uint32_t pid) {
        bool visible = false;
        for (const WindowInfo& window : m_desktop.screen().windowsOf(pid, orvexClass)) {
            m_desktop.noteWindow(window.id);
            m_clients.insert(m_events.clientOf(window.id));
            visible = visible || (window.viewable && window.geometry.size() == popoverSize);
        }
        const QList<WindowEvent> shown = shownOnTheirOwn(m_events, m_clients);
        if (!shown.isEmpty() && !m_shownAt)
            m_shownAt = shown.first().heardMs;
        if (visible)
            m_goneAt.reset();
        else if (m_shownAt && !m_goneAt)
            m_goneAt = X11Events::now();
        if (!m_cloudAt && TrayChecks::cloudInXTray(m_desktop.screen(), pid))
            m_cloudAt = X11Events::now();
    }

    bool windowShown() const { return m_shownAt.has_value(); }
    bool cloudInXTray() const { return m_cloudAt.has_value(); }

    // What was seen when, for a failure's message.
    QString told() const {
        const auto at = [this](qint64 ms) {
            return QString::number(double(ms - m_origin) / 1000, 'f', 2) + QStringLiteral(" s");
        };
        QString seen = m_shownAt ? QStringLiteral("a window of the program showed at %1 and %2")
                                       .arg(at(*m_shownAt),
                                            m_goneAt ? QStringLiteral("went at ") + at(*m_goneAt)
                                                     : QStringLiteral("was still there"))
                                 : QStringLiteral("no window of the program showed");
        seen += m_cloudAt ? QStringLiteral("; the cloud reached the X tray at ") + at(*m_cloudAt)
                          : QStringLiteral("; no cloud in the X tray");
        return seen + QStringLiteral(" (looked until %1)").arg(at(X11Events::now()));
    }

private:
    PanelDesktop& m_desktop;
    X11Events m_events;
    QSet<uint32_t> m_clients;
    qint64 m_origin = X11Events::now();
    // On X11Events::now()'s clock.
    std::optional<qint64> m_shownAt, m_goneAt, m_cloudAt;
};

} // namespace

Q_DECLARE_METATYPE(IconHost)
Q_DECLARE_METATYPE(Away)
Q_DECLARE_METATYPE(Busy)

class TestBusyTray : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void lateWatcher();
    void droppedItem();
    void clickWhileProgramBusy_data();
    void clickWhileProgramBusy();
    void reopenWhilePanelBusy_data();
    void reopenWhilePanelBusy();
    void toggleWhileBusy_data();
    void toggleWhileBusy();
    void longWayWhileBusy_data();
    void longWayWhileBusy();

private:
    // Stops the process, clicks each point in turn, `gapMs` from one press to the next, and lets
    // the process go on `busyMs` after the first press at the soonest. False when the process
    // could not be stopped.
    bool clickWhileStopped(qint64 pid, const QList<QPoint>& points, int gapMs, int busyMs);

    // What is wrong unless the popover is open, and still so once a late change would be in.
    QString endsOpenProblem(OpenPopover& open);

    PanelDesktop m_desktop{QStringLiteral(ORVEX_BINARY)};
    X11Screen& m_screen = m_desktop.screen();
};

void TestBusyTray::initTestCase() {
    const QString problem = m_desktop.start();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestBusyTray::cleanupTestCase() {
    const QString problems = m_desktop.stop();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

bool TestBusyTray::clickWhileStopped(qint64 pid, const QList<QPoint>& points, int gapMs,
                                     int busyMs) {
    Stopped busy(pid);
    if (!busy.isStopped())
        return false;
    QElapsedTimer clock;
    clock.start();
    for (qsizetype i = 0; i < points.size(); ++i) {
        QTest::qWait(std::max(0, int(i) * gapMs - int(clock.elapsed())));
        m_screen.click(points[i]);
    }
    QTest::qWait(std::max(0, busyMs - int(clock.elapsed())));
    return true;
}

QString TestBusyTray::endsOpenProblem(OpenPopover& open) {
    // The wait ends early when it closes.
    if (m_desktop.waitForPopover(open.pid, true))
        (void)QTest::qWaitFor([&] { return !popover(m_screen, open.pid); }, settleMs);
    if (popover(m_screen, open.pid))
        return {};
    return QStringLiteral("the popover %1, and is closed at the end")
        .arg(popoverChanges(open.events).join(QStringLiteral(", ")));
}

void TestBusyTray::lateWatcher() {
    // trayer runs all along. The D-Bus tray's watcher is on the bus, but its panel is busy as the
    // program starts, so that the program's offer is answered late: the cloud is to stand in in
    // trayer meanwhile, and no window is to show.
    const std::unique_ptr<Child> trayer = m_desktop.startTrayer();
    QVERIFY2(trayer, "no trayer");
    const std::unique_ptr<Child> panel = m_desktop.startPanel(Edge::bottom);
    QVERIFY(panel);
    VERIFY_SOON(TrayBus::hasName(watcher()), startMs, "the panel's watcher never came");
    Sightings seen(m_desktop);
    QVERIFY(seen.isConnected());
    Stopped busy(panel->pid());
    QVERIFY(busy.isStopped());
    const std::unique_ptr<Child> orvex = m_desktop.startOrvex();
    QVERIFY(orvex);
    const auto pid = uint32_t(orvex->pid());

    // Busy for a while, and until the cloud is in trayer, however slowly the program starts.
    const bool stoodIn = QTest::qWaitFor(
        [&] {
            seen.look(pid);
            return seen.elapsed() >= panelBusyMs && seen.cloudInXTray();
        },
        startMs);
    busy.resume();
    QVERIFY2(stoodIn, qPrintable(QStringLiteral("no cloud in trayer while the panel was busy: ") +
                                 seen.told()));

    // The panel answers: its item is the icon, and trayer's cloud goes.
    const bool taken = QTest::qWaitFor(
        [&] {
            seen.look(pid);
            return !TrayBus::itemsOf(pid).isEmpty() &&
                   m_screen.viewableWindowsOf(pid, orvexClass).isEmpty();
        },
        actMs);
    QVERIFY2(taken, qPrintable(QStringLiteral("the panel's item did not take over from trayer: ") +
                               seen.told()));
    QCOMPARE(oneItemProblem(m_screen, pid), QString());
    seen.look(pid);
    QVERIFY2(!seen.windowShown(),
             qPrintable(QStringLiteral("a window beside the trays: ") + seen.told()));
    QCOMPARE(m_desktop.finish(*orvex, *panel), QString());
    QVERIFY(trayer->terminate());
    QCOMPARE(m_desktop.errorsAbout(*trayer, QStringLiteral("trayer")), QString());
}

void TestBusyTray::droppedItem() {
    // trayer runs; a watcher takes the item, then drops it while both run and leaves the next
    // offer unanswered: the cloud is to go to trayer meanwhile, and no window is to show.
    const std::unique_ptr<Child> trayer = m_desktop.startTrayer();
    QVERIFY2(trayer, "no trayer");
    FakeWatcher watcher;
    QVERIFY(watcher.isRunning());
    Sightings seen(m_desktop);
    QVERIFY(seen.isConnected());
    const std::unique_ptr<Child> orvex = m_desktop.startOrvex();
    QVERIFY(orvex);
    const auto pid = uint32_t(orvex->pid());
    VERIFY_SOON(!watcher.items().isEmpty(), startMs, "the program offered no item");
    const QString item = watcher.items().first();
    // The program has heard that the watcher took it.
    QVERIFY(TrayBus::roundTrip(TrayBus::serviceOf(item)));
    seen.look(pid);
    QVERIFY2(!seen.cloudInXTray(), "a cloud in trayer beside the item");

    watcher.setAnswer(FakeWatcher::Answer::hold);
    seen.restart();
    watcher.dropItem(item);
    (void)QTest::qWaitFor(
        [&] {
            seen.look(pid);
            return seen.elapsed() >= dropWatchMs && seen.cloudInXTray();
        },
        actMs);
    QVERIFY2(!seen.windowShown(),
             qPrintable(QStringLiteral("a window beside trayer after the drop: ") + seen.told()));
    QVERIFY2(seen.cloudInXTray(),
             qPrintable(QStringLiteral("no cloud in trayer after the drop: ") + seen.told()));
    QVERIFY2(watcher.heldAnswers() > 0, "the program did not offer the item again");

    // Taken at last: the item alone again, and still so a moment later.
    watcher.answerHeld();
    const auto itemAlone = [&] {
        seen.look(pid);
        return watcher.items() == QStringList{item} &&
               m_screen.viewableWindowsOf(pid, orvexClass).isEmpty() &&
               cloudsOnPanels(m_screen).isEmpty();
    };
    QVERIFY2(QTest::qWaitFor(itemAlone, actMs),
             qPrintable(QStringLiteral("trayer kept the cloud beside the item: ") + seen.told()));
    (void)QTest::qWaitFor([&] { return !itemAlone(); }, settleMs);
    QVERIFY2(itemAlone(),
             qPrintable(QStringLiteral("the item is not alone: %1 listed, %2")
                            .arg(watcher.items().join(QStringLiteral(", ")), seen.told())));
    QVERIFY2(!seen.windowShown(),
             qPrintable(QStringLiteral("a window beside the trays: ") + seen.told()));
    QCOMPARE(m_desktop.finish(*orvex), QString());
    QVERIFY(trayer->terminate());
    QCOMPARE(m_desktop.errorsAbout(*trayer, QStringLiteral("trayer")), QString());
}

void TestBusyTray::clickWhileProgramBusy_data() {
    QTest::addColumn<IconHost>("host");
    QTest::addColumn<Away>("away");
    QTest::addColumn<int>("gapMs"); // from the first press to the press on the icon
    QTest::newRow("trayer: the desktop, the icon 0.6 s later")
        << IconHost::trayer << Away::desktop << 600;
    QTest::newRow("panel: the desktop, the icon 0.6 s later")
        << IconHost::panel << Away::desktop << 600;
    QTest::newRow("panel: another window, the icon 0.2 s later")
        << IconHost::panel << Away::window << 200;
}

void TestBusyTray::clickWhileProgramBusy() {
    // The popover is open; while the program is busy the user closes it with a click elsewhere,
    // then clicks the icon to open it again. Once the program goes on, both clicks count.
    QFETCH(IconHost, host);
    QFETCH(Away, away);
    QFETCH(int, gapMs);
    // The other window first (it takes the focus as it shows), at the top left, away from the
    // icon and the popover.
    WindowId other = 0;
    QRect otherArea;
    const auto closeOther = qScopeGuard([&] {
        if (other)
            m_screen.closeWindow(other);
    });
    if (away == Away::window) {
        const QRect work = m_screen.workArea();
        other = m_screen.openWindow(QRect(work.left() + 40, work.top() + 60, 320, 240),
                                    QStringLiteral("Another window"));
        QVERIFY(other);
        const auto otherShown = [&] {
            for (const WindowInfo& window : m_screen.windows())
                if (window.id == other && window.viewable)
                    otherArea = window.geometry;
            return !otherArea.isEmpty();
        };
        VERIFY_SOON(otherShown(), actMs, "the other window did not show");
    }
    OpenPopover open;
    QCOMPARE(m_desktop.openPopover(open, host), QString());
    VERIFY_SOON(m_screen.hasFocus(open.popover.id), actMs, "the popover does not have the focus");
    QVERIFY2(!otherArea.intersects(open.popover.geometry), "the other window is under the popover");

    const QPoint elsewhere = away == Away::desktop
                                 ? awayFrom(open.popover.geometry, m_screen.workArea())
                                 : otherArea.center();
    if (other)
        open.events.watchFocus(other);
    const int activations = open.calls.count(QStringLiteral("Activate"));
    QVERIFY(clickWhileStopped(open.orvex->pid(), {elsewhere, open.icon.center()}, gapMs,
                              programBusyMs));

    using Kind = WindowEvent::Kind;
    VERIFY_SOON(!open.events.events(Kind::unmapped).isEmpty(), actMs,
                "the click elsewhere did not close the popover");
    VERIFY_SOON(!other || !open.events.events(Kind::focused).isEmpty(), actMs,
                "the click on the other window did not give it the focus");
    if (host == IconHost::panel) {
        VERIFY_SOON(open.calls.count(QStringLiteral("Activate")) > activations, actMs,
                    "no Activate");
        QVERIFY(TrayBus::roundTrip(TrayBus::serviceOf(TrayBus::itemsOf(open.pid).value(0))));
    }
    QVERIFY2(m_desktop.waitForPopover(open.pid, true),
             "the click on the icon did not open the popover again");
    // It stays open: it would close within these moments (the wait ends early if it does).
    (void)QTest::qWaitFor([&] { return open.events.events(Kind::unmapped).size() > 1; }, settleMs);
    QVERIFY2(open.events.events(Kind::unmapped).size() == 1 && popover(m_screen, open.pid),
             "the popover closed again");

    QCOMPARE(m_desktop.finish(open, host), QString());
}

void TestBusyTray::reopenWhilePanelBusy_data() {
    QTest::addColumn<int>("gapMs"); // from the first press to the second
    QTest::newRow("0.6 s") << 600;
    QTest::newRow("1 s") << 1000;
}

void TestBusyTray::reopenWhilePanelBusy() {
    // The popover is open; while the panel is busy the user clicks its icon to close the popover,
    // then again to open it. The panel reports both clicks once it goes on: the popover is to end
    // open, closed by the first click and opened once by the second.
    QFETCH(int, gapMs);
    OpenPopover open;
    QCOMPARE(m_desktop.openPopover(open), QString());
    const int activations = open.calls.count(QStringLiteral("Activate"));
    // The program hears the presses while the panel's reports of them wait.
    QVERIFY(clickWhileStopped(open.tray->pid(), {open.icon.center(), open.icon.center()}, gapMs,
                              gapMs + 300));
    VERIFY_SOON(open.calls.count(QStringLiteral("Activate")) >= activations + 2, actMs,
                "the panel did not report both clicks");
    QVERIFY(TrayBus::roundTrip(TrayBus::serviceOf(TrayBus::itemsOf(open.pid).value(0))));

    // What the popover did from the first click on, once a late change would be in.
    (void)QTest::qWaitFor([&] { return popoverChanges(open.events).size() > 2; }, settleMs);
    const QStringList seen = popoverChanges(open.events);
    const bool isOpen = popover(m_screen, open.pid).has_value();
    QVERIFY2(seen == (QStringList{QStringLiteral("closed"), QStringLiteral("opened")}) && isOpen,
             qPrintable(QStringLiteral("the popover %1, and is %2 at the end")
                            .arg(seen.join(QStringLiteral(", ")),
                                 isOpen ? QStringLiteral("open") : QStringLiteral("closed"))));
    QCOMPARE(m_desktop.finish(open, IconHost::panel), QString());
}

void TestBusyTray::toggleWhileBusy_data() {
    QTest::addColumn<IconHost>("host");
    QTest::addColumn<Busy>("busy");
    QTest::newRow("trayer, the program busy") << IconHost::trayer << Busy::program;
    QTest::newRow("panel, the program busy") << IconHost::panel << Busy::program;
    QTest::newRow("panel, the panel busy") << IconHost::panel << Busy::panel;
}

void TestBusyTray::toggleWhileBusy() {
    // The popover is open; while the program (or the panel) is busy the user clicks the desktop,
    // the icon, the desktop and the icon, 0.7 s apart: closes the popover, opens it, closes it and
    // opens it. Once it goes on, every click counts: the popover is to end open.
    QFETCH(IconHost, host);
    QFETCH(Busy, busy);
    OpenPopover open;
    QCOMPARE(m_desktop.openPopover(open, host), QString());
    VERIFY_SOON(m_screen.hasFocus(open.popover.id), actMs, "the popover does not have the focus");
    const QPoint desktop = awayFrom(open.popover.geometry, m_screen.workArea());
    const QPoint icon = open.icon.center();
    const int activations = open.calls.count(QStringLiteral("Activate"));
    constexpr int gapMs = 700;
    const qint64 pid = busy == Busy::program ? open.orvex->pid() : open.tray->pid();
    QVERIFY(clickWhileStopped(pid, {desktop, icon, desktop, icon}, gapMs, 3 * gapMs + 300));
    if (host == IconHost::panel) {
        VERIFY_SOON(open.calls.count(QStringLiteral("Activate")) >= activations + 2, actMs,
                    "the panel did not report both clicks on the icon");
        QVERIFY(TrayBus::roundTrip(TrayBus::serviceOf(TrayBus::itemsOf(open.pid).value(0))));
    }
    QCOMPARE(endsOpenProblem(open), QString());
    QCOMPARE(m_desktop.finish(open, host), QString());
}

void TestBusyTray::longWayWhileBusy_data() {
    QTest::addColumn<IconHost>("host");
    QTest::addColumn<int>("motions"); // from the desktop to the icon
    // The X server keeps the latest 256 motions (Xvfb): more than that, and it no longer knows
    // where the pointer was at the desktop click once the program looks.
    QTest::newRow("panel: 300 motions") << IconHost::panel << 300;
    QTest::newRow("trayer: 300 motions") << IconHost::trayer << 300;
    QTest::newRow("panel: 100 motions") << IconHost::panel << 100;
}

void TestBusyTray::longWayWhileBusy() {
    // The popover is open; while the program is busy the user clicks the desktop just past the
    // popover's far edge, moves the pointer straight back over the popover to the icon a little
    // at a time and clicks it. Once the program goes on, the desktop click has closed the popover
    // and the click on the icon opened it again.
    QFETCH(IconHost, host);
    QFETCH(int, motions);
    OpenPopover open;
    QCOMPARE(m_desktop.openPopover(open, host), QString());
    VERIFY_SOON(m_screen.hasFocus(open.popover.id), actMs, "the popover does not have the focus");
    const QPoint icon = open.icon.center();
    const QRect& shown = open.popover.geometry;
    const QPoint desktop(icon.x(),
                         icon.y() > shown.center().y() ? shown.top() - 40 : shown.bottom() + 40);
    QVERIFY2(m_screen.workArea().contains(desktop), "no desktop past the popover");
    const int activations = open.calls.count(QStringLiteral("Activate"));
    {
        Stopped busy(open.orvex->pid());
        QVERIFY(busy.isStopped());
        m_screen.click(desktop);
        // Straight over, a few pixels and a moment a step.
        for (int step = 1; step <= motions; ++step) {
            m_screen.move(desktop + (icon - desktop) * step / motions);
            QTest::qWait(2);
        }
        m_screen.click(icon);
        QTest::qWait(200);
    }
    if (host == IconHost::panel) {
        VERIFY_SOON(open.calls.count(QStringLiteral("Activate")) > activations, actMs,
                    "no Activate");
        QVERIFY(TrayBus::roundTrip(TrayBus::serviceOf(TrayBus::itemsOf(open.pid).value(0))));
    }
    QCOMPARE(endsOpenProblem(open), QString());
    QCOMPARE(m_desktop.finish(open, host), QString());
}

QTEST_GUILESS_MAIN(TestBusyTray)
#include "tst_busytray.moc"
