#pragma once

// The application shell: the tray icon, the popover that shows the screens, and the context menu.
// It routes the icon's clicks, the popover's showing and the menu's items to the store and to the
// update front end. Without a tray on the desktop the popover is an ordinary window instead, and
// closing it quits; when a tray appears later, the window gives way to the icon.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include "access/Prefs.h"
#include "app/TrayIcon.h"
#include "app/TrayPresence.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class AppStore;
class Popover;
class QMenu;
class UpdateChecker;
class XEmbedIcon;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    // The store and the checker must outlive the delegate.
    AppDelegate(AppStore& store, UpdateChecker& updates, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Makes the popover with the root view, then, with a tray, the tray icon (last); without a
    // tray, shows the popover as a window.
    void launch(bool trayAvailable);
    // As launch(), with the tray the desktop has; when it has none yet but one could still
    // appear (a session bus or an X display is there), it waits up to `wait` for one (a panel
    // that starts with the program at login) before it shows the window.
    void launchWhenTrayKnown(std::chrono::milliseconds wait);
    // How long the program waits for a tray at start, unless told otherwise.
    static constexpr std::chrono::milliseconds trayWait{3000};

    // What a click on the tray icon does: a right click, or a left click with Control held,
    // opens the menu; a left click toggles the popover; other clicks do nothing.
    enum class ClickAction { togglePopover, openMenu, none };
    static ClickAction route(QSystemTrayIcon::ActivationReason reason,
                             Qt::KeyboardModifiers modifiers);
    // A click on the icon; `anchor` is where the tray says the icon is (the point it gave, or
    // the icon's geometry), empty when it does not say: the popover and the menu open there.
    void trayActivated(QSystemTrayIcon::ActivationReason reason, Qt::KeyboardModifiers modifiers,
                       const QRect& anchor = QRect());

    // Shows the popover next to the icon (next to `anchor` when given, else where the tray icon
    // is, else next to the cursor), or hides it when it is shown.
    void togglePopover(const QRect& anchor = QRect());

    // Fills the context menu afresh from the store and the update front end: "Refresh"; with more
    // than one token profile, a separator and one item per profile, the active one checked; a
    // separator and "Check for Updates…"; a separator and "Quit Orvex".
    void rebuildMenu();

    // A profile's item text: its name, or "Token ••" and the token's last four characters when
    // the name is empty; "&" is doubled so that it shows as itself.
    static QString profileLabel(const TokenProfile& profile);

    Popover* popover() const { return m_popover.get(); }
    QMenu* menu() const { return m_menu.get(); }
    // The tray icon in its X tray form; null without a tray icon, or while the D-Bus form shows
    // it.
    XEmbedIcon* trayIcon() const;
    TrayIcon* tray() const { return m_tray; }
    TrayPresence& presence() { return *m_presence; }

Q_SIGNALS:
    // "Quit Orvex" was chosen, or the window form was closed.
    void quitRequested();

private:
    void makePopover(bool trayAvailable);
    // Puts the icon in the tray; a window form gives way to it.
    void useTray();
    void showWindow();
    void checkUpdates();
    void exportMenu();
    void rebuildMenuIfStale();
    // What the menu is built from.
    struct MenuInputs {
        bool canCheck = true;
        std::optional<QString> activeID;
        std::vector<TokenProfile> profiles;
        bool operator==(const MenuInputs&) const = default;
    };
    MenuInputs menuInputs() const;

    AppStore& m_store;
    UpdateChecker& m_updates;
    std::unique_ptr<QMenu> m_menu;
    TrayPresence* m_presence;
    std::unique_ptr<Popover> m_popover;
    QPointer<TrayIcon> m_tray;
    MenuInputs m_built; // what the menu was last built from
};
