/*
 * Looks at an X display and acts on it over one xcb connection: window properties and geometry,
 * pixels, and pointer and key events made through XTEST. Most queries send a request and wait for
 * its reply at once, so each costs a round trip and reflects the server at that moment. Requests
 * without a reply are only queued by xcb, so the input and window calls end with sync(), which
 * pushes them out and waits until the server has processed them. Apart from the connection test,
 * the methods need a display that was reached.
 */
#include "X11Screen.h"

#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// xcb allocates replies with malloc, so they are released with free and not delete. A failed
// request gives a null reply, which this holds as well.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> owned(T* reply) {
    return Reply<T>(reply, &std::free);
}

} // namespace

X11Display connectToDisplay() {
    int number = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &number);
    // xcb_connect returns an object even when it fails, and that object still has to be
    // disconnected. The caller sees the failure as a null connection.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return {};
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the screen that DISPLAY names: ":0.1" gives number 1 and one step.
    for (int i = 0; i < number; ++i)
        xcb_screen_next(&it);
    return {connection, it.data->root,
            QRect(0, 0, it.data->width_in_pixels, it.data->height_in_pixels)};
}

X11Screen::X11Screen() {
    const X11Display display = connectToDisplay();
    m_connection = display.connection;
    m_root = display.root;
    // Taken once at connection, so a later change of the screen's size does not show here.
    m_geometry = display.geometry;
}

X11Screen::~X11Screen() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

uint32_t X11Screen::atom(const char* name) {
    // The 0 asks the server to create a name it does not know yet, so a fresh name still gets a
    // valid atom and simply finds no property.
    auto reply = owned(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
}

QString X11Screen::atomName(uint32_t atom) {
    auto reply = owned(
        xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr));
    if (!reply)
        return QString();
    return QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                               xcb_get_atom_name_name_length(reply.get()));
}

// The length counts units of four bytes, so at most 16 KiB are read and a longer value is cut. A
// property of another type than asked for gives no bytes, the same as a missing one.
QByteArray X11Screen::property(WindowId window, uint32_t property, uint32_t type) {
    auto reply = owned(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 4096), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return QByteArray();
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

QList<uint32_t> X11Screen::cardinals(WindowId window, const char* name, uint32_t type) {
    const QByteArray bytes = property(window, atom(name), type);
    QList<uint32_t> values;
    // The server delivers 32-bit values in this machine's byte order, so they are read as they
    // lie. Fewer than four bytes left at the end are ignored.
    for (qsizetype at = 0; at + 4 <= bytes.size(); at += 4)
        values.append(*reinterpret_cast<const uint32_t*>(bytes.constData() + at));
    return values;
}

QRect X11Screen::workArea() {
    const QList<uint32_t> desktop = cardinals(m_root, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
    const QList<uint32_t> areas = cardinals(m_root, "_NET_WORKAREA", XCB_ATOM_CARDINAL);
    // The property holds x, y, width and height for each desktop in turn: desktop 1 starts at
    // index 4 and needs eight values. With too few, as without a window manager, the whole screen
    // counts as work area.
    const qsizetype at = 4 * (desktop.isEmpty() ? 0 : qsizetype(desktop.first()));
    if (areas.size() < at + 4)
        return m_geometry;
    return QRect(int(areas[at]), int(areas[at + 1]), int(areas[at + 2]), int(areas[at + 3]));
}

QList<WindowInfo> X11Screen::windows() {
    QList<WindowInfo> found;
    const uint32_t pidAtom = atom("_NET_WM_PID");
    const uint32_t nameAtom = atom("_NET_WM_NAME");
    const uint32_t utf8 = atom("UTF8_STRING");
    // Walks the tree breadth first. The two lists move in step, so the first of `parents` belongs
    // to the first of `pending`; an append or take on one without the other would give windows
    // wrong parents. The root only starts the walk and is not reported.
    QList<WindowId> pending{m_root};
    QList<WindowId> parents{0};
    while (!pending.isEmpty()) {
        const WindowId window = pending.takeFirst();
        const WindowId parent = parents.takeFirst();
        auto tree = owned(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!tree)
            continue; // gone meanwhile
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            pending.append(children[i]);
            parents.append(window);
        }
        if (window == m_root)
            continue;
        auto attributes = owned(xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
        auto geometry = owned(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
        // The geometry reply places a window relative to its parent. Translating its own corner
        // (0, 0) to the root gives the place on screen, inside any border.
        auto origin = owned(xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
        // A window can vanish between these requests; it is left out then, not reported half
        // filled.
        if (!attributes || !geometry || !origin)
            continue;
        WindowInfo info;
        info.id = window;
        info.parent = parent;
        info.geometry = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        info.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        info.overrideRedirect = attributes->override_redirect;
        const QByteArray pid = property(window, pidAtom, XCB_ATOM_CARDINAL);
        info.pid = pid.size() == 4 ? *reinterpret_cast<const uint32_t*>(pid.constData()) : 0;
        // WM_CLASS is two strings, each ended by a zero byte: "orvex\0Orvex\0" splits into
        // "orvex", "Orvex" and an empty rest, and the second is the class.
        const QList<QByteArray> wmClass =
            property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
        info.wmClass = wmClass.size() > 1 ? QString::fromLatin1(wmClass[1]) : QString();
        QByteArray title = property(window, nameAtom, utf8);
        // The older property serves windows that set no _NET_WM_NAME, such as those made by
        // openWindow.
        if (title.isEmpty())
            title = property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        info.title = QString::fromUtf8(title);
        found.append(info);
    }
    return found;
}

QList<WindowInfo> X11Screen::windowsOf(uint32_t pid, const QString& wmClass) {
    QList<WindowInfo> found;
    // The class decides only for a window that names no process. One that names another process
    // stays out even if its class matches.
    for (const WindowInfo& window : windows())
        if (window.pid == pid ||
            (window.pid == 0 && !wmClass.isEmpty() && window.wmClass == wmClass))
            found.append(window);
    return found;
}

QList<WindowInfo> X11Screen::viewableWindowsOf(uint32_t pid, const QString& wmClass) {
    QList<WindowInfo> found = windowsOf(pid, wmClass);
    found.removeIf([](const WindowInfo& window) { return !window.viewable; });
    return found;
}

QStringList X11Screen::netWmState(WindowId window) {
    QStringList names;
    for (const uint32_t value : cardinals(window, "_NET_WM_STATE", XCB_ATOM_ATOM))
        names.append(atomName(value));
    return names;
}

WindowId X11Screen::transientFor(WindowId window) {
    const QList<uint32_t> values = cardinals(window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
    return values.isEmpty() ? 0 : values.first();
}

WindowId X11Screen::inputFocus() {
    auto reply =
        owned(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    return reply ? reply->focus : 0;
}

bool X11Screen::hasFocus(WindowId window) {
    // The focus may sit on the window or on a window below it.
    for (WindowId at = inputFocus(); at != 0 && at != m_root;) {
        if (at == window)
            return true;
        auto tree =
            owned(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, at), nullptr));
        // Climbs one parent at a time. A window that has gone, or a focus value that is no window,
        // gives no tree, so the climb ends and the answer is false.
        at = tree ? tree->parent : 0;
    }
    return false;
}

// The window manager's word, from a property on the root; inputFocus asks the server itself, and
// the two can differ for a moment.
WindowId X11Screen::activeWindow() {
    const QList<uint32_t> values = cardinals(m_root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return values.isEmpty() ? 0 : values.first();
}

WindowId X11Screen::selectionOwner(const char* selection) {
    auto reply = owned(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, atom(selection)), nullptr));
    return reply ? reply->owner : 0;
}

bool X11Screen::pointerGrabbed() {
    // A grab of our own fails while another client holds one; taken, it is let go at once.
    auto reply = owned(xcb_grab_pointer_reply(
        m_connection,
        xcb_grab_pointer(m_connection, 0, m_root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                         XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr));
    if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
        // Waits until the grab is really gone, so that the check does not hold the pointer while
        // the next input is made.
        sync();
        return false;
    }
    // Other refusals and a missing reply count as not grabbed.
    return reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

bool X11Screen::hasWindowManager() {
    return !cardinals(m_root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).isEmpty();
}

QImage X11Screen::grab(const QRect& area) {
    // The server refuses an area that reaches outside the root. The image can therefore be smaller
    // than asked for, and for an area cut at the left or top its first pixel is the clipped
    // corner.
    const QRect clipped = area & m_geometry;
    if (clipped.isEmpty())
        return QImage();
    // A source of pixels that has been set takes the place of the X server's and gets the clipped
    // area.
    if (m_pixels)
        return m_pixels(clipped);
    auto reply = owned(xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(clipped.x()),
                      int16_t(clipped.y()), uint16_t(clipped.width()), uint16_t(clipped.height()),
                      ~0u),
        nullptr));
    // A 24-bit screen in 32 bits a pixel (what Xvfb gives).
    if (!reply || xcb_get_image_data_length(reply.get()) != clipped.width() * clipped.height() * 4)
        return QImage();
    QImage image(xcb_get_image_data(reply.get()), clipped.width(), clipped.height(),
                 clipped.width() * 4, QImage::Format_RGB32);
    // The QImage above only points into the reply, which is freed on return; the copy owns its
    // pixels.
    return image.copy();
}

void X11Screen::sync() {
    // The server answers in order, so once this reply is in, the requests sent before it have been
    // processed. That says nothing about whether other clients have handled the resulting events.
    owned(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void X11Screen::fake(uint8_t type, uint8_t detail, QPoint at) {
    // A motion goes to an absolute point on the root. Button and key events happen where the
    // pointer is, so a negative x stands for no point and is sent as no window and 0. This only
    // queues the event; the caller syncs.
    xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME,
                        at.x() < 0 ? uint32_t(XCB_WINDOW_NONE) : m_root,
                        int16_t(std::max(at.x(), 0)), int16_t(std::max(at.y(), 0)), 0);
}

void X11Screen::click(QPoint at, int button) {
    press(at, button);
    // Holds the button for a moment, so that press and release are not one instant.
    QThread::msleep(50);
    release(button);
}

void X11Screen::press(QPoint at, int button) {
    fake(XCB_MOTION_NOTIFY, 0, at);
    sync();
    // A pointer that has just arrived is a hover first, for the toolkits that look.
    QThread::msleep(50);
    fake(XCB_BUTTON_PRESS, uint8_t(button));
    sync();
}

void X11Screen::release(int button) {
    fake(XCB_BUTTON_RELEASE, uint8_t(button));
    sync();
}

void X11Screen::move(QPoint at) {
    fake(XCB_MOTION_NOTIFY, 0, at);
    sync();
}

void X11Screen::doubleClick(QPoint at) {
    fake(XCB_MOTION_NOTIFY, 0, at);
    sync();
    QThread::msleep(50);
    for (int i = 0; i < 2; ++i) {
        fake(XCB_BUTTON_PRESS, 1);
        fake(XCB_BUTTON_RELEASE, 1);
        sync();
        // The two clicks are about 60 ms apart, well within the interval toolkits commonly allow
        // for a double click.
        QThread::msleep(60);
    }
}

void X11Screen::key(uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    const uint8_t first = setup->min_keycode;
    const uint8_t count = uint8_t(setup->max_keycode - first + 1);
    auto mapping = owned(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, first, count), nullptr));
    if (!mapping)
        return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    for (int code = 0; code < count; ++code) {
        // Each keycode has a row of perCode symbols, and only the first, the one without
        // modifiers, is compared. A symbol that needs Shift, such as a capital letter on a usual
        // layout, is not found and nothing is sent. With min_keycode 8 and 7 symbols a row, code 2
        // looks at index 14 and stands for keycode 10.
        if (syms[code * perCode] != keysym)
            continue;
        fake(XCB_KEY_PRESS, uint8_t(first + code));
        sync();
        fake(XCB_KEY_RELEASE, uint8_t(first + code));
        sync();
        return;
    }
}

void X11Screen::iconify(WindowId window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_CHANGE_STATE");
    message.data.data32[0] = 3; // IconicState
    // Sent to the root with these masks so that it reaches the window manager, which does the
    // iconifying; without one nothing happens.
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    sync();
}

WindowId X11Screen::openWindow(const QRect& area, const QString& title) {
    const WindowId window = xcb_generate_id(m_connection);
    const uint32_t white = 0xffffff;
    xcb_generic_error_t* error = xcb_request_check(
        m_connection,
        xcb_create_window_checked(m_connection, XCB_COPY_FROM_PARENT, window, m_root,
                                  int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()),
                                  uint16_t(area.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                  XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &white));
    // The create request is checked, so a refused window is known here and reported as 0 before
    // anything is set on it.
    if (error) {
        std::free(error);
        return 0;
    }
    const QByteArray name = title.toUtf8();
    // The title goes in as UTF-8 bytes, and windows() decodes WM_NAME as UTF-8, so it reads back
    // unchanged.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, uint32_t(name.size()), name.constData());
    // WM_NORMAL_HINTS: the place and size are the user's (USPosition, USSize), which the window
    // manager keeps.
    uint32_t hints[18] = {};
    // The flags say which of the 18 words count; the rest stay zero and are ignored.
    hints[0] = 1 | 2;
    hints[1] = uint32_t(area.x());
    hints[2] = uint32_t(area.y());
    hints[3] = uint32_t(area.width());
    hints[4] = uint32_t(area.height());
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    // Comes after the properties, because a window manager reads them when it takes the window in.
    xcb_map_window(m_connection, window);
    // With a window manager the map request goes to it first, so the window may not be viewable
    // yet when this returns.
    sync();
    return window;
}

void X11Screen::closeWindow(WindowId window) {
    // Destroys the window outright, without the request to close that a window manager would send.
    xcb_destroy_window(m_connection, window);
    sync();
}
