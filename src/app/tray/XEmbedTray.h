#pragma once

// Whether an X tray runs on the display: the owner of the screen's system tray selection
// (_NET_SYSTEM_TRAY_S<screen>), followed as trays start (they announce themselves with a MANAGER
// message on the root window) and end (their window is destroyed). Only the selection's current
// owner counts, and only once it is watched: a tray that ended before its announcement was read,
// or before its window could be watched, is no tray. Off X11 there is never one.
//
// A tray may show nothing on the screen itself: KDE Plasma's X tray (xembedsniproxy) keeps each
// icon it docks in a fully transparent window of its own under all others, and hands it on to the
// status notifier watcher as an item; while no watcher runs, what it docks is seen nowhere.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>

#include <xcb/xcb.h>

class XEmbedTray : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit XEmbedTray(QObject* parent = nullptr);
    ~XEmbedTray() override;

    // The tray manager's window; 0 when no tray runs.
    xcb_window_t manager() const { return m_manager; }
    // The visual the tray asks icons to use (_NET_SYSTEM_TRAY_VISUAL); 0 when it names none.
    xcb_visualid_t visual() const;
    // Whether the tray's program has a window on the screen: viewable, larger than a pixel and
    // not fully transparent (_NET_WM_WINDOW_OPACITY 0), anywhere in the tree (a window manager
    // frames a panel's window). Asked of the server each time; false when no tray runs.
    bool showsWindows() const;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

Q_SIGNALS:
    // A tray started (each announcement counts, the same window again included) or ended. Told
    // from the event loop, never from inside the event filter: whoever hears it may make windows
    // and filters of their own, and a filter installed while Qt walks its filters makes it hand
    // the same event to this one again.
    void managerChanged();

private:
    xcb_window_t currentOwner() const;
    // The current owner, watched so that its end is heard; 0 when there is none or it ended
    // before the watch took.
    xcb_window_t watchedOwner() const;

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    xcb_atom_t m_managerAtom = XCB_ATOM_NONE;
    xcb_window_t m_manager = 0;
    QTimer m_recheck; // reads the owner again on the next turn of the event loop
};
