#pragma once

// Starting Orvex at login, as an XDG autostart entry: a desktop entry file in the autostart
// folder that the desktop session reads when the user logs in.

#include <QString>

namespace LoginItem {

// $XDG_CONFIG_HOME/autostart (~/.config/autostart when the variable is unset).
QString standardDirectory();

// The entry's file in that folder, named as the installed desktop entry is (DesktopId.h).
QString entryPath(const QString& directory);

// Writes the entry that starts `executable`, with the program's icon from the icon theme
// (atomically, replacing an older one). Throws Failure with a readable reason when the folder or
// the file cannot be written, or when the path cannot be written in an entry (it holds a line
// break).
void install(const QString& directory, const QString& executable);

// Removes the entry; nothing happens when there is none. Throws Failure when it cannot be removed.
void uninstall(const QString& directory);

// The Exec value that runs the program at that path with no arguments: the path quoted, with
// the characters the entry format reserves escaped.
QString execLine(const QString& executable);

} // namespace LoginItem
