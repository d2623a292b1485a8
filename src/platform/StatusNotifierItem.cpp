#include "platform/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <atomic>

namespace {

// How long the watcher may take to answer the registration.
constexpr int registerTimeoutMs = 5000;

QString nextServiceName() {
    static std::atomic<int> count{0};
    return QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(++count);
}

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
    m_bus.unregisterObject(QString::fromLatin1(itemPath));
    m_bus.unregisterService(m_service);
}

bool StatusNotifierItem::exportOn(QDBusConnection bus) {
    if (!bus.isConnected())
        return false;
    const QString service = nextServiceName();
    if (!bus.registerObject(QString::fromLatin1(itemPath), this, QDBusConnection::ExportAdaptors))
        return false;
    if (!bus.registerService(service)) {
        bus.unregisterObject(QString::fromLatin1(itemPath));
        return false;
    }
    m_bus = bus;
    m_service = service;
    return true;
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
