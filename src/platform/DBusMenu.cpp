/*
 * Answers a tray's menu calls from a list of entries taken from the source on each call, and
 * announces changes by comparing a new list with the one last kept in m_last. The adaptor keeps no
 * menu state: its slots pass the calls on to the menu, and the menu's two update signals go out
 * through it. Ids are positions plus one, so an id means whatever entry stands there when the call
 * arrives.
 */
#include "platform/DBusMenu.h"

#include <QDBusVariant>

namespace {

// The item's properties, all of them or only the named ones; a property at its protocol default
// is left out.
QVariantMap propertiesOf(const MenuEntry& entry, const QStringList& names) {
    QVariantMap all;
    if (entry.separator) {
        all.insert(QStringLiteral("type"), QStringLiteral("separator"));
    } else {
        all.insert(QStringLiteral("label"), entry.label);
        if (entry.checkable) {
            all.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
            // Sent for an unchecked item too, so unchecking reads as a new value and not as a
            // removed property.
            all.insert(QStringLiteral("toggle-state"), entry.checked ? 1 : 0);
        }
        // The protocol takes a list of key combinations, so the one shortcut is wrapped:
        // {"Control", "R"} becomes {{"Control", "R"}}.
        if (!entry.shortcut.isEmpty())
            all.insert(QStringLiteral("shortcut"),
                       QVariant::fromValue(QList<QStringList>{entry.shortcut}));
    }
    // Only false is written, so enabling an item again makes the property disappear, which
    // changed() has to report as a removal.
    if (!entry.enabled)
        all.insert(QStringLiteral("enabled"), false);
    if (!entry.visible)
        all.insert(QStringLiteral("visible"), false);
    if (names.isEmpty())
        return all;
    QVariantMap chosen;
    for (const QString& name : names)
        if (all.contains(name))
            chosen.insert(name, all.value(name));
    return chosen;
}

QVariantMap rootProperties() {
    return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
}

// Two lists have the same layout when their lengths and the separator and checkable flags at each
// position agree. Two plain items that swap places therefore count as property changes.
bool sameItems(const std::vector<MenuEntry>& a, const std::vector<MenuEntry>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].separator != b[i].separator || a[i].checkable != b[i].checkable)
            return false;
    return true;
}

} // namespace

DBusMenu::DBusMenu(Source source, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source)) {
    registerTrayDBusTypes();
    // The starting point for changed(). The source is called here already, so it must be ready to
    // run before the menu is built.
    m_last = m_source();
    // Owned by the menu as its child, which is also how ExportAdaptors finds it.
    new DBusMenuAdaptor(this);
}

bool DBusMenu::exportOn(QDBusConnection bus, const QString& path) {
    return bus.isConnected() && bus.registerObject(path, this, QDBusConnection::ExportAdaptors);
}

void DBusMenu::changed() {
    std::vector<MenuEntry> now = m_source();
    if (now == m_last)
        return;
    if (!sameItems(now, m_last)) {
        // The new list and revision are stored before the signal, so a slot that asks for the
        // layout or calls changed() again sees the new state.
        m_last = std::move(now);
        ++m_revision;
        Q_EMIT layoutUpdated(m_revision, 0);
        return;
    }
    MenuItemPropertiesList updated;
    MenuItemRemovedList removed;
    for (size_t i = 0; i < now.size(); ++i) {
        if (now[i] == m_last[i])
            continue;
        const int id = int(i) + 1;
        // Say the entry at index 2 goes from disabled to enabled: "enabled" is in before but not
        // in after, so id 3 is listed with its full current properties in updated and with
        // "enabled" in removed.
        const QVariantMap before = propertiesOf(m_last[i], {});
        const QVariantMap after = propertiesOf(now[i], {});
        updated.append({id, after});
        QStringList gone;
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (!after.contains(it.key()))
                gone.append(it.key());
        if (!gone.isEmpty())
            removed.append({id, gone});
    }
    m_last = std::move(now);
    Q_EMIT itemsPropertiesUpdated(updated, removed);
}

bool DBusMenu::hasItem(int id) const {
    return id == 0 || (id > 0 && size_t(id) <= m_source().size());
}

MenuLayout DBusMenu::layout(int parentId, int depth, const QStringList& names) const {
    const std::vector<MenuEntry> entries = m_source();
    // Entries have no children, so for an item the depth makes no difference; an id outside the
    // list gives an empty layout.
    if (parentId != 0) {
        if (parentId < 0 || size_t(parentId) > entries.size())
            return {};
        return {parentId, propertiesOf(entries[size_t(parentId) - 1], names), {}};
    }
    MenuLayout root{0, rootProperties(), {}};
    // Any other depth, negative ones included, returns the whole menu, as there is just one level
    // below the root.
    if (depth == 0)
        return root;
    for (size_t i = 0; i < entries.size(); ++i)
        root.children.append({int(i) + 1, propertiesOf(entries[i], names), {}});
    return root;
}

// Unknown ids are skipped, so the result can be shorter than ids. The root's properties come back
// whatever names asks for.
MenuItemPropertiesList DBusMenu::properties(const QList<int>& ids, const QStringList& names) const {
    const std::vector<MenuEntry> entries = m_source();
    MenuItemPropertiesList out;
    for (int id : ids) {
        if (id == 0)
            out.append({0, rootProperties()});
        else if (id > 0 && size_t(id) <= entries.size())
            out.append({id, propertiesOf(entries[size_t(id) - 1], names)});
    }
    return out;
}

bool DBusMenu::event(int id, const QString& eventId) {
    if (id == 0) {
        if (eventId == QLatin1String("opened"))
            Q_EMIT opened();
        return true;
    }
    const std::vector<MenuEntry> entries = m_source();
    if (id < 0 || size_t(id) > entries.size())
        return false;
    const MenuEntry& entry = entries[size_t(id) - 1];
    // Events that cause nothing still return true, since false is kept for unknown ids. The state
    // is read afresh, so a click on an item disabled since the tray last asked is dropped.
    if (eventId != QLatin1String("clicked") || entry.separator || !entry.enabled || !entry.visible)
        return true;
    // After the reply: what the item does may open a dialog of its own.
    QMetaObject::invokeMethod(
        this, [this, index = id - 1] { Q_EMIT clicked(index); }, Qt::QueuedConnection);
    return true;
}

bool DBusMenu::aboutToShow(int id) {
    if (id != 0)
        return false;
    // Directly connected slots update the source during the signal, and changed() then picks that
    // up. Changes to properties alone leave the revision as it was and return false; their own
    // signal carries them.
    const uint before = m_revision;
    Q_EMIT aboutToShowRequested();
    changed();
    return m_revision != before;
}

DBusMenuAdaptor::DBusMenuAdaptor(DBusMenu* menu)
    : QDBusAbstractAdaptor(menu)
    , m_menu(menu) {
    connect(menu, &DBusMenu::layoutUpdated, this, &DBusMenuAdaptor::LayoutUpdated);
    connect(menu, &DBusMenu::itemsPropertiesUpdated, this,
            &DBusMenuAdaptor::ItemsPropertiesUpdated);
}

uint DBusMenuAdaptor::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                MenuLayout& layout) {
    // QtDBus puts the return value before the output parameter, so the reply is the revision
    // followed by the layout.
    layout = m_menu->layout(parentId, recursionDepth, propertyNames);
    return m_menu->revision();
}

MenuItemPropertiesList DBusMenuAdaptor::GetGroupProperties(const QList<int>& ids,
                                                           const QStringList& propertyNames) {
    return m_menu->properties(ids, propertyNames);
}

QDBusVariant DBusMenuAdaptor::GetProperty(int id, const QString& name) {
    const MenuItemPropertiesList found = m_menu->properties({id}, {name});
    // The name is checked even after filtering, because the root ignores the filter. An empty
    // string stands in because an invalid variant cannot be sent over D-Bus.
    if (found.isEmpty() || !found.first().properties.contains(name))
        return QDBusVariant(QVariant(QString()));
    return QDBusVariant(found.first().properties.value(name));
}

void DBusMenuAdaptor::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    m_menu->event(id, eventId);
}

QList<int> DBusMenuAdaptor::EventGroup(const MenuEventList& events) {
    QList<int> errors;
    // An unknown id does not stop the group; the remaining events are still delivered.
    for (const MenuEvent& event : events)
        if (!m_menu->event(event.id, event.eventId))
            errors.append(event.id);
    return errors;
}

bool DBusMenuAdaptor::AboutToShow(int id) {
    return m_menu->aboutToShow(id);
}

QList<int> DBusMenuAdaptor::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    QList<int> updates;
    for (int id : ids) {
        // Asked first because aboutToShow() returns false both for an unknown id and for an item
        // with nothing new. With three entries, id 9 goes to idErrors and id 2 to neither list.
        if (!m_menu->hasItem(id))
            idErrors.append(id);
        else if (m_menu->aboutToShow(id))
            updates.append(id);
    }
    return updates;
}
