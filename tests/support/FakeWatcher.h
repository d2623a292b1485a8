#pragma once

// A status notifier watcher for tests, on a bus connection of its own (so that calls between it
// and the program's item pass through the bus daemon as they would between processes): it owns
// org.kde.StatusNotifierWatcher, records the items that register, and plays the tray's part:
// calling an item's methods and reading its properties and exported menu. Calls are asynchronous
// and waited for with a running event loop, since the item answers on the same thread. It can be
// told how to answer a registration: take the item, refuse it with an error, or hold the answer
// back until told (a watcher that answers late, or lists the item before it answers).

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariant>

class FakeWatcher : public QObject {
    Q_OBJECT
public:
    FakeWatcher();
    ~FakeWatcher() override;

    // False when the name could not be taken.
    bool isRunning() const { return m_running; }
    // Gives the name up, as a tray does when it ends.
    void stop();

    QDBusConnection connection() const { return m_bus; }

    enum class Answer { take, refuse, hold };
    // How registrations are answered from now on.
    void setAnswer(Answer answer) { m_answer = answer; }
    // The registrations held back so far and not yet answered.
    int heldAnswers() const { return int(m_held.size()); }
    // Lists the held registrations' items, as a watcher does that takes an item before it
    // answers; the answers stay held.
    void listHeld();
    // Answers the held registrations, late: the items are taken, or refused.
    void answerHeld(Answer answer = Answer::take);
    QStringList items() const { return m_items; }
    // How many times an item was registered, the same one again included.
    int registrations() const { return m_registrations; }

    // Stops showing the item the name stands for, as a tray does that gives up on an item
    // (`name` as the watcher's signal carries it: a bus name, possibly with "/path" or "@path").
    void dropItem(const QString& name);

    // Calls a method of the first registered item's object at `path`, waits for the reply and
    // returns it (an error message when none came).
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {});
    // Calls the item's org.kde.StatusNotifierItem method.
    QDBusMessage callItem(const QString& method, const QVariantList& arguments = {});
    // Reads a property of the item (the QDBusVariant's content, a QDBusArgument for a structure).
    QVariant itemProperty(const QString& name);

    // For the adaptor.
    void registerItem(const QString& service, const QDBusMessage& call);

Q_SIGNALS:
    void itemRegistered(const QString& service);
    void itemUnregistered(const QString& name);

private:
    QDBusConnection m_bus;
    void list(const QString& service);
    static QDBusMessage refusal(const QDBusMessage& call);

    QStringList m_items;
    int m_registrations = 0;
    Answer m_answer = Answer::take;
    QList<QDBusMessage> m_held;
    bool m_running = false;
};

class FakeWatcherAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    explicit FakeWatcherAdaptor(FakeWatcher* watcher);
    QStringList items() const { return m_watcher->items(); }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& call);
    void RegisterStatusNotifierHost(const QString& service);

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    FakeWatcher* m_watcher;
};
