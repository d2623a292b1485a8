#include "platform/Notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QVariantMap>

#include <QCoro/QCoroDBusPendingCall>

namespace {

const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");

QDBusMessage busCall(const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(busService, busPath, busService, method);
    call.setArguments(arguments);
    return call;
}

// The first argument of a reply; nothing for an error or a time-out.
std::optional<QVariant> answer(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().constFirst();
}

} // namespace

Notifier::~Notifier() = default;

DBusNotifier::DBusNotifier(QDBusConnection connection, std::chrono::milliseconds timeout)
    : m_connection(std::move(connection))
    , m_timeout(timeout) {
    if (!m_connection.isConnected())
        return;
    const QString name = QString::fromLatin1(service);
    // The watch is set up before the question goes out: the bus handles both in order, so no
    // change of owner falls between the answer and the watch.
    m_watcher =
        new QDBusServiceWatcher(name, m_connection, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                m_owned = !owner.isEmpty();
            });
    ask(); // runs on by itself; it catches everything
}

DBusNotifier::~DBusNotifier() = default;

QCoro::Task<> DBusNotifier::ask() {
    if (m_asking)
        co_return;
    m_asking = true;
    QPointer<DBusNotifier> self(this);
    const int timeout = static_cast<int>(m_timeout.count());
    const QString name = QString::fromLatin1(service);
    // Both questions go to the bus itself, at once; neither blocks the thread that asks.
    const QDBusPendingCall owned =
        m_connection.asyncCall(busCall(QStringLiteral("NameHasOwner"), {name}), timeout);
    const QDBusPendingCall activatable =
        m_connection.asyncCall(busCall(QStringLiteral("ListActivatableNames"), {}), timeout);
    const QDBusMessage ownedReply = co_await owned;
    const QDBusMessage activatableReply = co_await activatable;
    if (!self)
        co_return;
    m_asking = false;
    // An owner change the watch reported meanwhile came before this answer, which the bus gave
    // later; so the answer stands.
    if (const std::optional<QVariant> value = answer(ownedReply))
        m_owned = value->toBool();
    if (const std::optional<QVariant> value = answer(activatableReply))
        m_activatable = value->toStringList().contains(name);
}

bool DBusNotifier::available() {
    if (!m_watcher)
        return false;
    if (m_owned == true || m_activatable == true)
        return true;
    // A question that went unanswered (a bus that did not reply in time) is asked again, so the
    // next alert can find the service.
    if (!m_owned || !m_activatable)
        ask();
    return false;
}

void DBusNotifier::post(const QString& title, const QString& body) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(service), QStringLiteral("/org/freedesktop/Notifications"),
        QString::fromLatin1(service), QStringLiteral("Notify"));
    call.setArguments({
        QStringLiteral("Orvex"), // application name
        quint32(0),              // replaces no earlier notification
        QString(),               // no icon
        escaped(title), escaped(body),
        QStringList(), // no actions
        // The desktop's notification sound (its sound theme's name for it), the service's own
        // urgency.
        QVariantMap{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}},
        qint32(-1), // the service's own display time
    });
    // The reply (the notification's number) is not needed; the pending call ends by itself when
    // it arrives or the time-out passes.
    m_connection.asyncCall(call, static_cast<int>(m_timeout.count()));
}

QString DBusNotifier::escaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            out += QLatin1String("&amp;");
        else if (c == u'<')
            out += QLatin1String("&lt;");
        else if (c == u'>')
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}
