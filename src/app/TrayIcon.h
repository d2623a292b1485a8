#pragma once

// The program's icon in the tray, in whichever form the desktop hosts it: a status notifier item
// over D-Bus when a watcher runs (the panels of today), else an icon in a tray window (XEmbed). It
// follows the watcher: when one appears the item takes over, when it goes the window icon comes
// back. Clicks come out as one signal with the place to open next to: the point the tray gave, or
// the window icon's geometry (empty when unknown).

#include "platform/StatusNotifierItem.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSystemTrayIcon>

class MenuExport;
class QDBusServiceWatcher;
class QMenu;

class TrayIcon : public QObject {
    Q_OBJECT
public:
    // The menu must outlive the icon; the D-Bus form exports it, the window form shows it on a
    // right click.
    TrayIcon(QMenu& menu, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Puts the icon in the tray.
    void show();

    // The window form's icon; null while the D-Bus form is in use.
    QSystemTrayIcon* windowIcon() const { return m_windowIcon; }
    // The D-Bus form's item, once the watcher took it; else null.
    StatusNotifierItem* item() const { return m_registered ? m_item : nullptr; }
    MenuExport* menuExport() const { return m_export; }
    // Where the window form's icon is; empty in the D-Bus form or when the tray does not say.
    QRect geometry() const;

    static constexpr const char* menuPath = "/MenuBar";
    static QString toolTip() { return QStringLiteral("Cloudflare"); }

Q_SIGNALS:
    // A click: `anchor` is the point the tray gave (one pixel), the icon's geometry, or empty.
    // Context is a right click, MiddleClick a secondary one.
    void activated(QSystemTrayIcon::ActivationReason reason, QRect anchor);
    // The D-Bus form took over, or the window form is back.
    void formChanged();

private:
    void useItem();
    void useWindowIcon();
    void makeItem();

    QMenu& m_menu;
    QPointer<QSystemTrayIcon> m_windowIcon;
    StatusNotifierItem* m_item = nullptr;
    MenuExport* m_export = nullptr;
    QDBusServiceWatcher* m_watch = nullptr;
    bool m_registered = false;
};
