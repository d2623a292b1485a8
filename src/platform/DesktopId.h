#pragma once

// The program's name on the desktop, in reverse-DNS form. The installed desktop entry is
// <id>.desktop and its icon <id>.svg in the hicolor theme; the autostart entry has the same file
// name, and the windows carry the id so the desktop matches them with the entry.

#include <QString>

inline QString desktopId() {
    return QStringLiteral("com.orvex.app");
}
