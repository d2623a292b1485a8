/*
 * Asks the session bus who is in the tray and records what is called on the items there. The free
 * functions keep no state: itemsOf takes the watcher's list, strips each entry to a bus name with
 * serviceOf and compares pidOf with the process. ItemCalls gathers the text of dbus-monitor in one
 * growing buffer, which points and count scan afresh at each call, so start has to succeed before
 * the calls that are to be counted.
 */
#include "TrayBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QtTest>

namespace TrayBus {

bool hasName(const QString& name) {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(name).value();
}

QStringList items() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        QString::fromLatin1(watcher), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(watcher) << QStringLiteral("RegisteredStatusNotifierItems");
    // Blocks for up to 10 seconds. An error reply and a missing watcher both end as an empty list,
    // so a caller cannot tell them from a tray without items.
    const QDBusReply<QDBusVariant> reply =
        QDBusConnection::sessionBus().call(get, QDBus::Block, 10000);
    return reply.isValid() ? reply.value().variant().toStringList() : QStringList();
}

uint32_t pidOf(const QString& name) {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return 0;
    const QDBusReply<uint> reply = bus->servicePid(name);
    return reply.isValid() ? reply.value() : 0;
}

QString serviceOf(const QString& item) {
    // GNOME's extension writes an item registered by a unique name as "name@/path".
    QString name = item.section(QLatin1Char('/'), 0, 0);
    // ":1.42@/some/path" is cut at the first slash to ":1.42@" and here to ":1.42"; an entry
    // without a slash passes through whole.
    if (name.endsWith(QLatin1Char('@')))
        name.chop(1);
    return name;
}

QStringList itemsOf(uint32_t pid) {
    QStringList found;
    // One more bus call for each entry. An entry whose owner has just left gives 0, so it matches
    // no real process.
    for (const QString& item : items())
        if (pidOf(serviceOf(item)) == pid)
            found.append(item);
    return found;
}

bool roundTrip(const QString& service) {
    // An unknown property of a known interface: QtDBus looks it up on the object's own thread.
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Id");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 10000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace TrayBus

ItemCalls::~ItemCalls() {
    if (m_monitor.state() != QProcess::NotRunning) {
        m_monitor.kill();
        m_monitor.waitForFinished(10000);
    }
}

bool ItemCalls::start() {
    m_monitor.setProcessChannelMode(QProcess::SeparateChannels);
    m_monitor.start(QStringLiteral("dbus-monitor"),
                    {QStringLiteral("--session"), QStringLiteral("--monitor"),
                     QStringLiteral("type='method_call',interface='org.kde.StatusNotifierItem'")});
    if (!m_monitor.waitForStarted(10000))
        return false;
    // Its connection loses its unique name when it becomes a monitor, and it prints that.
    return QTest::qWaitFor(
        [this] {
            // Kept, not dropped after the wait: a call that arrives in the same chunk is still
            // found by later scans.
            m_seen += m_monitor.readAllStandardOutput();
            return m_seen.contains("member=NameLost");
        },
        30000);
}

QList<QPoint> ItemCalls::points(const QString& member) {
    m_seen += m_monitor.readAllStandardOutput();
    // With "member=" in front and the match at the line's end, Activate does not match
    // SecondaryActivate.
    const QByteArray needle = "interface=org.kde.StatusNotifierItem; member=" + member.toLatin1();
    const QList<QByteArray> lines = m_seen.split('\n');
    QList<QPoint> found;
    // dbus-monitor prints a call's arguments on the lines after it: "   int32 1060".
    for (qsizetype i = 0; i + 2 < lines.size(); ++i) {
        if (!lines[i].trimmed().endsWith(needle))
            continue;
        const QList<QByteArray> x = lines[i + 1].simplified().split(' ');
        const QList<QByteArray> y = lines[i + 2].simplified().split(' ');
        // A call without two int32 arguments adds no point, so this list can be shorter than what
        // count gives for the same method.
        if (x.size() == 2 && y.size() == 2 && x[0] == "int32" && y[0] == "int32")
            found.append(QPoint(x[1].toInt(), y[1].toInt()));
    }
    return found;
}

int ItemCalls::count(const QString& member) {
    m_seen += m_monitor.readAllStandardOutput();
    const QByteArray needle = "interface=org.kde.StatusNotifierItem; member=" + member.toLatin1();
    int found = 0;
    for (const QByteArray& line : m_seen.split('\n'))
        if (line.trimmed().endsWith(needle))
            ++found;
    return found;
}
