#pragma once

// The session bus as a tray sees it: the watcher's list of items, which process stands behind an
// item, and a record of the calls the tray makes on the items (a dbus-monitor beside the bus).

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace TrayBus {

constexpr const char* watcher = "org.kde.StatusNotifierWatcher";

bool hasName(const QString& name);
// The watcher's RegisteredStatusNotifierItems; empty when no watcher runs.
QStringList items();
// The process behind a bus name (the part of an item's entry before its path); 0 when the name
// has no owner.
uint32_t pidOf(const QString& name);
// The bus name of an entry in the watcher's list ("name", "name/path" or "name@/path").
QString serviceOf(const QString& item);
// The entries whose bus name belongs to the process.
QStringList itemsOf(uint32_t pid);
// A call that the process answers from its main thread: once it has, the process has handled
// every message the bus gave it before. False when it did not answer.
bool roundTrip(const QString& service);

} // namespace TrayBus

// The method calls made on org.kde.StatusNotifierItem objects while it runs.
class ItemCalls {
public:
    ItemCalls() = default;
    ~ItemCalls();
    ItemCalls(const ItemCalls&) = delete;
    ItemCalls& operator=(const ItemCalls&) = delete;

    // Starts the monitor and waits until it listens.
    bool start();
    // How many calls of the method (Activate, ContextMenu, …) were made so far.
    int count(const QString& member);
    // The points (x, y) passed to each call of such a method so far, in order.
    QList<QPoint> points(const QString& member);

private:
    QProcess m_monitor;
    QByteArray m_seen;
};
