/*
 * Puts a tray item on a bus connection, asks the watcher to list it and passes the desktop's
 * clicks and scrolling on as Qt signals. exportOn() has to succeed before registerWithWatcher()
 * can send anything; a non-empty m_service marks that state for the whole class. The outcome comes
 * back by two ways, the reply to the call and the watcher's own broadcasts, so one registration
 * can emit registered() twice and receivers must bear that.
 */
#include "platform/StatusNotifierItem.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <utility>

StatusNotifierItem::StatusNotifierItem(Description description, QObject* parent)
    : QObject(parent)
    , m_description(std::move(description))
    , m_bus(QString()) {
    registerTrayDBusTypes();
    // The adaptor has to be a child of the item before exportOn() runs, because ExportAdaptors
    // publishes the adaptors it finds there; as a child it is also deleted with the item.
    new StatusNotifierItemAdaptor(this);
}

StatusNotifierItem::~StatusNotifierItem() {
    if (m_service.isEmpty())
        return;
    followWatcherSignals(false);
    m_bus.unregisterObject(QString::fromLatin1(itemPath));
}

void StatusNotifierItem::followWatcherSignals(bool follow) {
    // From whichever process owns the watcher's name at the time.
    const QString service = QString::fromLatin1(watcherService);
    const QString path = QString::fromLatin1(watcherPath);
    for (const auto& [signal, slot] :
         {std::pair{"StatusNotifierItemRegistered", SLOT(watcherListedItem(QString))},
          std::pair{"StatusNotifierItemUnregistered", SLOT(watcherDroppedItem(QString))}}) {
        const QString name = QString::fromLatin1(signal);
        if (follow)
            m_bus.connect(service, path, service, name, this, slot);
        else
            m_bus.disconnect(service, path, service, name, this, slot);
    }
}

bool StatusNotifierItem::exportOn(QDBusConnection bus) {
    if (!bus.isConnected())
        return false;
    if (!bus.registerObject(QString::fromLatin1(itemPath), this, QDBusConnection::ExportAdaptors))
        return false;
    // Set only once the object is registered, so a failed export leaves m_service empty and the
    // destructor has nothing to undo.
    m_bus = bus;
    m_service = bus.baseService();
    followWatcherSignals(true);
    return true;
}

bool StatusNotifierItem::namesItem(const QString& watcherName, const QString& service) {
    // Every string starts with an empty one, so without this test an item that is not exported
    // would match any name.
    if (service.isEmpty() || !watcherName.startsWith(service))
        return false;
    if (watcherName.size() == service.size())
        return true;
    // The prefix must end where the bus name does: for ":1.42", the names ":1.42" and
    // ":1.42/StatusNotifierItem" match, but ":1.420" belongs to another connection.
    const QChar next = watcherName.at(service.size());
    return next == QLatin1Char('/') || next == QLatin1Char('@');
}

void StatusNotifierItem::watcherListedItem(const QString& name) {
    if (namesItem(name, m_service))
        Q_EMIT registered();
}

void StatusNotifierItem::watcherDroppedItem(const QString& name) {
    if (namesItem(name, m_service))
        Q_EMIT dropped();
}

void StatusNotifierItem::registerWithWatcher() {
    if (m_service.isEmpty()) {
        // Emitted before this function returns, unlike the outcome of a call that was sent.
        Q_EMIT registrationFailed(QStringLiteral("The item is not on the bus."));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(watcherService), QString::fromLatin1(watcherPath),
        QString::fromLatin1(watcherService), QStringLiteral("RegisterStatusNotifierItem"));
    call << m_service;
    // The answer to an earlier call may be about a watcher that has gone since.
    delete m_pending;
    m_pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call, answerTimeoutMs), this);
    connect(m_pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                // Cleared before the signals below: a slot that calls registerWithWatcher() at
                // once would otherwise delete this object while it is still emitting.
                m_pending = nullptr;
                const QDBusPendingReply<> reply = *done;
                if (reply.isError())
                    Q_EMIT registrationFailed(reply.error().message());
                else
                    Q_EMIT registered();
            });
}

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem* item)
    : QDBusAbstractAdaptor(item)
    , m_item(item) {}

SniToolTip StatusNotifierItemAdaptor::toolTip() const {
    return {QString(), {}, m_item->description().toolTip, QString()};
}

void StatusNotifierItemAdaptor::Activate(int x, int y) {
    Q_EMIT m_item->activated(QPoint(x, y));
}

void StatusNotifierItemAdaptor::SecondaryActivate(int x, int y) {
    Q_EMIT m_item->secondaryActivated(QPoint(x, y));
}

void StatusNotifierItemAdaptor::ContextMenu(int x, int y) {
    Q_EMIT m_item->contextMenuRequested(QPoint(x, y));
}

void StatusNotifierItemAdaptor::Scroll(int delta, const QString& orientation) {
    // Any other orientation, an empty one included, counts as vertical.
    const bool horizontal =
        orientation.compare(QLatin1String("horizontal"), Qt::CaseInsensitive) == 0;
    Q_EMIT m_item->scrolled(delta, horizontal ? Qt::Horizontal : Qt::Vertical);
}
