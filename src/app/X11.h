#pragma once

// The program's X connection, where it runs on an X server (Qt's xcb platform): the connection
// Qt opened, the screen the display names and its root window. Elsewhere (Wayland, off screen)
// there is none and the X parts of the tray and the popover do nothing.

#include <xcb/xcb.h>

#include <QByteArray>
#include <QPoint>
#include <QRect>

#include <optional>

namespace X11 {

struct Display {
    xcb_connection_t* connection;
    int screen;
    xcb_window_t root;
};

std::optional<Display> display();

// The atom of that name, made when missing; XCB_ATOM_NONE when the server does not answer.
xcb_atom_t atom(xcb_connection_t* connection, const QByteArray& name);

// A property's value as the server holds it (at most 64 32-bit units); empty when the window or
// the property is missing, or the property has another type.
QByteArray property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                    xcb_atom_t type);

// Lets a request on a window that may be gone by now (another client's, or ours that a tray
// destroyed with its own) fail quietly: its error is dropped rather than reported.
void quiet(xcb_connection_t* connection, xcb_void_cookie_t request);

// Adds events to what this connection selects on a window, keeping what it selected before
// (Qt's own choice on the root window among them). False when the window is gone (another
// client's may end at any time): then nothing is selected and nothing will be heard from it.
bool addEventMask(xcb_connection_t* connection, xcb_window_t window, uint32_t mask);

// Where the pointer was at a server time (an input event's), in root coordinates: read from the
// server's record of the pointer's motion, so that an event read late still tells where it
// happened. Nothing when the record no longer reaches back that far (a busy program, a fast
// mouse) or the server does not answer: the place is unknown then.
std::optional<QPoint> pointerAt(xcb_connection_t* connection, xcb_window_t root, uint32_t time);

// Where the pointer is now, in root coordinates; nothing when the server does not answer.
std::optional<QPoint> pointer(xcb_connection_t* connection, xcb_window_t root);

// A point or a rectangle in root coordinates (the screen's pixels, as the X server and the trays
// give them) in the device-independent pixels windows are placed in.
QPoint toLogical(QPoint native);
std::optional<QPoint> toLogical(const std::optional<QPoint>& native);
QRect toLogical(const QRect& native);

// Sends a 32-bit client message of that type about `window` to `to`.
void sendClientMessage(xcb_connection_t* connection, xcb_window_t to, xcb_window_t window,
                       xcb_atom_t type, const uint32_t (&data)[5], uint32_t eventMask = 0);

// Before a window is mapped: asks the window manager to keep it out of task bars and pagers and
// show it on every desktop. The states join those the window has (Qt keeps them when it adds
// its own at the map).
void keepOffTaskbars(xcb_connection_t* connection, xcb_window_t window);

} // namespace X11
