/*
 * Writes and removes the desktop entry that has the session start the program at login. install()
 * and uninstall() both find the file through entryPath(), so one undoes the other only when given
 * the same directory. The file itself is the only state, and a step that fails throws Failure.
 */
#include "platform/LoginItem.h"

#include "platform/DesktopId.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace LoginItem {

QString standardDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

QString entryPath(const QString& directory) {
    return directory + u'/' + desktopId() + QStringLiteral(".desktop");
}

QString execLine(const QString& executable) {
    // Inside double quotes the entry format reserves ", `, $ and \ (each escaped with "\"); the
    // value as a whole is a string whose own escape is "\\"; "%" starts a field code.
    QString quoted;
    for (QChar c : executable) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    // Runs after the loop so that it also doubles the backslashes added there: /a$b becomes /a\$b
    // and then /a\\$b, and one backslash in the path ends as four.
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    quoted.replace(QLatin1String("%"), QLatin1String("%%"));
    return quoted;
}

void install(const QString& directory, const QString& executable) {
    if (executable.contains(u'\n') || executable.contains(u'\r'))
        throw Failure(QStringLiteral("The program's path can't be written in an autostart entry."));
    if (!QDir().mkpath(directory))
        throw Failure(QStringLiteral("Couldn't create ") + directory);
    QSaveFile file(entryPath(directory));
    if (!file.open(QIODevice::WriteOnly))
        throw Failure(file.errorString());
    // Both values go in through one arg() call, so a "%2" inside the path is not taken for the
    // icon's place.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Orvex\n"
                                         "Comment=Cloudflare accounts in the tray\n"
                                         "Exec=%1\n"
                                         "Icon=%2\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execLine(executable), desktopId());
    file.write(entry.toUtf8());
    // commit() also fails when the write before it failed, so this check covers both; until it
    // succeeds, an older entry stays as it was.
    if (!file.commit())
        throw Failure(file.errorString());
}

void uninstall(const QString& directory) {
    QFile file(entryPath(directory));
    if (!file.exists())
        return;
    if (!file.remove())
        throw Failure(file.errorString());
}

} // namespace LoginItem
