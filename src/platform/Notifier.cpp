#include "platform/Notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

namespace {

const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");

} // namespace

Notifier::~Notifier() = default;

DBusNotifier::DBusNotifier(QDBusConnection connection, std::chrono::milliseconds timeout)
    : m_connection(std::move(connection))
    , m_timeout(timeout) {}

bool DBusNotifier::available() {
    if (!m_connection.isConnected())
        return false;
    const QString name = QString::fromLatin1(service);
    // Asks the bus itself, which always answers at once: a name with an owner, else a name the
    // bus can start on demand.
    const auto ask = [this](const QString& method, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(busService, busPath, busService, method);
        call.setArguments(arguments);
        const QDBusMessage reply =
            m_connection.call(call, QDBus::Block, static_cast<int>(m_timeout.count()));
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                   ? reply.arguments().constFirst()
                   : QVariant();
    };
    if (ask(QStringLiteral("NameHasOwner"), {name}).toBool())
        return true;
    return ask(QStringLiteral("ListActivatableNames"), {}).toStringList().contains(name);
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
        QVariantMap(), // no hints: the service's own sound and urgency
        qint32(-1),    // the service's own display time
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
