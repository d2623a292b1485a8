#include "platform/StatusNotifierItem.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

// How long the watcher may take to answer the registration.
constexpr int registerTimeoutMs = 5000;

} // namespace

StatusNotifierItem::StatusNotifierItem(Description description, QObject* parent)
    : QObject(parent)
    , m_description(std::move(description))
    , m_bus(QString()) {
    registerTrayDBusTypes();
    new StatusNotifierItemAdaptor(this);
}

StatusNotifierItem::~StatusNotifierItem() {
    if (m_service.isEmpty())
        return;
    m_bus.disconnect(QString::fromLatin1(watcherService), QString::fromLatin1(watcherPath),
                     QString::fromLatin1(watcherService),
                     QStringLiteral("StatusNotifierItemUnregistered"), this,
                     SLOT(watcherDroppedItem(QString)));
    m_bus.unregisterObject(QString::fromLatin1(itemPath));
}

bool StatusNotifierItem::exportOn(QDBusConnection bus) {
    if (!bus.isConnected())
        return false;
    if (!bus.registerObject(QString::fromLatin1(itemPath), this, QDBusConnection::ExportAdaptors))
        return false;
    m_bus = bus;
    m_service = bus.baseService();
    // From whichever process owns the watcher's name at the time.
    m_bus.connect(QString::fromLatin1(watcherService), QString::fromLatin1(watcherPath),
                  QString::fromLatin1(watcherService),
                  QStringLiteral("StatusNotifierItemUnregistered"), this,
                  SLOT(watcherDroppedItem(QString)));
    return true;
}

bool StatusNotifierItem::namesItem(const QString& watcherName, const QString& service) {
    if (service.isEmpty() || !watcherName.startsWith(service))
        return false;
    if (watcherName.size() == service.size())
        return true;
    const QChar next = watcherName.at(service.size());
    return next == QLatin1Char('/') || next == QLatin1Char('@');
}

void StatusNotifierItem::watcherDroppedItem(const QString& name) {
    if (namesItem(name, m_service))
        Q_EMIT dropped();
}

void StatusNotifierItem::registerWithWatcher() {
    if (m_service.isEmpty()) {
        Q_EMIT registrationFailed(QStringLiteral("The item is not on the bus."));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(watcherService), QString::fromLatin1(watcherPath),
        QString::fromLatin1(watcherService), QStringLiteral("RegisterStatusNotifierItem"));
    call << m_service;
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call, registerTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* done) {
                done->deleteLater();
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
    const bool horizontal =
        orientation.compare(QLatin1String("horizontal"), Qt::CaseInsensitive) == 0;
    Q_EMIT m_item->scrolled(delta, horizontal ? Qt::Horizontal : Qt::Vertical);
}
