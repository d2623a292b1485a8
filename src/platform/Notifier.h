#pragma once

// Desktop notifications. The store posts through the Notifier interface; the program uses the
// freedesktop notification service on the session bus, tests substitute their own.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class QDBusServiceWatcher;

class Notifier {
public:
    virtual ~Notifier();

    // True when a notification service is known to be there (running, or able to start on
    // demand). Answers from what the notifier already knows and never waits: the GUI thread
    // calls it whenever an alert is due.
    virtual bool available() = 0;
    // Posts one notification with a title and a plain-text body. Returns at once; whether the
    // desktop shows it is not observed.
    virtual void post(const QString& title, const QString& body) = 0;
};

// org.freedesktop.Notifications on a D-Bus connection (the session bus by default). Texts are
// sent as plain text: a service may read the body as markup, so "&", "<" and ">" are escaped.
// Each notification asks for the desktop's sound for a new message.
//
// From its creation it follows the service's presence: it asks the bus once, without waiting for
// the answer, whether the name has an owner or can be started on demand, and then watches the
// name's owner come and go. Until the first answer arrives (or when the bus never answers) the
// service counts as absent, and it is asked again the next time someone wants to know.
class DBusNotifier : public QObject, public Notifier {
public:
    static constexpr const char* service = "org.freedesktop.Notifications";

    explicit DBusNotifier(QDBusConnection connection = QDBusConnection::sessionBus(),
                          std::chrono::milliseconds timeout = std::chrono::seconds(5));
    ~DBusNotifier() override;

    bool available() override;
    void post(const QString& title, const QString& body) override;

    // The text with "&", "<" and ">" written as character entities.
    static QString escaped(const QString& text);

private:
    // Asks the bus whether the name has an owner and whether it can be started on demand.
    QCoro::Task<> ask();

    QDBusConnection m_connection;
    std::chrono::milliseconds m_timeout;
    QDBusServiceWatcher* m_watcher = nullptr;
    std::optional<bool> m_owned;       // the name has an owner; absent until known
    std::optional<bool> m_activatable; // the bus can start the service on demand
    bool m_asking = false;
};
