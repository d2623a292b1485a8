#pragma once

// The program's icon in the tray, in whichever form the desktop hosts it: a status notifier item
// over D-Bus when a watcher runs (the panels of today), else an icon in an X tray (XEmbed). It
// follows the desktop: when a watcher appears the item takes over, when it goes the X tray's
// icon comes back (once there is an X tray). While a watcher runs the item is offered to it
// until it takes it: again after a refusal, an answer that never came, or a drop, each time a
// little later. Whenever the watcher does not hold the item (its answer has not come within a
// moment, it refused the item, or it dropped it) the X tray's icon stands in, and is withdrawn as
// soon as the watcher takes the item (however late it says so): never two icons. An X tray that
// shows nothing on the screen itself (KDE Plasma's, which hands what it docks on to the watcher)
// holds the icon only while a watcher runs, and gets it afresh for each new watcher. Clicks come
// out as one signal with the place to open next to, in the pixels the popover is placed in: the
// point the tray gave, or the X tray icon's geometry (empty when unknown).

#include "app/tray/TrayPoints.h"
#include "app/tray/XEmbedIcon.h"
#include "platform/StatusNotifierItem.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSystemTrayIcon>
#include <QTimer>

#include <chrono>

class MenuExport;
class QMenu;
class TrayPresence;

class TrayIcon : public QObject {
    Q_OBJECT
public:
    // The menu and the presence must outlive the icon; the D-Bus form exports the menu, the
    // X tray form shows it on a right click.
    TrayIcon(QMenu& menu, TrayPresence& presence, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Puts the icon in the tray.
    void show();

    // The X tray form's icon; null while the D-Bus form is in use.
    XEmbedIcon* windowIcon() const { return m_windowIcon; }
    // The D-Bus form's item while the watcher shows it; else null.
    StatusNotifierItem* item() const { return m_registered ? m_item : nullptr; }
    MenuExport* menuExport() const { return m_export; }
    // Where the X tray's icon is; empty in the D-Bus form or when no X tray holds it.
    QRect geometry() const;
    // Whether a tray holds the icon: the watcher took the item, or an X tray docked the icon and
    // shows it (itself, or through the watcher that runs).
    bool isHeld() const { return m_held; }

    static constexpr const char* menuPath = "/MenuBar";
    static QString toolTip() { return QStringLiteral("Cloudflare"); }
    // How long the watcher's answer is waited for before the X tray's icon stands in: a watcher
    // that answers at once leaves the X tray alone, a busy one does not leave the desktop without
    // an icon (the window shows when no tray has held it for a few seconds).
    static constexpr std::chrono::milliseconds answerWait{500};
    // How long after a watcher refused or dropped the item it is offered again; each time the
    // same watcher does so doubles it, up to the longest.
    static constexpr std::chrono::milliseconds firstRetry{1000};
    static constexpr std::chrono::milliseconds longestRetry{60000};
    // How often an X tray that docked the icon but shows nothing on the screen is looked at again
    // while no watcher runs: a panel may take the icon in before it shows itself.
    static constexpr std::chrono::milliseconds lookAgain{1000};

Q_SIGNALS:
    // A click: `anchor` is the point the tray gave (one pixel), the icon's geometry, or empty;
    // `time` the server time of the click's press where the X tray says it (else 0). Context is
    // a right click, MiddleClick a secondary one.
    void activated(QSystemTrayIcon::ActivationReason reason, QRect anchor, quint32 time);
    // The D-Bus form took over, or the X tray form is back.
    void formChanged();
    // A tray took the icon, or none holds it any more. Told from the event loop.
    void heldChanged(bool held);

private:
    void follow();
    void makeItem();
    void registerItem();
    void itemRegistered();
    void itemRefused(const QString& why);
    void itemDropped();
    void retryLater();
    void useWindowIcon();
    void setRegistered(bool registered);
    void checkHeld();
    // Where the popover and the menu open for a point the tray gave.
    QRect anchorAt(QPoint traysPoint);
    // Docked in an X tray that shows nothing on the screen itself.
    bool dockedOutOfSight() const;

    QMenu& m_menu;
    TrayPresence& m_presence;
    QPointer<XEmbedIcon> m_windowIcon;
    StatusNotifierItem* m_item = nullptr;
    MenuExport* m_export = nullptr;
    bool m_shown = false;
    bool m_registered = false;
    bool m_held = false;
    bool m_refusalTold = false; // the current watcher's first refusal was logged
    TrayPoints m_points;
    QTimer m_retry;
    QTimer m_answer;    // the wait for the watcher's answer
    QTimer m_heldCheck; // looks on the next turn of the event loop whether a tray holds the icon
    QTimer m_lookAgain; // runs while the icon is docked in an X tray that shows nothing
    std::chrono::milliseconds m_retryDelay = firstRetry;
};
