#pragma once

// The application shell: the tray icon, the popover that shows the screens, and the context menu.
// It routes the icon's clicks, the popover's showing and the menu's items to the store and to the
// update front end. The program is always reachable in one way: while a tray holds its icon, the
// popover opens from the icon; when no tray has held it for a while (none at start, or the last
// one ended or refused it), the popover is an ordinary window instead, and closing it quits. The
// window gives way to the icon again as soon as a tray holds it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include "access/Prefs.h"
#include "app/tray/TrayIcon.h"
#include "app/tray/TrayPresence.h"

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

    // Starts the shell: makes the popover and, once the desktop has a tray, the icon; the window
    // shows whenever no tray has held the icon for `wait`: at start (a panel that starts with the
    // program at login has that long), and after the last tray ended or gave the icon up. Without
    // a session bus or an X display, where no tray can appear, the window shows at once.
    void launchWhenTrayKnown(std::chrono::milliseconds wait);
    // How long the program waits for a tray to hold its icon, unless told otherwise.
    static constexpr std::chrono::milliseconds trayWait{3000};

    // What a click on the tray icon does: a right click, or a left click with Control held,
    // opens the menu; a left click toggles the popover; other clicks do nothing.
    enum class ClickAction { togglePopover, openMenu, none };
    static ClickAction route(QSystemTrayIcon::ActivationReason reason,
                             Qt::KeyboardModifiers modifiers);
    // A click on the icon; `anchor` is where the tray says the icon is (the point it gave, or
    // the icon's geometry), empty when it does not say: the popover and the menu open there.
    // `time` is the server time of the click's press when the tray says it, else 0.
    void trayActivated(QSystemTrayIcon::ActivationReason reason, Qt::KeyboardModifiers modifiers,
                       const QRect& anchor = QRect(), quint32 time = 0);

    // Shows the popover next to the icon (next to `anchor` when given, else where the tray icon
    // is, else next to the cursor), or hides it when it is shown; unless this click on the icon
    // is the one that closed it (see DismissingClick).
    void togglePopover(const QRect& anchor = QRect(), quint32 time = 0);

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
    // Makes the popover with the root view, in its window form.
    void makePopover();
    // Makes the tray icon, once.
    void makeTray();
    // Follows whether a tray holds the icon: the window gives way, or shows after the wait.
    void followTrays();
    void trayHeldChanged(bool held);
    // The window form gives way to the icon; not under a dialog of its own.
    void useTray();
    // The popover as an ordinary window, shown; not while a tray holds the icon.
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
    QTimer m_noTray;    // runs while no tray holds the icon; the window shows when it ends
};
