#pragma once

// The program's icon in an X tray (the system tray protocol, XEmbed), for panels that host no
// D-Bus items: a small window of our own that the tray's manager takes in and sizes. It follows
// the tray: when the tray ends the icon's window goes with it, and when a tray starts the icon
// docks there. It draws the icon over the tray's own background (or with the alpha channel, when
// the tray asks for a visual that has one), reports clicks and shows its tooltip on hover.

#include "app/tray/XEmbedTray.h"

#include <QAbstractNativeEventFilter>
#include <QIcon>
#include <QObject>
#include <QRect>
#include <QSystemTrayIcon>
#include <QTimer>

#include <xcb/xcb.h>

class XEmbedIcon : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // The tray must outlive the icon. It docks as soon as a tray runs.
    XEmbedIcon(XEmbedTray& tray, QIcon icon, QString toolTip, QObject* parent = nullptr);
    ~XEmbedIcon() override;

    // True while a tray holds the icon.
    bool isDocked() const { return m_embedded; }
    // Where the icon is on the screen; empty while it is not docked.
    QRect geometry() const;
    xcb_window_t window() const { return m_window; }
    QString toolTip() const { return m_toolTip; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

Q_SIGNALS:
    // A click: Trigger for the left button, Context for the right one, MiddleClick for the
    // middle one; `time` is the press's server time.
    void activated(QSystemTrayIcon::ActivationReason reason, quint32 time);
    // The icon was docked, or left the tray.
    void dockedChanged();

private:
    void follow();
    void dock();
    void undock();
    void forget();
    void paint();
    void hideTip();

    XEmbedTray& m_tray;
    QIcon m_icon;
    QString m_toolTip;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    xcb_window_t m_dockedWith = 0; // the manager the window was offered to
    xcb_gcontext_t m_gc = 0;
    xcb_colormap_t m_colormap = 0;
    uint8_t m_depth = 0;
    bool m_alpha = false;
    bool m_embedded = false;
    QSize m_size;
    QTimer m_tip;
};
