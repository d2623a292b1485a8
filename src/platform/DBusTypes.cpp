/*
 * Converts the tray structures to and from D-Bus arguments, one pair of operators for each type.
 * The order of the fields is the wire format: a writer, its reader and the signature noted at the
 * type must change together. Registration hands the operators to QtDBus, which then calls them for
 * values in calls, replies, signals and variants.
 */
#include "platform/DBusTypes.h"

#include <QDBusMetaType>

QDBusArgument& operator<<(QDBusArgument& arg, const SniPixmap& value) {
    // The begin and end calls make the fields one structure, (iiay); without them they would be
    // three separate values.
    arg.beginStructure();
    arg << value.width << value.height << value.argb;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SniPixmap& value) {
    arg.beginStructure();
    arg >> value.width >> value.height >> value.argb;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& value) {
    arg.beginStructure();
    // The pictures go through QtDBus's list operator, which uses the SniPixmap operator above for
    // each one.
    arg << value.iconName << value.pixmaps << value.title << value.body;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& value) {
    arg.beginStructure();
    arg >> value.iconName >> value.pixmaps >> value.title >> value.body;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const MenuLayout& value) {
    arg.beginStructure();
    arg << value.id << value.properties;
    // The element type is named so that an item without children still writes a well-formed empty
    // array of variants.
    arg.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const MenuLayout& child : value.children)
        arg << QDBusVariant(QVariant::fromValue(child));
    arg.endArray();
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, MenuLayout& value) {
    arg.beginStructure();
    arg >> value.id >> value.properties;
    // The value may be a reused one, and children are appended below.
    value.children.clear();
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        // A structure inside a variant arrives still packed as a QDBusArgument. The cast unpacks
        // it with this same operator, so nested levels are read recursively.
        value.children.append(qdbus_cast<MenuLayout>(child.variant().value<QDBusArgument>()));
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const MenuItemProperties& value) {
    arg.beginStructure();
    arg << value.id << value.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, MenuItemProperties& value) {
    arg.beginStructure();
    arg >> value.id >> value.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const MenuItemRemoved& value) {
    arg.beginStructure();
    arg << value.id << value.names;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, MenuItemRemoved& value) {
    arg.beginStructure();
    arg >> value.id >> value.names;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const MenuEvent& value) {
    arg.beginStructure();
    arg << value.id << value.eventId << value.data << value.timestamp;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, MenuEvent& value) {
    arg.beginStructure();
    arg >> value.id >> value.eventId >> value.data >> value.timestamp;
    arg.endStructure();
    return arg;
}

void registerTrayDBusTypes() {
    // QtDBus looks types up exactly, so a list needs its own registration beside that of its
    // element.
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmaps>();
    qDBusRegisterMetaType<SniToolTip>();
    qDBusRegisterMetaType<MenuLayout>();
    qDBusRegisterMetaType<MenuItemProperties>();
    qDBusRegisterMetaType<MenuItemPropertiesList>();
    qDBusRegisterMetaType<MenuItemRemoved>();
    qDBusRegisterMetaType<MenuItemRemovedList>();
    qDBusRegisterMetaType<MenuEvent>();
    qDBusRegisterMetaType<MenuEventList>();
    qDBusRegisterMetaType<QList<QStringList>>(); // a menu item's shortcut
    // Signals are matched by the names their parameters are spelled with.
    qRegisterMetaType<SniPixmaps>("SniPixmaps");
    qRegisterMetaType<MenuItemPropertiesList>("MenuItemPropertiesList");
    qRegisterMetaType<MenuItemRemovedList>("MenuItemRemovedList");
    qRegisterMetaType<MenuEventList>("MenuEventList");
}
