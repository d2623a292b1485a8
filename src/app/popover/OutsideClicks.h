#pragma once

// Hears every press and release of a pointer button anywhere on the X display while it is on,
// whichever window (or none: the bare desktop) takes it, so that a floating panel can close on a
// click outside it on desktops where such a click moves no focus, and tell one click from the
// next. It listens to the X input extension's raw button events on the root window, which reach
// every client that asks for them, on a connection of its own: catchUp() takes in, there and
// then, every press the server told of so far, so that a report of a click that comes by
// another way (the tray's, over D-Bus or on the X tray icon's window) is never read before the
// presses that came first. Off X11 it never reports.

#include "app/popover/PointerPress.h"

#include <QObject>

#include <xcb/xcb.h>

class QSocketNotifier;

class OutsideClicks : public QObject {
    Q_OBJECT
public:
    explicit OutsideClicks(QObject* parent = nullptr);
    ~OutsideClicks() override;

    void setActive(bool active);
    bool isActive() const { return m_active; }
    // Reports, before it returns, the presses and releases the server has told of until now.
    void catchUp();

Q_SIGNALS:
    // The left (1), middle (2) or right (3) button went down or up somewhere (the wheel does not
    // count), at the server's time; where, unless that is no longer known.
    void pressed(const PointerPress& press);
    void released(int button, quint32 time, std::optional<QPoint> at);

private:
    bool connect();
    void select(uint32_t events);
    // Reports what the connection has read and what waits on its socket.
    void readEvents();
    void handle(const xcb_generic_event_t* event);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    uint8_t m_opcode = 0;
    QSocketNotifier* m_notifier = nullptr;
    bool m_active = false;
    bool m_broken = false; // no X display, no input extension, or the connection failed
};
