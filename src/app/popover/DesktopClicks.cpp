#include "app/popover/DesktopClicks.h"

#include "app/X11.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <cstdlib>

namespace {

const QString shellService = QStringLiteral("org.gnome.Shell");
const QString shellPath = QStringLiteral("/org/gnome/Shell");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// A 32-bit TrueColor visual of the screen: a window of it is transparent where its pixels are 0.
xcb_visualid_t alphaVisual(xcb_connection_t* connection, xcb_window_t root) {
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
         screen.rem > 0; xcb_screen_next(&screen)) {
        if (screen.data->root != root)
            continue;
        for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen.data);
             depth.rem > 0; xcb_depth_next(&depth)) {
            if (depth.data->depth != 32)
                continue;
            for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data);
                 visual.rem > 0; xcb_visualtype_next(&visual))
                if (visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR)
                    return visual.data->visual_id;
        }
    }
    return XCB_NONE;
}

} // namespace

DesktopClicks::DesktopClicks(QObject* parent)
    : QObject(parent) {
    if (const std::optional<X11::Display> display = X11::display()) {
        m_connection = display->connection;
        m_root = display->root;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

DesktopClicks::~DesktopClicks() {
    if (!m_connection)
        return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    if (m_window) {
        X11::quiet(m_connection, xcb_destroy_window_checked(m_connection, m_window));
        xcb_flush(m_connection);
    }
}

void DesktopClicks::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    if (active && !m_listening) {
        // Once, at the first use: the bus looks the name's owner up while it connects.
        m_listening = QDBusConnection::sessionBus().connect(
            shellService, shellPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
            SLOT(shellChanged(QString, QVariantMap, QStringList)));
    }
    if (active && onShellOverWayland()) {
        showWindow();
        leaveOverview();
    } else if (!active && m_shown) {
        xcb_unmap_window(m_connection, m_window);
        xcb_flush(m_connection);
        m_shown = false;
    }
}

bool DesktopClicks::onShellOverWayland() const {
    if (!m_connection || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    const QByteArray check = X11::property(
        m_connection, m_root, X11::atom(m_connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (check.size() != 4)
        return false;
    const QByteArray name = X11::property(
        m_connection, *reinterpret_cast<const xcb_window_t*>(check.constData()),
        X11::atom(m_connection, "_NET_WM_NAME"), X11::atom(m_connection, "UTF8_STRING"));
    return name == "GNOME Shell";
}

void DesktopClicks::showWindow() {
    if (!m_window && !makeWindow())
        return;
    // The whole screen, as large as it is now.
    xcb_get_geometry_reply_t* root =
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_root), nullptr);
    if (!root)
        return;
    const uint32_t geometry[] = {0, 0, root->width, root->height};
    std::free(root);
    xcb_configure_window(m_connection, m_window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         geometry);
    // The window manager may drop the states at a withdraw: set them before every map.
    X11::keepOffTaskbars(m_connection, m_window);
    xcb_map_window(m_connection, m_window);
    xcb_flush(m_connection);
    m_shown = true;
}

void DesktopClicks::leaveOverview() {
    // The shell starts a session in its overview, and its top bar, the tray icons among them, stays
    // in sight there. The overview covers the desktop and the windows: there the popover would
    // open unseen and without the focus, and the first click on the "desktop" would only close the
    // overview, with the popover left open on the desktop. Leaving the overview shows the popover
    // and the desktop under it; the shell does nothing when the overview is not shown. Only the
    // shell itself may answer, never a service started for the call.
    QDBusMessage leave = QDBusMessage::createMethodCall(shellService, shellPath,
                                                        propertiesInterface, QStringLiteral("Set"));
    leave << shellService << QStringLiteral("OverviewActive")
          << QVariant::fromValue(QDBusVariant(false));
    leave.setAutoStartService(false);
    QDBusConnection::sessionBus().send(leave);
}

bool DesktopClicks::makeWindow() {
    const xcb_visualid_t visual = alphaVisual(m_connection, m_root);
    if (visual == XCB_NONE)
        return false;
    const xcb_colormap_t colormap = xcb_generate_id(m_connection);
    xcb_create_colormap(m_connection, XCB_COLORMAP_ALLOC_NONE, colormap, m_root, visual);
    m_window = xcb_generate_id(m_connection);
    // In the order of their bits: background and border fully transparent, presses wanted.
    const uint32_t values[] = {0, 0, XCB_EVENT_MASK_BUTTON_PRESS, colormap};
    xcb_create_window(
        m_connection, 32, m_window, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
        XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
    xcb_free_colormap(m_connection, colormap); // the window keeps it
    const xcb_atom_t desktop = X11::atom(m_connection, "_NET_WM_WINDOW_TYPE_DESKTOP");
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window,
                        X11::atom(m_connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                        &desktop);
    // WM_HINTS with the input hint false: a press there moves no focus away from the popover.
    const uint32_t hints[9] = {1, 0};
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_HINTS,
                        XCB_ATOM_WM_HINTS, 32, 9, hints);
    const char name[] = "Orvex";
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, sizeof(name) - 1, name);
    return true;
}

bool DesktopClicks::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (!m_shown || type != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_BUTTON_PRESS)
        return false;
    const auto* press = static_cast<const xcb_button_press_event_t*>(message);
    if (press->event != m_window)
        return false;
    if (press->detail >= 1 && press->detail <= 3)
        Q_EMIT pressed(PointerPress{
            int(press->detail), X11::toLogical(QPoint(press->root_x, press->root_y)), press->time});
    return false; // for other listeners; Qt knows no such window
}

void DesktopClicks::shellChanged(const QString& interface, const QVariantMap& changed,
                                 const QStringList&) {
    if (m_active && interface == shellService &&
        changed.value(QStringLiteral("OverviewActive")).toBool())
        Q_EMIT overviewShown();
}
