#include "app/X11.h"

#include "app/popover/PointerPress.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace X11 {

std::optional<Display> display() {
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = app ? app->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    // The screen the display's name asks for, as the connection was opened with.
    int screen = 0;
    char* host = nullptr;
    int number = 0;
    if (xcb_parse_display(nullptr, &host, &number, &screen) == 0)
        screen = 0;
    std::free(host);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen && it.rem > 0; ++i)
        xcb_screen_next(&it);
    if (it.rem <= 0)
        return std::nullopt;
    return Display{connection, screen, it.data->root};
}

xcb_atom_t atom(xcb_connection_t* connection, const QByteArray& name) {
    xcb_generic_error_t* error = nullptr;
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()),
        &error);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    std::free(error);
    return found;
}

QByteArray property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                    xcb_atom_t type) {
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 64), &error);
    std::free(error);
    QByteArray bytes;
    if (reply && reply->type == type)
        bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return bytes;
}

void quiet(xcb_connection_t* connection, xcb_void_cookie_t request) {
    xcb_discard_reply(connection, request.sequence);
}

bool addEventMask(xcb_connection_t* connection, xcb_window_t window, uint32_t mask) {
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), &error);
    std::free(error);
    if (!reply)
        return false;
    const uint32_t wanted = reply->your_event_mask | mask;
    const bool selected = wanted == reply->your_event_mask;
    std::free(reply);
    if (selected)
        return true;
    // Checked: the window may have gone since the question.
    error = xcb_request_check(connection, xcb_change_window_attributes_checked(
                                              connection, window, XCB_CW_EVENT_MASK, &wanted));
    const bool ok = error == nullptr;
    std::free(error);
    return ok;
}

std::optional<QPoint> pointerAt(xcb_connection_t* connection, xcb_window_t root, uint32_t time) {
    // The record holds an entry for each motion (and each press or release) with its time, the
    // latest as many as the server keeps. The X server writes a motion's entry before it moves the
    // pointer, so an entry holds where the pointer was until that motion; a button's entry names
    // no place (0, 0). So the pointer was where the first motion after `time` took it from, or,
    // when it has not moved since, where it is now; unless the record is full and begins after
    // `time`: then the motions since are not all there, and the place is unknown.
    const uint32_t kept = xcb_get_setup(connection)->motion_buffer_size;
    xcb_get_motion_events_reply_t* record = xcb_get_motion_events_reply(
        connection, xcb_get_motion_events(connection, root, 1, XCB_CURRENT_TIME), nullptr);
    if (!record)
        return std::nullopt;
    const xcb_timecoord_t* entries = xcb_get_motion_events_events(record);
    const int count = xcb_get_motion_events_events_length(record);
    // A full record keeps one entry fewer than the server says it keeps. Within a millisecond
    // only the event's own entry tells that the record reaches back to it.
    const bool full = count > 0 && uint32_t(count) + 1 >= kept;
    bool reachesBack = !full || serverMsSince(entries[0].time, time) > 0;
    for (int i = 0; i < count && !reachesBack; ++i)
        reachesBack = entries[i].time == time && entries[i].x == 0 && entries[i].y == 0;
    std::optional<QPoint> found;
    for (int i = 0; i < count && reachesBack && !found; ++i) {
        const bool motion = entries[i].x != 0 || entries[i].y != 0;
        if (motion && serverMsSince(time, entries[i].time) > 0)
            found = QPoint(entries[i].x, entries[i].y);
    }
    std::free(record);
    if (found || !reachesBack)
        return found;
    return pointer(connection, root);
}

std::optional<QPoint> pointer(xcb_connection_t* connection, xcb_window_t root) {
    xcb_query_pointer_reply_t* now =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr);
    std::optional<QPoint> at;
    if (now)
        at = QPoint(now->root_x, now->root_y);
    std::free(now);
    return at;
}

namespace {

qreal pixelRatio() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

} // namespace

QPoint toLogical(QPoint native) {
    const qreal ratio = pixelRatio();
    return QPoint(qRound(native.x() / ratio), qRound(native.y() / ratio));
}

std::optional<QPoint> toLogical(const std::optional<QPoint>& native) {
    if (!native)
        return std::nullopt;
    return toLogical(*native);
}

QRect toLogical(const QRect& native) {
    const qreal ratio = pixelRatio();
    return QRect(toLogical(native.topLeft()),
                 QSize(qRound(native.width() / ratio), qRound(native.height() / ratio)));
}

void sendClientMessage(xcb_connection_t* connection, xcb_window_t to, xcb_window_t window,
                       xcb_atom_t type, const uint32_t (&data)[5], uint32_t eventMask) {
    // xcb_send_event sends 32 bytes whatever the event's type.
    char buffer[32] = {};
    auto* message = reinterpret_cast<xcb_client_message_event_t*>(buffer);
    message->response_type = XCB_CLIENT_MESSAGE;
    message->format = 32;
    message->window = window;
    message->type = type;
    std::memcpy(message->data.data32, data, sizeof(data));
    quiet(connection, xcb_send_event_checked(connection, 0, to, eventMask, buffer));
}

void keepOffTaskbars(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const QByteArray held = property(connection, window, state, XCB_ATOM_ATOM);
    const auto* first = reinterpret_cast<const xcb_atom_t*>(held.constData());
    std::vector<xcb_atom_t> states(first, first + held.size() / qsizetype(sizeof(xcb_atom_t)));
    for (const char* name :
         {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_STICKY"}) {
        const xcb_atom_t wanted = atom(connection, name);
        if (wanted != XCB_ATOM_NONE &&
            std::find(states.begin(), states.end(), wanted) == states.end())
            states.push_back(wanted);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.data());
    const uint32_t everyDesktop = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                        atom(connection, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &everyDesktop);
}

} // namespace X11
