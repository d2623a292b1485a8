#pragma once

// The program's icon in a tray that hosts items over D-Bus (org.kde.StatusNotifierItem): it is
// exported at /StatusNotifierItem on the session bus connection and registered with the
// org.kde.StatusNotifierWatcher by the connection's unique name. (A well-known name of its own
// is one more name for the watcher to resolve: one tray dropped such items now and then while
// it looked the name up.) Unlike a tray icon in a window, it hears from the tray where it was
// clicked: Activate and ContextMenu carry the point in screen coordinates.
//
// The menu the tray shows itself is a DBusMenu exported separately; the item names its path.

#include "platform/DBusTypes.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QPoint>

class QDBusPendingCallWatcher;

class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* watcherPath = "/StatusNotifierWatcher";
    static constexpr const char* itemPath = "/StatusNotifierItem";

    struct Description {
        QString id;
        QString title;
        QString iconName; // a hint for trays that look icons up by name; may be empty
        SniPixmaps pixmaps;
        QString toolTip;
        QString menuPath; // where the DBusMenu is exported
    };

    StatusNotifierItem(Description description, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Exports the item on the connection; false when the bus is not there or the path is taken.
    bool exportOn(QDBusConnection bus);
    // Asks the watcher to show the item; registered() or registrationFailed() follows, however
    // long the watcher takes (up to `answerTimeoutMs`). Call it again when a watcher (re)appears
    // or dropped() was emitted; a call still waiting for its answer is then forgotten.
    void registerWithWatcher();
    static constexpr int answerTimeoutMs = 30000;

    // Whether the watcher's name for an item (the bus name, "name/path" or "name@path") is
    // this item's; `service` is the item's bus name.
    static bool namesItem(const QString& watcherName, const QString& service);

    const Description& description() const { return m_description; }
    QString serviceName() const { return m_service; }

Q_SIGNALS:
    // The watcher took the item: it answered the registration, or it listed the item (a watcher
    // that answers late says so first).
    void registered();
    void registrationFailed(const QString& message);
    // The watcher said it no longer shows the item while both still run.
    void dropped();

    // What the tray reports; points are in screen coordinates.
    void activated(QPoint at);
    void secondaryActivated(QPoint at);
    void contextMenuRequested(QPoint at);
    void scrolled(int delta, Qt::Orientation orientation);

private Q_SLOTS:
    void watcherListedItem(const QString& name);
    void watcherDroppedItem(const QString& name);

private:
    // Connects (or disconnects) the watcher's signals about items.
    void followWatcherSignals(bool follow);

    Description m_description;
    QDBusConnection m_bus;
    QString m_service;
    QDBusPendingCallWatcher* m_pending = nullptr;
};

// The org.kde.StatusNotifierItem interface of a StatusNotifierItem.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(SniPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ noName)
    Q_PROPERTY(SniPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ noName)
    Q_PROPERTY(SniPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ noName)
    Q_PROPERTY(SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return m_item->description().id; }
    QString title() const { return m_item->description().title; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconThemePath() const { return {}; }
    QString iconName() const { return m_item->description().iconName; }
    SniPixmaps iconPixmap() const { return m_item->description().pixmaps; }
    QString noName() const { return {}; }
    SniPixmaps noPixmaps() const { return {}; }
    SniToolTip toolTip() const;
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(m_item->description().menuPath); }

public Q_SLOTS:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString& orientation);

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    StatusNotifierItem* m_item;
};
