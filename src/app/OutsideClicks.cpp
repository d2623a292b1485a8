/*
 * Turns the X server's raw button events into pressed and released signals. The constructor finds
 * the display and the input extension and installs a native event filter; if either is missing,
 * m_connection stays null and setActive() does nothing. Events are selected on the root window
 * only between setActive(true) and setActive(false).
 */
#include "app/OutsideClicks.h"

#include "app/X11.h"

#include <QCoreApplication>

#include <xcb/xinput.h>

OutsideClicks::OutsideClicks(QObject* parent)
    : QObject(parent) {
    const std::optional<X11::Display> display = X11::display();
    if (!display)
        return;
    const xcb_query_extension_reply_t* input =
        xcb_get_extension_data(display->connection, &xcb_input_id);
    if (!input || !input->present)
        return;
    m_connection = display->connection;
    m_root = display->root;
    m_opcode = input->major_opcode;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

OutsideClicks::~OutsideClicks() {
    if (!m_connection)
        return;
    // The selection belongs to the shared connection, so it would outlast this object.
    setActive(false);
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

void OutsideClicks::setActive(bool active) {
    if (!m_connection || active == m_active)
        return;
    m_active = active;
    select(active ? XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                        XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE
                  : 0);
}

void OutsideClicks::select(uint32_t events) {
    // For the master pointers only: Qt selects its own events for every device.
    struct {
        xcb_input_event_mask_t head;
        // The mask word must directly follow the head, which announces one 32-bit word. Zero
        // clears the selection.
        uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, events};
    X11::quiet(m_connection,
               xcb_input_xi_select_events_checked(m_connection, m_root, 1, &mask.head));
    xcb_flush(m_connection);
}

bool OutsideClicks::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (!m_active || type != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off.
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
    // Extensions share this event form and number their events separately, so the opcode is
    // checked before the type.
    if (generic->extension != m_opcode)
        return false;
    const bool press = generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS;
    if (!press && generic->event_type != XCB_INPUT_RAW_BUTTON_RELEASE)
        return false;
    // A release has the press's layout.
    const auto* button = static_cast<const xcb_input_raw_button_press_event_t*>(message);
    const int which = int(button->detail);
    // Wheel steps arrive as buttons from 4 up.
    if (which >= 1 && which <= 3) {
        if (press)
            Q_EMIT pressed(which);
        else
            Q_EMIT released(which);
    }
    return false; // for other listeners; Qt does nothing with it
}
