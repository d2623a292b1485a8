#pragma once

// Starts the shell the way the program does (AppDelegate::launchWhenTrayKnown) for a test that
// needs the tray form of the popover. The test gives the desktop a tray first, as the program
// meets one: a FakeWatcher on the bus or a FakeXTray on the X display; this waits until that
// tray holds the icon and the popover has become the tray's.

#include "app/AppDelegate.h"
#include "app/popover/Popover.h"
#include "app/tray/TrayIcon.h"

#include <QTest>

#include <chrono>
#include <functional>

namespace TrayLaunch {

// The longest wait for a tray the program takes: no window shows first, however slowly a busy
// machine lets the tray take the icon.
inline constexpr std::chrono::milliseconds longWait{60000};

// A tray holds the icon and the popover is the tray's.
inline bool inTray(const AppDelegate& shell) {
    return shell.tray() && shell.tray()->isHeld() && shell.popover()->kind() == Popover::Kind::tray;
}

// Launches the shell and waits until it is in the tray, with nothing shown: false when it did
// not get there. `turn` runs at each look (a fake X tray reads its events only when asked).
[[nodiscard]] inline bool launchIntoTray(AppDelegate& shell,
                                         const std::function<void()>& turn = {}) {
    shell.launchWhenTrayKnown(longWait);
    const bool held = QTest::qWaitFor(
        [&] {
            if (turn)
                turn();
            return inTray(shell);
        },
        20000);
    return held && !shell.popover()->isVisible();
}

} // namespace TrayLaunch
