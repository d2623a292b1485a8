#include "app/XEmbedTray.h"

#include "app/X11.h"

#include <QCoreApplication>

#include <cstdlib>

XEmbedTray::XEmbedTray(QObject* parent)
    : QObject(parent) {
    const std::optional<X11::Display> display = X11::display();
    if (!display)
        return;
    m_connection = display->connection;
    m_selection = X11::atom(m_connection, QByteArrayLiteral("_NET_SYSTEM_TRAY_S") +
                                              QByteArray::number(display->screen));
    m_managerAtom = X11::atom(m_connection, QByteArrayLiteral("MANAGER"));
    if (m_selection == XCB_ATOM_NONE || m_managerAtom == XCB_ATOM_NONE) {
        m_connection = nullptr;
        return;
    }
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

void XEmbedTray::recheckSoon() {
    if (m_recheckQueued)
        return;
    m_recheckQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_recheckQueued = false;
            m_manager = watchedOwner();
            Q_EMIT managerChanged();
        },
        Qt::QueuedConnection);
}

xcb_visualid_t XEmbedTray::visual() const {
    if (!m_manager)
        return 0;
    const xcb_atom_t property = X11::atom(m_connection, "_NET_SYSTEM_TRAY_VISUAL");
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, m_manager, property, XCB_ATOM_VISUALID, 0, 1), &error);
    std::free(error);
    xcb_visualid_t visual = 0;
    if (reply && reply->type == XCB_ATOM_VISUALID && reply->format == 32 &&
        xcb_get_property_value_length(reply) >= 4)
        visual = *static_cast<const xcb_visualid_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return visual;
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
            recheckSoon();
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        // Another tray may have taken the selection already.
        if (m_manager && destroyed->window == m_manager)
            recheckSoon();
        break;
    }
    default:
        break;
    }
    return false;
}
