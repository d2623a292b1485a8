#pragma once

// What the X11 tests look at and do on the display: a user's click (through the X test
// extension), a window's properties as the server holds them, and whether a window still exists.

#include "app/X11.h"

#include <xcb/xtest.h>

#include <QByteArray>
#include <QList>
#include <QPoint>

#include <cstdlib>
#include <optional>

namespace X11Probe {

// What a user's hand does with the pointer, through the X test extension: each returns once the
// server has it.
inline void fakeInput(uint8_t type, uint8_t detail, QPoint at = {}) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, root, int16_t(at.x()), int16_t(at.y()),
                        0);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // all sent
    xcb_disconnect(c);
}

// Moves the pointer to a point of the screen and presses a button there.
inline void press(QPoint at, uint8_t button = 1) {
    fakeInput(XCB_MOTION_NOTIFY, 0, at);
    fakeInput(XCB_BUTTON_PRESS, button);
}

inline void release(uint8_t button = 1) {
    fakeInput(XCB_BUTTON_RELEASE, button);
}

// A press and release of a pointer button at a point of the screen, as a user's.
inline void click(QPoint at, uint8_t button = 1) {
    press(at, button);
    release(button);
}

// The atoms' names in a window's property of type ATOM.
inline QList<QByteArray> atomNames(xcb_window_t window, const QByteArray& property) {
    xcb_connection_t* c = X11::display()->connection;
    QList<QByteArray> names;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, X11::atom(c, property), XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) {
            xcb_get_atom_name_reply_t* name =
                xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr);
            names.append(
                QByteArray(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name)));
            std::free(name);
        }
    }
    std::free(reply);
    return names;
}

// A 32-bit property's first value, if the window has it.
inline std::optional<uint32_t> cardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    xcb_connection_t* c = X11::display()->connection;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1), nullptr);
    std::optional<uint32_t> value;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
        value = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

// Whether the window still exists on the server.
inline bool exists(xcb_window_t window) {
    xcb_connection_t* c = X11::display()->connection;
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), &error);
    const bool found = reply != nullptr;
    std::free(reply);
    std::free(error);
    return found;
}

// What a window manager sends when the user closes a window from its title bar.
inline void closeFromTitleBar(xcb_window_t window) {
    xcb_connection_t* c = X11::display()->connection;
    const uint32_t data[5] = {X11::atom(c, "WM_DELETE_WINDOW"), XCB_CURRENT_TIME, 0, 0, 0};
    X11::sendClientMessage(c, window, window, X11::atom(c, "WM_PROTOCOLS"), data);
    xcb_flush(c);
}

} // namespace X11Probe
