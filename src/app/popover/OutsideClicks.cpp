#include "app/popover/OutsideClicks.h"

#include "app/X11.h"

#include <QSocketNotifier>

#include <xcb/xinput.h>

#include <cstdlib>

OutsideClicks::OutsideClicks(QObject* parent)
    : QObject(parent)
    , m_broken(!X11::display()) {}

OutsideClicks::~OutsideClicks() {
    delete m_notifier; // before the socket it watches
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool OutsideClicks::connect() {
    if (m_connection || m_broken)
        return m_connection != nullptr;
    // Opened at the first use: a program whose panel never shows needs none. The display is the
    // one Qt opened, named by the environment as Qt's was.
    m_broken = true;
    const std::optional<X11::Display> display = X11::display();
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (!display || xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    // The server must hear which version of the input extension the connection speaks before
    // it takes a selection of its events.
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(connection, &xcb_input_id);
    xcb_input_xi_query_version_reply_t* version = nullptr;
    if (input && input->present)
        version = xcb_input_xi_query_version_reply(
            connection, xcb_input_xi_query_version(connection, 2, 2), nullptr);
    const bool speaks = version && version->major_version >= 2;
    std::free(version);
    if (!speaks) {
        xcb_disconnect(connection);
        return false;
    }
    m_connection = connection;
    m_root = display->root;
    m_opcode = input->major_opcode;
    m_broken = false;
    m_notifier =
        new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this);
    QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
    return true;
}

void OutsideClicks::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    if (!connect())
        return;
    if (active) {
        select(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
               XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE);
        xcb_flush(m_connection);
        return;
    }
    select(0);
    // What the server sent before it took that in is let go unread: turned on again later, the
    // connection must not report old presses as new ones.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    readEvents();
}

void OutsideClicks::select(uint32_t events) {
    // For the master pointers: one press is reported once, not once for each device under it.
    struct {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, events};
    X11::quiet(m_connection,
               xcb_input_xi_select_events_checked(m_connection, m_root, 1, &mask.head));
}

void OutsideClicks::catchUp() {
    if (!m_active || !m_connection)
        return;
    // The answer comes after every event the server sent before it.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    readEvents();
}

void OutsideClicks::readEvents() {
    while (m_connection) {
        xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
        if (!event)
            break;
        if (m_active)
            handle(event);
        std::free(event);
    }
    if (m_connection && xcb_connection_has_error(m_connection)) {
        // The server went away: nothing more will be heard.
        delete m_notifier;
        m_notifier = nullptr;
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        m_broken = true;
    }
}

void OutsideClicks::handle(const xcb_generic_event_t* event) {
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return;
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->extension != m_opcode)
        return;
    const bool press = generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS;
    if (!press && generic->event_type != XCB_INPUT_RAW_BUTTON_RELEASE)
        return;
    // A release has the press's layout.
    const auto* button = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
    const int which = int(button->detail);
    if (which < 1 || which > 3)
        return;
    // The raw event says when, not where.
    const std::optional<QPoint> at =
        X11::toLogical(X11::pointerAt(m_connection, m_root, button->time));
    if (press)
        Q_EMIT pressed(PointerPress{which, at, button->time});
    else
        Q_EMIT released(which, button->time, at);
}
