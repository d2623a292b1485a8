#pragma once

// Whether an X tray runs on the display: the owner of the screen's system tray selection
// (_NET_SYSTEM_TRAY_S<screen>), followed as trays start (they announce themselves with a MANAGER
// message on the root window) and end (their window is destroyed). Off X11 there is never one.

#include <QAbstractNativeEventFilter>
#include <QObject>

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

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

Q_SIGNALS:
    // A tray started (each announcement counts, the same window again included) or ended.
    void managerChanged();

private:
    xcb_window_t currentOwner() const;
    void follow(xcb_window_t manager);

    xcb_connection_t* m_connection = nullptr;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    xcb_atom_t m_managerAtom = XCB_ATOM_NONE;
    xcb_window_t m_manager = 0;
};
