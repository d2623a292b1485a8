/*
 * Collects window events from the X server into one list that only grows. The watch calls choose
 * what the server sends, and nothing is read until events() is called, which makes a round trip,
 * drains the queue and returns a copy of the list. What happened before a watch call is not heard.
 */
#include "X11Events.h"

#include <QElapsedTimer>

#include <xcb/xcb.h>

#include <cstdlib>

X11Events::X11Events() {
    const X11Display display = connectToDisplay();
    m_connection = display.connection;
    m_root = display.root;
    // The mask covers the bits a client picks itself. With a mask of 0x1fffff, clientOf turns
    // window 0x1a00007 into 0x1a00000, the same for each window of that client.
    if (m_connection)
        m_idMask = xcb_get_setup(m_connection)->resource_id_mask;
}

X11Events::~X11Events() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

qint64 X11Events::now() {
    QElapsedTimer steady;
    steady.start();
    // The start of a timer begun just now, counted from the clock's own reference: two results can
    // be subtracted, but neither is a time of day.
    return steady.msecsSinceReference();
}

void X11Events::select(WindowId window, uint32_t mask) {
    // Checked, so that it has been carried out when this returns.
    xcb_generic_error_t* error = xcb_request_check(
        m_connection,
        xcb_change_window_attributes_checked(m_connection, window, XCB_CW_EVENT_MASK, &mask));
    // An error, such as for a window that is already gone, is dropped without a sign to the
    // caller; no events then come from that window.
    std::free(error);
}

void X11Events::watchChildren(WindowId window) {
    select(window, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
}

void X11Events::watch(WindowId window) {
    select(window, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
}

void X11Events::watchFocus(WindowId window) {
    select(window, XCB_EVENT_MASK_FOCUS_CHANGE);
}

void X11Events::read() {
    // A round trip: the events of every request the server carried out before it are in.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        WindowEvent heard{};
        bool known = true;
        // The top bit marks an event that a client sent with SendEvent. Masked off, such an event
        // is recorded like one from the server.
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            const auto* created = reinterpret_cast<const xcb_create_notify_event_t*>(event);
            heard = {WindowEvent::Kind::created, created->window, created->parent,
                     bool(created->override_redirect)};
            break;
        }
        case XCB_DESTROY_NOTIFY:
            heard = {WindowEvent::Kind::destroyed,
                     reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window};
            break;
        case XCB_REPARENT_NOTIFY: {
            // The `window` field is the one that moved; `event` in the same struct would be the
            // window being watched.
            const auto* moved = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
            heard = {WindowEvent::Kind::reparented, moved->window, moved->parent,
                     bool(moved->override_redirect)};
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto* mapped = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            heard = {WindowEvent::Kind::mapped, mapped->window, 0, bool(mapped->override_redirect)};
            break;
        }
        case XCB_FOCUS_IN: {
            // The focus on the window itself, not on the root with the pointer over the window.
            const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
            known = focus->detail != XCB_NOTIFY_DETAIL_POINTER;
            heard = {WindowEvent::Kind::focused, focus->event};
            break;
        }
        case XCB_UNMAP_NOTIFY:
            heard = {WindowEvent::Kind::unmapped,
                     reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window};
            break;
        default:
            known = false;
            break;
        }
        std::free(event);
        if (!known)
            continue;
        // Events drained in one call get nearly the same time, however far apart they happened, so
        // a test that needs times has to poll often.
        heard.heardMs = now();
        m_events.append(heard);
    }
}

QList<WindowEvent> X11Events::events() {
    if (m_connection)
        read();
    return m_events;
}

QList<WindowEvent> X11Events::events(WindowEvent::Kind kind) {
    // Reads and keeps events of all kinds, and filters only the copy, so asking for one kind loses
    // nothing of the others.
    QList<WindowEvent> found = events();
    found.removeIf([kind](const WindowEvent& event) { return event.kind != kind; });
    return found;
}
