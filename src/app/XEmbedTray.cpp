#include "app/XEmbedTray.h"

#include "app/X11.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>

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
