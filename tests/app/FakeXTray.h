#pragma once

// An X tray for tests, as another client of the display: it owns the screen's system tray
// selection, announces itself on the root window, and takes in the icons that ask to dock:
// each goes into a light grey slot of its own window, 24 × 24 pixels, at the slot's place.
// With `visual` it names the screen's 32-bit visual as the one icons should use. Of the bridging
// kind it shows nothing on the screen, as a tray does that hands each icon on to the status
// notifier watcher as an item of its own: its window stays unmapped, and each icon goes into a
// fully transparent window of its own at the screen's corner. It reads its events only when
// asked (pump()), so that tests decide when the tray acts.

#include <xcb/xcb.h>

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

class FakeXTray {
public:
    static constexpr QPoint slot{600, 0}; // where the docked icon sits on the screen
    static constexpr int side = 24;
    static constexpr uint32_t grey = 0xD0D0D0;

    enum class Kind { panel, bridge };

    explicit FakeXTray(bool alphaVisual = false, bool saveSet = true)
        : FakeXTray(Kind::panel, alphaVisual, saveSet) {}
    explicit FakeXTray(Kind kind, bool alphaVisual = false, bool saveSet = true)
        : m_kind(kind)
        , m_saveSet(saveSet) {
        m_c = xcb_connect(nullptr, &m_screenNumber);
        if (xcb_connection_has_error(m_c))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (int i = 0; i < m_screenNumber; ++i)
            xcb_screen_next(&it);
        m_screen = it.data;
        m_selection = atom("_NET_SYSTEM_TRAY_S" + QByteArray::number(m_screenNumber));
        m_opcode = atom("_NET_SYSTEM_TRAY_OPCODE");
        m_tray = xcb_generate_id(m_c);
        const uint32_t values[] = {grey, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_tray, m_screen->root, slot.x(), slot.y(),
                          200, side, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        const uint32_t override = 1;
        xcb_change_window_attributes(m_c, m_tray, XCB_CW_OVERRIDE_REDIRECT, &override);
        if (m_kind == Kind::panel)
            xcb_map_window(m_c, m_tray);
        if (alphaVisual) {
            const xcb_visualid_t visual = argbVisual();
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_tray, atom("_NET_SYSTEM_TRAY_VISUAL"),
                                XCB_ATOM_VISUALID, 32, 1, &visual);
        }
        xcb_set_selection_owner(m_c, m_tray, m_selection, XCB_CURRENT_TIME);
        announce();
    }
    ~FakeXTray() { end(); }

    bool isRunning() const { return m_c && !xcb_connection_has_error(m_c); }

    // The tray ends: its client goes, and its windows with it. Returns once the server has let
    // the client go (its window no longer owns the selection): the server serves its clients in
    // no fixed order, and a tray made next, or a program asking for the tray, must not find
    // this one.
    void end() {
        if (!m_c)
            return;
        xcb_disconnect(m_c);
        m_c = nullptr;
        xcb_connection_t* probe = xcb_connect(nullptr, nullptr);
        for (int waited = 0; waited < 5000 && ownerOn(probe) == m_tray; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        xcb_disconnect(probe);
    }

    // What a new tray with the window id of one that ended looks like to the icons: it never
    // saw what was sent to its predecessor, and it announces itself.
    void restartUnderTheSameWindow() {
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c))
            std::free(event);
        announce();
    }

    // Shows or hides the tray's window, as a panel does that takes icons in before it shows
    // itself; returns once the server has it.
    void setShown(bool shown) {
        if (shown)
            xcb_map_window(m_c, m_tray);
        else
            xcb_unmap_window(m_c, m_tray);
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

    // Reads what arrived: a request to dock takes the icon in.
    void pump() {
        if (!m_c)
            return;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
            if (event->response_type == 0)
                ++m_errors; // taking in a window that was gone, say
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == m_opcode && message->data.data32[1] == 0)
                    dock(message->data.data32[2]);
            }
            std::free(event);
        }
    }

    // Pumps until the condition holds, at most the time out.
    template <typename Condition> bool waitFor(Condition condition, int timeoutMs = 10000) {
        return QTest::qWaitFor(
            [&] {
                pump();
                return condition();
            },
            timeoutMs);
    }

    // The windows it was asked to take in, in order.
    const std::vector<xcb_window_t>& icons() const { return m_icons; }
    // The X errors its own requests met.
    int errors() const { return m_errors; }

    // The icon's pixels as the screen shows them (0xRRGGBB), read through this client.
    std::vector<uint32_t> pixels(xcb_window_t icon) {
        std::vector<uint32_t> out;
        xcb_generic_error_t* error = nullptr;
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            m_c, xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, icon, 0, 0, side, side, ~0u),
            &error);
        std::free(error);
        if (image && xcb_get_image_data_length(image) == side * side * 4) {
            out.resize(side * side);
            std::memcpy(out.data(), xcb_get_image_data(image), out.size() * 4);
            for (uint32_t& pixel : out)
                pixel &= 0xFFFFFF;
        }
        std::free(image);
        return out;
    }

private:
    void announce() {
        char buffer[32] = {};
        auto* manager = reinterpret_cast<xcb_client_message_event_t*>(buffer);
        manager->response_type = XCB_CLIENT_MESSAGE;
        manager->format = 32;
        manager->window = m_screen->root;
        manager->type = atom("MANAGER");
        manager->data.data32[0] = XCB_CURRENT_TIME;
        manager->data.data32[1] = m_selection;
        manager->data.data32[2] = m_tray;
        xcb_send_event(m_c, 0, m_screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, buffer);
        // Once the server answers, the announcement is on its way to every client: a tray that
        // ends right after it has still announced itself (a server may drop what a client that
        // hung up left unread).
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

    xcb_window_t ownerOn(xcb_connection_t* c) const {
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr);
        const xcb_window_t owner = reply ? reply->owner : 0;
        std::free(reply);
        return owner;
    }

    xcb_atom_t atom(const QByteArray& name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, uint16_t(name.size()), name.constData()), nullptr);
        const xcb_atom_t found = reply ? reply->atom : 0;
        std::free(reply);
        return found;
    }

    xcb_visualid_t argbVisual() const {
        for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(m_screen); d.rem;
             xcb_depth_next(&d))
            if (d.data->depth == 32)
                for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem;
                     xcb_visualtype_next(&v))
                    return v.data->visual_id;
        return 0;
    }

    // The window a bridge keeps an icon in: on the screen, but fully transparent.
    xcb_window_t holder() {
        const xcb_window_t holder = xcb_generate_id(m_c);
        const uint32_t override = 1;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, holder, m_screen->root, 0, 0, 32, 32, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT, &override);
        const uint32_t transparent = 0;
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, holder, atom("_NET_WM_WINDOW_OPACITY"),
                            XCB_ATOM_CARDINAL, 32, 1, &transparent);
        xcb_map_window(m_c, holder);
        return holder;
    }

    void dock(xcb_window_t icon) {
        if (m_saveSet)
            xcb_change_save_set(m_c, XCB_SET_MODE_INSERT, icon);
        xcb_reparent_window(m_c, icon, m_kind == Kind::bridge ? holder() : m_tray, 0, 0);
        const uint32_t size[] = {side, side};
        xcb_configure_window(m_c, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        xcb_map_window(m_c, icon);
        xcb_flush(m_c);
        m_icons.push_back(icon);
    }

    xcb_connection_t* m_c = nullptr;
    int m_screenNumber = 0;
    xcb_screen_t* m_screen = nullptr;
    xcb_atom_t m_selection = 0;
    xcb_atom_t m_opcode = 0;
    xcb_window_t m_tray = 0;
    Kind m_kind;
    bool m_saveSet;
    std::vector<xcb_window_t> m_icons;
    int m_errors = 0;
};
