#pragma once

// The X display as the desktop checks see it: its windows and their properties, the pixels on
// screen, and a pointer and keyboard driven through XTEST, so that a click reaches the panels and
// the window manager as a person's would.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

struct xcb_connection_t;

using WindowId = uint32_t;

struct WindowInfo {
    WindowId id = 0;
    WindowId parent = 0;
    QRect geometry; // in root coordinates
    bool viewable = false;
    bool overrideRedirect = false;
    uint32_t pid = 0; // _NET_WM_PID, 0 when unset
    QString wmClass;  // the class part of WM_CLASS
    QString title;    // _NET_WM_NAME, else WM_NAME
};

// A connection of its own to $DISPLAY, with the screen it names; no connection when that failed.
struct X11Display {
    xcb_connection_t* connection = nullptr;
    WindowId root = 0;
    QRect geometry;
};
X11Display connectToDisplay();

class X11Screen {
public:
    // Connects to $DISPLAY; isConnected() says whether that worked.
    X11Screen();
    ~X11Screen();
    X11Screen(const X11Screen&) = delete;
    X11Screen& operator=(const X11Screen&) = delete;

    bool isConnected() const { return m_connection != nullptr; }
    QRect geometry() const { return m_geometry; }
    // _NET_WORKAREA of the current desktop; the whole screen when the window manager sets none.
    QRect workArea();

    // Every window in the tree below the root, parents before their children.
    QList<WindowInfo> windows();
    // The windows of a process: those whose _NET_WM_PID is `pid`, and those without one whose
    // WM_CLASS class is `wmClass` (a tray icon's window need not say its process).
    QList<WindowInfo> windowsOf(uint32_t pid, const QString& wmClass);
    QList<WindowInfo> viewableWindowsOf(uint32_t pid, const QString& wmClass = QString());

    // The names of the atoms in _NET_WM_STATE.
    QStringList netWmState(WindowId window);
    // WM_TRANSIENT_FOR, 0 when unset.
    WindowId transientFor(WindowId window);
    // The window that has the keyboard focus, and whether `window` holds it (itself or a child).
    WindowId inputFocus();
    bool hasFocus(WindowId window);
    // The window the window manager names active (_NET_ACTIVE_WINDOW); 0 when none.
    WindowId activeWindow();
    // The owner of a selection such as _NET_SYSTEM_TRAY_S0; 0 when none.
    WindowId selectionOwner(const char* selection);
    // Whether another client holds the pointer: a menu of the desktop's own that is open, say.
    bool pointerGrabbed();
    // True once a window manager says so on the root (_NET_SUPPORTING_WM_CHECK).
    bool hasWindowManager();

    // The screen's pixels in `area` (clipped to the screen).
    QImage grab(const QRect& area);
    // Where grab() reads them instead of the X server: a Wayland compositor's X server holds only
    // the windows of its X clients, not the compositor's own panels.
    void setPixelSource(std::function<QImage(const QRect&)> source) {
        m_pixels = std::move(source);
    }

    // Pointer and keys through XTEST. Each returns after the server has taken the events.
    void click(QPoint at, int button = 1);
    // The halves of a click, for one held as long as the caller waits between them: the pointer
    // moves to `at` and rests there a moment before the button goes down.
    void press(QPoint at, int button = 1);
    void release(int button = 1);
    // Moves the pointer to `at` in one motion, as a hand does a little at a time.
    void move(QPoint at);
    void doubleClick(QPoint at);
    void key(uint32_t keysym);
    static constexpr uint32_t escape = 0xff1b, enter = 0xff0d, up = 0xff52, down = 0xff54;
    // Asks the window manager to minimize the window (ICCCM WM_CHANGE_STATE to IconicState).
    void iconify(WindowId window);

    // A plain window of the test's own, white, at the place and size given (the window manager
    // frames it), mapped: one to click so that it takes the focus. 0 when it could not be made.
    WindowId openWindow(const QRect& area, const QString& title);
    void closeWindow(WindowId window);

private:
    uint32_t atom(const char* name);
    QString atomName(uint32_t atom);
    QByteArray property(WindowId window, uint32_t property, uint32_t type);
    QList<uint32_t> cardinals(WindowId window, const char* name, uint32_t type);
    void fake(uint8_t type, uint8_t detail, QPoint at = QPoint(-1, -1));
    void sync();

    xcb_connection_t* m_connection = nullptr;
    WindowId m_root = 0;
    QRect m_geometry;
    std::function<QImage(const QRect&)> m_pixels;
};
