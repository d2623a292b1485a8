#pragma once

// The program's icon in the tray, in whichever form the desktop hosts it: a status notifier item
// over D-Bus when a watcher runs (the panels of today), else an icon in an X tray (XEmbed). It
// follows the desktop: when a watcher appears the item takes over, when it goes the X tray's
// icon comes back (once there is an X tray), and when a watcher drops the item while both still
// run, the item registers again. Clicks come out as one signal with the place to open next to:
// the point the tray gave, or the X tray icon's geometry (empty when unknown).

#include "app/XEmbedIcon.h"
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

    static constexpr const char* menuPath = "/MenuBar";
    static QString toolTip() { return QStringLiteral("Cloudflare"); }
    // How long after a watcher dropped the item it registers again; each drop by the same
    // watcher doubles it, up to the longest.
    static constexpr std::chrono::milliseconds firstRetry{1000};
    static constexpr std::chrono::milliseconds longestRetry{60000};

Q_SIGNALS:
    // A click: `anchor` is the point the tray gave (one pixel), the icon's geometry, or empty.
    // Context is a right click, MiddleClick a secondary one.
    void activated(QSystemTrayIcon::ActivationReason reason, QRect anchor);
    // The D-Bus form took over, or the X tray form is back.
    void formChanged();

private:
    void follow();
    void makeItem();
    void registerItem();
    void itemRegistered();
    void itemDropped();
    void useWindowIcon();

    QMenu& m_menu;
    TrayPresence& m_presence;
    QPointer<XEmbedIcon> m_windowIcon;
    StatusNotifierItem* m_item = nullptr;
    MenuExport* m_export = nullptr;
    bool m_shown = false;
    bool m_registered = false;
    QTimer m_retry;
    std::chrono::milliseconds m_retryDelay = firstRetry;
};
