#pragma once

// A flat menu exported on D-Bus as com.canonical.dbusmenu, for trays that show an item's menu
// themselves. The items are read from a source function whenever a tray asks, so what it gets is
// always current; changed() tells the trays that they should ask again. Item n of the source has
// the id n + 1 (0 is the root).

#include "platform/DBusTypes.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <vector>

struct MenuEntry {
    QString label; // a "_" before a letter marks it as the mnemonic; "__" is a "_"
    bool enabled = true;
    bool visible = true;
    bool separator = false;
    bool checkable = false; // a checkmark item
    bool checked = false;
    QStringList shortcut; // its keys, such as {"Control", "R"}; empty for none
    bool operator==(const MenuEntry&) const = default;
};

class DBusMenu : public QObject {
    Q_OBJECT
public:
    using Source = std::function<std::vector<MenuEntry>()>;
    static constexpr const char* interfaceName = "com.canonical.dbusmenu";

    explicit DBusMenu(Source source, QObject* parent = nullptr);

    // Exports the menu at the path; false when the path is taken or the bus is not there.
    bool exportOn(QDBusConnection bus, const QString& path);

    // Compares the source with what the trays were last told: a changed item list announces a
    // new layout revision, changed properties only the changed items.
    void changed();

    uint revision() const { return m_revision; }

    // For the adaptor.
    MenuLayout layout(int parentId, int depth, const QStringList& names) const;
    MenuItemPropertiesList properties(const QList<int>& ids, const QStringList& names) const;
    bool event(int id, const QString& eventId); // false for an id that does not exist
    bool aboutToShow(int id);                   // true when the layout changed meanwhile
    bool hasItem(int id) const;

Q_SIGNALS:
    // The item at this index of the source was clicked; emitted after the D-Bus call returned.
    void clicked(int index);
    // A tray is about to show the menu: bring the source up to date. (Some ask at other times
    // too, to have the menu ready.)
    void aboutToShowRequested();
    // A tray opened the menu for the user: its answer to a click on its icon.
    void opened();

    void layoutUpdated(uint revision, int parent);
    void itemsPropertiesUpdated(const MenuItemPropertiesList& updated,
                                const MenuItemRemovedList& removed);

private:
    std::vector<MenuEntry> m_last; // what the trays were last told
    Source m_source;
    uint m_revision = 1;
};

// The com.canonical.dbusmenu interface of a DBusMenu.
class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    explicit DBusMenuAdaptor(DBusMenu* menu);

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   MenuLayout& layout);
    MenuItemPropertiesList GetGroupProperties(const QList<int>& ids,
                                              const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const MenuEventList& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

Q_SIGNALS:
    void ItemsPropertiesUpdated(const MenuItemPropertiesList& updatedProps,
                                const MenuItemRemovedList& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    DBusMenu* m_menu;
};
