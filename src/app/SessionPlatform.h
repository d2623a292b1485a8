#pragma once

// The window system the program runs on. On Wayland a program cannot place its own windows, and
// the popover must open next to the tray icon: in a Wayland session that also runs X (XWayland),
// the program runs on X unless the user chose a platform (QT_QPA_PLATFORM, or -platform).

#include <QProcessEnvironment>
#include <QStringList>

namespace SessionPlatform {

// The arguments to add to the command line before the application is made: "-platform xcb", or
// none. `arguments` is the command line, the program first.
QStringList extraArguments(const QProcessEnvironment& environment, const QStringList& arguments);

} // namespace SessionPlatform
