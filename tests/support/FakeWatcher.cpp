/*
 * Plays a tray's watcher on the session bus for tests. A registration arrives at the adaptor,
 * which hands it to the watcher. The current answer mode then decides whether the item is listed
 * and answered, refused, or kept until answerHeld(). Listing and dropping emit the watcher's own
 * signals, which the adaptor repeats on the bus. In the other direction, callItem() and
 * itemProperty() go through call(), which addresses the first listed item, so an item must be
 * registered before them.
 */
#include "support/FakeWatcher.h"

#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QTest>

#include <utility>

namespace {

const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");

// Qt hands back the existing connection when a name is used twice, so the counter gives each
// watcher one of its own: "fake-watcher-1", then "fake-watcher-2".
QString connectionName() {
    static int count = 0;
    return QStringLiteral("fake-watcher-%1").arg(++count);
}

} // namespace

FakeWatcher::FakeWatcher()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName())) {
    // The adaptor is made before registerObject() so that the export of adaptors finds it; as a
    // child of the watcher it is deleted with it.
    new FakeWatcherAdaptor(this);
    // The object is exported before the name is taken, so a program that sees the name appear can
    // already call the object.
    m_running = m_bus.isConnected() &&
                m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                     QDBusConnection::ExportAdaptors) &&
                m_bus.registerService(watcherName);
}

FakeWatcher::~FakeWatcher() {
    stop();
    const QString name = m_bus.name();
    // A connection closes only once no QDBusConnection refers to it, so the member lets go of it
    // first. The name was read before, as the replacement does not have it.
    m_bus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(name);
}

// Does nothing when the name was not taken or was already given up, so the destructor can call it
// after a test did.
void FakeWatcher::stop() {
    if (!m_running)
        return;
    m_bus.unregisterService(watcherName);
    m_bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    m_running = false;
}

void FakeWatcher::registerItem(const QString& service, const QDBusMessage& call) {
    ++m_registrations;
    switch (m_answer) {
    case Answer::take:
        list(service);
        return; // answered when the call returns
    case Answer::refuse:
        // Without the delayed mark Qt would send an empty success reply as soon as the slot
        // returns.
        call.setDelayedReply(true);
        m_bus.send(refusal(call));
        return;
    case Answer::hold:
        call.setDelayedReply(true);
        m_held.append(call);
        return;
    }
}

// An item registered again is kept once in the list, but the signal goes out each time.
void FakeWatcher::list(const QString& service) {
    if (!m_items.contains(service))
        m_items.append(service);
    Q_EMIT itemRegistered(service);
}

void FakeWatcher::listHeld() {
    for (const QDBusMessage& call : std::as_const(m_held))
        list(call.arguments().value(0).toString());
}

void FakeWatcher::answerHeld(Answer answer) {
    // The list is emptied before any item is listed, so a registration that comes in meanwhile is
    // held afresh and not lost.
    const QList<QDBusMessage> held = std::exchange(m_held, {});
    for (const QDBusMessage& call : held) {
        if (answer == Answer::refuse) {
            m_bus.send(refusal(call));
            continue;
        }
        list(call.arguments().value(0).toString());
        m_bus.send(call.createReply());
    }
}

QDBusMessage FakeWatcher::refusal(const QDBusMessage& call) {
    return call.createErrorReply(QStringLiteral("org.orvex.Test.Refused"),
                                 QStringLiteral("This tray takes no items."));
}

void FakeWatcher::dropItem(const QString& name) {
    // Cuts the name down to the bus name kept in the list: ":1.5/StatusNotifierItem" and
    // ":1.5@/path" both give ":1.5". The signal still carries the full name.
    const QString service = name.section(QLatin1Char('/'), 0, 0).section(QLatin1Char('@'), 0, 0);
    m_items.removeAll(service);
    Q_EMIT itemUnregistered(name);
}

QDBusMessage FakeWatcher::call(const QString& path, const QString& interface, const QString& method,
                               const QVariantList& arguments) {
    if (m_items.isEmpty())
        return QDBusMessage::createError(QStringLiteral("org.orvex.Test.NoItem"),
                                         QStringLiteral("no item registered"));
    QDBusMessage message = QDBusMessage::createMethodCall(m_items.first(), path, interface, method);
    message.setArguments(arguments);
    // The call itself gives up after 5 s and then finishes with an error reply, well inside the 10
    // s wait, so a silent item normally yields that error.
    QDBusPendingCall pending = m_bus.asyncCall(message, 5000);
    if (!QTest::qWaitFor([&pending] { return pending.isFinished(); }, 10000))
        return QDBusMessage::createError(QStringLiteral("org.orvex.Test.NoReply"),
                                         QStringLiteral("no reply"));
    return pending.reply();
}

QDBusMessage FakeWatcher::callItem(const QString& method, const QVariantList& arguments) {
    return call(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
                method, arguments);
}

// Get wraps the value in a D-Bus variant, which is unwrapped here; an error or an empty reply
// gives an invalid QVariant.
QVariant FakeWatcher::itemProperty(const QString& name) {
    const QDBusMessage reply = call(
        QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"), {QStringLiteral("org.kde.StatusNotifierItem"), name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

FakeWatcherAdaptor::FakeWatcherAdaptor(FakeWatcher* watcher)
    : QDBusAbstractAdaptor(watcher)
    , m_watcher(watcher) {
    connect(watcher, &FakeWatcher::itemRegistered, this,
            &FakeWatcherAdaptor::StatusNotifierItemRegistered);
    connect(watcher, &FakeWatcher::itemUnregistered, this,
            &FakeWatcherAdaptor::StatusNotifierItemUnregistered);
}

void FakeWatcherAdaptor::RegisterStatusNotifierItem(const QString& service,
                                                    const QDBusMessage& call) {
    m_watcher->registerItem(service, call);
}

void FakeWatcherAdaptor::RegisterStatusNotifierHost(const QString&) {
    Q_EMIT StatusNotifierHostRegistered();
}
