/*
 * Follows the watcher's name on the session bus and passes on the X tray's changes of manager.
 */
#include "app/tray/TrayPresence.h"

#include "app/X11.h"
#include "platform/StatusNotifierItem.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>

TrayPresence::TrayPresence(QObject* parent)
    : QObject(parent) {
    connect(&m_xTray, &XEmbedTray::managerChanged, this, &TrayPresence::xTrayChanged);
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_bus = bus.isConnected();
    if (!m_bus)
        return;
    const QString watcher = QString::fromLatin1(StatusNotifierItem::watcherService);
    m_watch = new QDBusServiceWatcher(watcher, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    // A name handed straight from one watcher to another is a new watcher too.
    connect(m_watch, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                // An empty owner means the name was given up and nobody took it.
                m_watcher = !owner.isEmpty();
                Q_EMIT watcherChanged();
            });
    // Asked after the watch is set up, so that a watcher starting in between is not missed. This
    // first state is not signalled: read it with hasWatcher().
    m_watcher = bus.interface()->isServiceRegistered(watcher);
}

bool TrayPresence::canAppear() const {
    return m_bus || X11::display().has_value();
}
