#pragma once

// The structures the tray's D-Bus interfaces carry (the status notifier item's icons and tooltip,
// the exported menu's layout and events), with their D-Bus marshalling. Call
// registerTrayDBusTypes() before an object that uses them is exported.

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One icon picture, (iiay): width, height and ARGB32 pixels in network byte order.
struct SniPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};
using SniPixmaps = QList<SniPixmap>;

// A tooltip, (sa(iiay)ss): icon name, icon pictures, title, body.
struct SniToolTip {
    QString iconName;
    SniPixmaps pixmaps;
    QString title;
    QString body;
};

// A menu item with its children, (ia{sv}av); each child is a variant holding a layout.
struct MenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<MenuLayout> children;
};

// An item's properties, (ia{sv}).
struct MenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
using MenuItemPropertiesList = QList<MenuItemProperties>;

// The names of an item's removed properties, (ias).
struct MenuItemRemoved {
    int id = 0;
    QStringList names;
};
using MenuItemRemovedList = QList<MenuItemRemoved>;

// One event of a group, (isvu).
struct MenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using MenuEventList = QList<MenuEvent>;

Q_DECLARE_METATYPE(SniPixmap)
Q_DECLARE_METATYPE(SniToolTip)
Q_DECLARE_METATYPE(MenuLayout)
Q_DECLARE_METATYPE(MenuItemProperties)
Q_DECLARE_METATYPE(MenuItemRemoved)
Q_DECLARE_METATYPE(MenuEvent)

QDBusArgument& operator<<(QDBusArgument& arg, const SniPixmap& value);
const QDBusArgument& operator>>(const QDBusArgument& arg, SniPixmap& value);
QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& value);
const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& value);
QDBusArgument& operator<<(QDBusArgument& arg, const MenuLayout& value);
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuLayout& value);
QDBusArgument& operator<<(QDBusArgument& arg, const MenuItemProperties& value);
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuItemProperties& value);
QDBusArgument& operator<<(QDBusArgument& arg, const MenuItemRemoved& value);
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuItemRemoved& value);
QDBusArgument& operator<<(QDBusArgument& arg, const MenuEvent& value);
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuEvent& value);

// Registers the types above and their lists with QtDBus; once per process is enough, more is
// harmless.
void registerTrayDBusTypes();
