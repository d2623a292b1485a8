#pragma once

// Desktop notifications. The store posts through the Notifier interface; the program uses the
// freedesktop notification service on the session bus, tests substitute their own.

#include <QDBusConnection>
#include <QString>

#include <chrono>

class Notifier {
public:
    virtual ~Notifier();

    // True when a notification service is there (running, or able to start on demand).
    virtual bool available() = 0;
    // Posts one notification with a title and a plain-text body. Returns at once; whether the
    // desktop shows it is not observed.
    virtual void post(const QString& title, const QString& body) = 0;
};

// org.freedesktop.Notifications on a D-Bus connection (the session bus by default). Texts are
// sent as plain text: a service may read the body as markup, so "&", "<" and ">" are escaped.
class DBusNotifier : public Notifier {
public:
    static constexpr const char* service = "org.freedesktop.Notifications";

    explicit DBusNotifier(QDBusConnection connection = QDBusConnection::sessionBus(),
                          std::chrono::milliseconds timeout = std::chrono::seconds(5));

    bool available() override;
    void post(const QString& title, const QString& body) override;

    // The text with "&", "<" and ">" written as character entities.
    static QString escaped(const QString& text);

private:
    QDBusConnection m_connection;
    std::chrono::milliseconds m_timeout;
};
