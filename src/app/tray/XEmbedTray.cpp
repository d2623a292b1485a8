#include "app/tray/XEmbedTray.h"

#include "app/X11.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <vector>

XEmbedTray::XEmbedTray(QObject* parent)
    : QObject(parent) {
    const std::optional<X11::Display> display = X11::display();
    if (!display)
        return;
    m_connection = display->connection;
    m_root = display->root;
    m_selection = X11::atom(m_connection, QByteArrayLiteral("_NET_SYSTEM_TRAY_S") +
                                              QByteArray::number(display->screen));
    m_managerAtom = X11::atom(m_connection, QByteArrayLiteral("MANAGER"));
    if (m_selection == XCB_ATOM_NONE || m_managerAtom == XCB_ATOM_NONE) {
        m_connection = nullptr;
        return;
    }
    // What arrives until the next turn of the event loop is read once, then.
    m_recheck.setSingleShot(true);
    m_recheck.setInterval(0);
    connect(&m_recheck, &QTimer::timeout, this, [this] {
        m_manager = watchedOwner();
        Q_EMIT managerChanged();
    });
    // A tray that starts tells the root window's structure listeners.
    X11::addEventMask(m_connection, display->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_manager = watchedOwner();
}

xcb_window_t XEmbedTray::currentOwner() const {
    xcb_generic_error_t* error = nullptr;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_selection), &error);
    const xcb_window_t found = owner ? owner->owner : 0;
    std::free(owner);
    std::free(error);
    return found;
}

XEmbedTray::~XEmbedTray() {
    if (m_connection)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

xcb_window_t XEmbedTray::watchedOwner() const {
    // An owner that ends between the question and the watch leaves the selection to the next
    // tray, or to none: ask again until the answer holds once watched.
    constexpr int attempts = 3;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const xcb_window_t owner = currentOwner();
        if (!owner)
            return 0;
        if (X11::addEventMask(m_connection, owner, XCB_EVENT_MASK_STRUCTURE_NOTIFY) &&
            currentOwner() == owner)
            return owner;
    }
    return 0;
}

xcb_visualid_t XEmbedTray::visual() const {
    if (!m_manager)
        return 0;
    const QByteArray value =
        X11::property(m_connection, m_manager, X11::atom(m_connection, "_NET_SYSTEM_TRAY_VISUAL"),
                      XCB_ATOM_VISUALID);
    xcb_visualid_t visual = 0;
    if (value.size() >= int(sizeof(visual)))
        std::memcpy(&visual, value.constData(), sizeof(visual));
    return visual;
}

bool XEmbedTray::showsWindows() const {
    if (!m_manager)
        return false;
    // The server hands each client its window ids from a range of its own: the ids that share the
    // bits outside the resource id mask are the windows of the tray's program.
    const uint32_t idMask = xcb_get_setup(m_connection)->resource_id_mask;
    const auto ofTray = [&](xcb_window_t window) {
        return (window & ~idMask) == (m_manager & ~idMask);
    };
    // The tree a level at a time, every question of a level asked before the first answer is read.
    std::vector<xcb_window_t> own;
    std::vector<xcb_window_t> level{m_root};
    while (!level.empty()) {
        std::vector<xcb_query_tree_cookie_t> asked;
        asked.reserve(level.size());
        for (const xcb_window_t window : level)
            asked.push_back(xcb_query_tree(m_connection, window));
        level.clear();
        for (const xcb_query_tree_cookie_t cookie : asked) {
            xcb_generic_error_t* error = nullptr; // a window that went meanwhile
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_connection, cookie, &error);
            std::free(error);
            if (!tree)
                continue;
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                level.push_back(children[i]);
                if (ofTray(children[i]))
                    own.push_back(children[i]);
            }
            std::free(tree);
        }
    }

    const xcb_atom_t opacity = X11::atom(m_connection, "_NET_WM_WINDOW_OPACITY");
    struct Asked {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_get_property_cookie_t opacity;
    };
    std::vector<Asked> asked;
    asked.reserve(own.size());
    for (const xcb_window_t window : own)
        asked.push_back(
            {xcb_get_window_attributes(m_connection, window),
             xcb_get_geometry(m_connection, window),
             xcb_get_property(m_connection, 0, window, opacity, XCB_ATOM_CARDINAL, 0, 1)});
    bool shows = false;
    for (const Asked& window : asked) {
        // Every answer is read, the shown window's too: none is left for the event loop.
        xcb_generic_error_t* errors[3] = {};
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(m_connection, window.attributes, &errors[0]);
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(m_connection, window.geometry, &errors[1]);
        xcb_get_property_reply_t* property =
            xcb_get_property_reply(m_connection, window.opacity, &errors[2]);
        const bool transparent =
            property && property->format == 32 && xcb_get_property_value_length(property) == 4 &&
            *static_cast<const uint32_t*>(xcb_get_property_value(property)) == 0;
        if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT &&
            int(geometry->width) * geometry->height > 1 && !transparent)
            shows = true;
        std::free(attributes);
        std::free(geometry);
        std::free(property);
        for (xcb_generic_error_t* error : errors)
            std::free(error);
    }
    return shows;
}

bool XEmbedTray::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        const auto* sent = static_cast<const xcb_client_message_event_t*>(message);
        // A new tray, even when its window has the id of one that ended: the server hands a
        // new client the ids of one that went. The window it names may be gone by now: the
        // selection's owner is the one that counts.
        if (sent->type == m_managerAtom && sent->format == 32 &&
            sent->data.data32[1] == m_selection)
            m_recheck.start();
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        // Another tray may have taken the selection already.
        if (m_manager && destroyed->window == m_manager)
            m_recheck.start();
        break;
    }
    default:
        break;
    }
    return false;
}
