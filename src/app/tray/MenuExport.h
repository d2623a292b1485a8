#pragma once

// The tray menu as the D-Bus tray shows it: the QMenu's actions read as dbusmenu items whenever
// the tray asks, a click there triggers the same action, and any change to the menu's actions
// tells the tray to ask again. One menu, built in one place, whichever way it is shown.

#include "platform/DBusMenu.h"

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;

class MenuExport : public QObject {
    Q_OBJECT
public:
    // The menu must outlive the export.
    explicit MenuExport(QMenu& menu, QObject* parent = nullptr);

    DBusMenu& dbusMenu() { return *m_dbus; }

    // An action as a dbusmenu item; its text's "&" mnemonics become "_" ones.
    static MenuEntry entryOf(const QAction& action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<MenuEntry> entries() const;

    QMenu& m_menu;
    DBusMenu* m_dbus;
    bool m_pending = false; // a change is waiting to be announced
};
