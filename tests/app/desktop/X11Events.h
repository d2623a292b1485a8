#pragma once

// What happens to windows on the X display, heard on a connection of its own and kept in order:
// the windows created, destroyed, reparented, mapped and unmapped, and given the focus. Watching
// the root's children hears every top-level window of every client as it comes and goes, however
// briefly; watching a window itself hears it being mapped and unmapped.

#include "X11Screen.h"

#include <QList>

struct WindowEvent {
    enum class Kind { created, destroyed, reparented, mapped, unmapped, focused };
    Kind kind;
    WindowId window = 0;
    WindowId parent = 0; // created: the parent; reparented: the new one
    bool overrideRedirect = false;
    // When the test read it, on X11Events::now()'s clock: as late as the test looked.
    qint64 heardMs = 0;
};

class X11Events {
public:
    // Connects to $DISPLAY; isConnected() says whether that worked.
    X11Events();
    ~X11Events();
    X11Events(const X11Events&) = delete;
    X11Events& operator=(const X11Events&) = delete;

    bool isConnected() const { return m_connection != nullptr; }
    WindowId root() const { return m_root; }

    // Hears the windows below `window` (SubstructureNotify): created, destroyed, reparented away
    // from it, mapped and unmapped.
    void watchChildren(WindowId window);
    // Hears the window itself (StructureNotify). Either call replaces what the other asked of the
    // same window.
    void watch(WindowId window);
    // Hears the window take the keyboard focus (FocusIn), and nothing else of it.
    void watchFocus(WindowId window);

    // Everything heard since the watching began, up to all that the server had done when called.
    QList<WindowEvent> events();
    // The same, of one kind only.
    QList<WindowEvent> events(WindowEvent::Kind kind);

    // The client that made a window: the part of its id the server gave that client, so that
    // two windows of the same client give the same number.
    uint32_t clientOf(WindowId window) const { return window & ~m_idMask; }

    // Milliseconds on a steady clock.
    static qint64 now();

private:
    void select(WindowId window, uint32_t mask);
    void read();

    xcb_connection_t* m_connection = nullptr;
    WindowId m_root = 0;
    uint32_t m_idMask = 0;
    QList<WindowEvent> m_events;
};
