/*
 * Keeps one bare xcb window docked in the current X tray and paints the icon into it. follow()
 * runs at the start and at each change of tray manager: it drops the old window and, if there is a
 * manager, dock() makes a new one and asks for it to be taken in. The request is only a wish;
 * m_embedded turns true when the window is seen reparented away from the root. From then on the
 * native event filter drives everything: exposure and resizing paint, presses become activated(),
 * and the end of the tray clears the state through forget().
 */
#include "app/tray/XEmbedIcon.h"

#include "app/X11.h"

#include <QCoreApplication>
#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QToolTip>

#include <cstdlib>

namespace {

// The system tray protocol's request and the XEmbed flag that asks the tray to map the window.
constexpr uint32_t requestDock = 0;
constexpr uint32_t xembedVersion = 0;
constexpr uint32_t xembedMapped = 1;
constexpr int tipDelayMs = 700;
constexpr uint16_t startSide = 22; // until the tray gives its size

// The depth of a visual of the screen; 0 when the screen has no such visual.
uint8_t depthOf(xcb_connection_t* connection, xcb_window_t root, xcb_visualid_t visual) {
    // A visual id means nothing without its depth, and the server lists visuals grouped by depth,
    // so the root's screen is searched depth by depth.
    for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(xcb_get_setup(connection)); s.rem;
         xcb_screen_next(&s)) {
        if (s.data->root != root)
            continue;
        for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(s.data); d.rem;
             xcb_depth_next(&d))
            for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem;
                 xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return d.data->depth;
    }
    return 0;
}

void setText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
             xcb_atom_t type, const QByteArray& text) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        uint32_t(text.size()), text.constData());
}

} // namespace

XEmbedIcon::XEmbedIcon(XEmbedTray& tray, QIcon icon, QString toolTip, QObject* parent)
    : QObject(parent)
    , m_tray(tray)
    , m_icon(std::move(icon))
    , m_toolTip(std::move(toolTip)) {
    m_tip.setSingleShot(true);
    m_tip.setInterval(tipDelayMs);
    connect(&m_tip, &QTimer::timeout, this,
            [this] { QToolTip::showText(QCursor::pos(), m_toolTip); });
    const std::optional<X11::Display> display = X11::display();
    // Without an X display there is no filter and no window, and the destructor has nothing to
    // undo.
    if (!display)
        return;
    m_connection = display->connection;
    m_root = display->root;
    // The window has no Qt counterpart, so its events can only be picked out of the application's
    // native event stream.
    QCoreApplication::instance()->installNativeEventFilter(this);
    connect(&m_tray, &XEmbedTray::managerChanged, this, &XEmbedIcon::follow);
    follow();
}

XEmbedIcon::~XEmbedIcon() {
    if (!m_connection)
        return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    hideTip();
    undock();
    xcb_flush(m_connection);
}

void XEmbedIcon::follow() {
    // Not asked again while the tray holds it; a tray that has not taken it yet may be a new
    // one with the old one's window id, which never saw the request.
    if (m_window && m_embedded && m_dockedWith == m_tray.manager())
        return;
    // Remembered first, because undock() clears m_embedded. The signal goes out after dock(), when
    // the new window is already in place and waiting to be taken in.
    const bool was = m_embedded;
    undock();
    if (m_tray.manager())
        dock();
    if (was)
        Q_EMIT dockedChanged();
}

void XEmbedIcon::dock() {
    const xcb_visualid_t trayVisual = m_tray.visual();
    const uint8_t trayDepth = trayVisual ? depthOf(m_connection, m_root, trayVisual) : 0;
    // Only a 32-bit visual gives the window an alpha channel. With no visual named, the depth is 0
    // and the opaque way is taken.
    m_alpha = trayDepth == 32;
    m_window = xcb_generate_id(m_connection);
    // Override-redirect: should the tray end and give the window back to the root, no window
    // manager frames it before it is gone.
    const uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                            XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_ENTER_WINDOW |
                            XCB_EVENT_MASK_LEAVE_WINDOW;
    if (m_alpha) {
        m_colormap = xcb_generate_id(m_connection);
        xcb_create_colormap(m_connection, XCB_COLORMAP_ALLOC_NONE, m_colormap, m_root, trayVisual);
        // The values must stand in the order of their mask bits, lowest first. The border pixel
        // and colormap are not optional here: a window whose depth differs from its parent's is
        // refused with a match error without them.
        const uint32_t values[] = {0, 0, 1, events, m_colormap};
        xcb_create_window(m_connection, 32, m_window, m_root, 0, 0, startSide, startSide, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, trayVisual,
                          XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                              XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
                          values);
        m_depth = 32;
    } else {
        // The tray's background shows through where the icon is transparent.
        const uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, 1, events};
        // The depth is copied from the root, since a parent-relative background requires the
        // window and its parent to have the same depth.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, startSide,
                          startSide, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                          values);
        m_depth = 0; // read from the first image
    }
    m_gc = xcb_generate_id(m_connection);
    xcb_create_gc(m_connection, m_gc, m_window, 0, nullptr);
    // Holds until the first ConfigureNotify with another size.
    m_size = QSize(startSide, startSide);

    const uint32_t info[] = {xembedVersion, xembedMapped};
    const xcb_atom_t infoAtom = X11::atom(m_connection, "_XEMBED_INFO");
    // Set before the dock request, so that the tray finds it when it looks at the window. This
    // class never maps the window itself; the flag leaves that to the tray.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, infoAtom, infoAtom, 32, 2,
                        info);
    // The size it asks for: trays that follow the client's wish would give it a pixel otherwise.
    constexpr uint32_t minSize = 16;   // PMinSize
    constexpr uint32_t baseSize = 256; // PBaseSize
    uint32_t hints[18] = {minSize | baseSize};
    hints[5] = hints[6] = hints[15] = hints[16] = startSide; // the minimum and base sizes
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    // WM_CLASS is two strings, each ended by a zero byte, so the last zero is written out to be
    // counted in the 12 bytes sent.
    setText(m_connection, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
            QByteArrayLiteral("orvex\0Orvex\0"));
    setText(m_connection, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "Orvex");
    setText(m_connection, m_window, X11::atom(m_connection, "_NET_WM_NAME"),
            X11::atom(m_connection, "UTF8_STRING"), "Orvex");

    // follow() compares this with the current manager to tell whether the window already sits in
    // the right tray.
    m_dockedWith = m_tray.manager();
    const uint32_t request[] = {XCB_CURRENT_TIME, requestDock, m_window, 0, 0};
    X11::sendClientMessage(m_connection, m_dockedWith, m_dockedWith,
                           X11::atom(m_connection, "_NET_SYSTEM_TRAY_OPCODE"), request);
    xcb_flush(m_connection);
}

void XEmbedIcon::undock() {
    if (!m_window)
        return;
    // The graphics context is a server resource of its own and does not go with the window.
    xcb_free_gc(m_connection, m_gc);
    // The tray may have destroyed it with its own window already.
    X11::quiet(m_connection, xcb_destroy_window_checked(m_connection, m_window));
    forget();
}

// Clears the state without touching the window, so it serves both after destroying it and on
// hearing that it was destroyed. With m_window at 0 the event filter ignores whatever still
// arrives for the old window. It emits nothing: telling listeners is left to the caller.
void XEmbedIcon::forget() {
    if (m_colormap)
        xcb_free_colormap(m_connection, m_colormap);
    xcb_flush(m_connection);
    m_window = 0;
    m_gc = 0;
    m_colormap = 0;
    m_dockedWith = 0;
    m_embedded = false;
}

QRect XEmbedIcon::geometry() const {
    if (!m_embedded)
        return {};
    xcb_generic_error_t* error = nullptr;
    // Translating the window's own corner (0, 0) gives its place on the root, however deeply the
    // tray has nested it. This waits for the server, and there is no reply if the window has gone.
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, m_window, m_root, 0, 0), &error);
    std::free(error);
    if (!at)
        return {};
    const QRect native(at->dst_x, at->dst_y, m_size.width(), m_size.height());
    std::free(at);
    // Screen pixels to the device-independent ones the popover is placed in.
    return X11::toLogical(native);
}

void XEmbedIcon::paint() {
    if (!m_embedded || m_size.isEmpty())
        return;
    const int w = m_size.width();
    const int h = m_size.height();
    QImage image;
    if (m_alpha) {
        image = QImage(m_size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    } else {
        // What the tray shows behind the window, to draw the icon over.
        X11::quiet(m_connection, xcb_clear_area_checked(m_connection, 0, m_window, 0, 0, 0, 0));
        xcb_generic_error_t* error = nullptr;
        xcb_get_image_reply_t* under =
            xcb_get_image_reply(m_connection,
                                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, 0,
                                              0, uint16_t(w), uint16_t(h), ~0u),
                                &error);
        std::free(error);
        // The server refuses to read a window that is not viewable. Nothing is drawn then, and a
        // later Expose paints again.
        if (!under)
            return;
        const int length = xcb_get_image_data_length(under);
        // At 22 by 22 pixels the reply must hold 22 * 22 * 4 = 1936 bytes; other layouts are not
        // read.
        if (under->depth == 24 && length == w * h * 4) {
            m_depth = 24;
            // The QImage only borrows the reply's memory, so it is copied before the reply is
            // freed.
            image = QImage(xcb_get_image_data(under), w, h, w * 4, QImage::Format_RGB32).copy();
        }
        std::free(under);
        if (image.isNull())
            return; // a screen format other than 32 bits a pixel: the tray's background stays
    }
    {
        QPainter painter(&image);
        // The icon stays square and centred: in a 30 by 22 window it is 22 wide and starts at x =
        // 4.
        const int side = std::min(w, h);
        const QPixmap picture = m_icon.pixmap(QSize(side, side), 1.0);
        painter.drawPixmap((w - picture.width()) / 2, (h - picture.height()) / 2, picture);
    }
    // The depth sent must match the window's. Without alpha, m_depth is 24 by now, as an image was
    // made only in that case.
    X11::quiet(m_connection,
               xcb_put_image_checked(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, m_gc,
                                     uint16_t(w), uint16_t(h), 0, 0, 0, m_alpha ? 32 : m_depth,
                                     uint32_t(image.sizeInBytes()), image.constBits()));
    xcb_flush(m_connection);
}

void XEmbedIcon::hideTip() {
    m_tip.stop();
    // Qt shows one tooltip for the whole program, so it is hidden only if the text is this icon's.
    if (QToolTip::isVisible() && QToolTip::text() == m_toolTip)
        QToolTip::hideText();
}

bool XEmbedIcon::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t" || !m_window)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client. It is masked off, so that a sent
    // ConfigureNotify, 22 + 128 = 150, is handled like the server's own.
    switch (event->response_type & 0x7f) {
    case XCB_EXPOSE: {
        const auto* exposed = static_cast<const xcb_expose_event_t*>(message);
        if (exposed->window != m_window)
            return false;
        // The count says how many Expose events of the same batch follow. paint() redraws the
        // whole window, so once, at the last, is enough.
        if (exposed->count == 0)
            paint();
        return true;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto* configured = static_cast<const xcb_configure_notify_event_t*>(message);
        if (configured->window != m_window)
            return false;
        const QSize size(configured->width, configured->height);
        // A mere move also arrives here and needs no repaint.
        if (size != m_size) {
            m_size = size;
            paint();
        }
        return true;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto* moved = static_cast<const xcb_reparent_notify_event_t*>(message);
        if (moved->window != m_window)
            return false;
        const bool embedded = moved->parent != m_root;
        // A tray may move the window between parents of its own; that changes nothing for
        // listeners.
        if (embedded == m_embedded)
            return true;
        if (embedded) {
            m_embedded = true;
            Q_EMIT dockedChanged();
        } else {
            // The tray ended and the window came back to the root: it goes too.
            undock();
            Q_EMIT dockedChanged();
        }
        return true;
    }
    case XCB_DESTROY_NOTIFY:
        if (static_cast<const xcb_destroy_notify_event_t*>(message)->window != m_window)
            return false;
        // Destroyed with the tray that held it.
        xcb_free_gc(m_connection, m_gc);
        forget();
        Q_EMIT dockedChanged();
        return true;
    case XCB_MAP_NOTIFY:
        return static_cast<const xcb_map_notify_event_t*>(message)->window == m_window;
    case XCB_BUTTON_PRESS: {
        const auto* press = static_cast<const xcb_button_press_event_t*>(message);
        if (press->event != m_window)
            return false;
        hideTip();
        switch (press->detail) {
        case 1:
            Q_EMIT activated(QSystemTrayIcon::Trigger, press->time);
            break;
        case 2:
            Q_EMIT activated(QSystemTrayIcon::MiddleClick, press->time);
            break;
        case 3:
            Q_EMIT activated(QSystemTrayIcon::Context, press->time);
            break;
        default: // the wheel
            break;
        }
        return true;
    }
    case XCB_ENTER_NOTIFY:
        if (static_cast<const xcb_enter_notify_event_t*>(message)->event != m_window)
            return false;
        // The tooltip comes only if the pointer stays for the delay; leaving or pressing a button
        // stops the timer.
        m_tip.start();
        return true;
    case XCB_LEAVE_NOTIFY:
        if (static_cast<const xcb_leave_notify_event_t*>(message)->event != m_window)
            return false;
        hideTip();
        return true;
    default:
        return false;
    }
}
