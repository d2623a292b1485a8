#pragma once

// The desktop the checks beside real panels run the program on: openbox as window manager on the
// test's display, lxqt-panel (which hosts the status notifier watcher and shows the items, or
// with its own X tray plugin), trayer and the program itself, each started with its output kept
// in a folder of the desktop's own; at the end, what went wrong as the program ended and what
// the desktop logged about its windows.

#include "Child.h"
#include "TrayBus.h"
#include "TrayChecks.h"
#include "X11Events.h"
#include "X11Screen.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

// Bounds for a busy two-core machine: starting a sanitized program, a panel, a window manager.
constexpr int startMs = 60000;
constexpr int actMs = 20000;

// Waits for a condition with a bound; a failure costs the bound once (a failing QTRY_* waits
// twice as long again to report by how much it missed).
#define VERIFY_SOON(condition, ms, message)                                                        \
    QVERIFY2(QTest::qWaitFor([&] { return bool(condition); }, ms), message)

// Where the program's icon is: on lxqt-panel (its statusnotifier plugin, a D-Bus tray), or in
// trayer (an X tray).
enum class IconHost { panel, trayer };

// The program beside a tray with its popover open: the calls a D-Bus tray makes on the item, and
// the popover's window heard as it is mapped and unmapped.
struct OpenPopover {
    ItemCalls calls;
    std::unique_ptr<Child> tray, orvex;
    QRect icon;
    uint32_t pid = 0;
    WindowInfo popover;
    X11Events events;
};

class PanelDesktop {
public:
    // `program` is the program under test; it runs at the scale given (QT_SCALE_FACTOR), the
    // desktop's own programs at scale 1.
    explicit PanelDesktop(QString program, int scale = 1);
    PanelDesktop(const PanelDesktop&) = delete;
    PanelDesktop& operator=(const PanelDesktop&) = delete;

    // Starts openbox and waits until it runs: what went wrong, empty when nothing did.
    QString start();
    // Ends openbox: what went wrong, and what it logged about the program's windows.
    QString stop();

    X11Screen& screen() { return m_screen; }
    int scale() const { return m_scale; }
    // The popover's size on the screen, at the program's scale.
    QSize popoverSize() const { return TrayChecks::popoverSize * m_scale; }

    // How wide lxqt-panel is, in percent of the screen's width (70 unless set), centred; its
    // icons sit at its right end.
    void setPanelWidth(int percent) { m_panelWidth = percent; }
    // lxqt-panel with the statusnotifier plugin (which runs the watcher), or with the tray plugin.
    std::unique_ptr<Child> startPanel(TrayChecks::Edge edge,
                                      const QByteArray& plugin = "statusnotifier");
    // trayer along the top edge of the screen, at its left end, once it owns the X tray's
    // selection; nothing when it did not get that far.
    std::unique_ptr<Child> startTrayer();
    std::unique_ptr<Child> startOrvex();
    // A panel, then the program once the panel's watcher runs: the icon.
    std::optional<QRect> startBoth(TrayChecks::Edge edge, std::unique_ptr<Child>& panel,
                                   std::unique_ptr<Child>& orvex);

    // Notes every window of the program there is now, for reading the desktop's logs later.
    void noteWindows(uint32_t pid);
    void noteWindow(WindowId window) { m_orvexWindows.insert(window); }
    // Ends the program (SIGTERM when it still runs): what was wrong with how it ended.
    QString finish(Child& orvex);
    // Ends the program, then the panel: what was wrong with how the program ended, and what the
    // panel logged about its windows.
    QString finish(Child& orvex, Child& panel);
    // Ends what openPopover started, the program first, then its tray: what went wrong, with
    // what the tray logged about the program's windows.
    QString finish(OpenPopover& run, IconHost host);
    QString logProblems(const Child& desktop, const QString& name);
    // The same for an X tray, which names the windows it docks as it goes: its lines about them
    // that report an error.
    QString errorsAbout(const Child& tray, const QString& name);

    // Waits until the popover is shown (or gone), and notes its window.
    std::optional<WindowInfo> waitForPopover(uint32_t pid, bool shown);
    // Clicks the icon and waits for the popover: its window, nothing when it did not show.
    std::optional<WindowInfo> clickToOpen(const QRect& icon, uint32_t pid);
    // Starts the tray (lxqt-panel at the bottom, or trayer) and the program, and opens the
    // popover with a click on the icon: what went wrong, empty when nothing did.
    QString openPopover(OpenPopover& run, IconHost host = IconHost::panel);
    // Right-clicks the icon and waits for the panel's menu.
    bool openPanelMenu(const QRect& icon, const Child& panel);

private:
    QString m_program;
    int m_scale;
    int m_panelWidth = 70;
    QTemporaryDir m_dir;
    X11Screen m_screen;
    std::unique_ptr<Child> m_wm;
    QSet<WindowId> m_orvexWindows;
    int m_children = 0;
};
