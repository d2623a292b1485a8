#pragma once

// Hears, while it is on, what GNOME Shell in a Wayland session keeps from the programs it runs on
// Xwayland: a press on the bare desktop, and the overview opening. The shell handles a click on
// its own surfaces itself and tells no X client, by an input event or a focus change. So on that
// desktop it keeps a window of its own under every other one while it is on: transparent, the size
// of the screen, of the desktop type (outside the overview and window switching) and never
// focused; a press on the bare desktop lands there. The overview (the Activities button, the hot
// corner, the Super key) it hears from org.gnome.Shell's OverviewActive on the session bus. A
// click elsewhere on the top bar, its clock included, reaches no window and sends no signal. When
// it turns on while the overview is shown (a session starts there), it leaves the overview: the
// desktop and the popover are out of sight under it.

#include "app/popover/PointerPress.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <xcb/xcb.h>

class DesktopClicks : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit DesktopClicks(QObject* parent = nullptr);
    ~DesktopClicks() override;

    void setActive(bool active);
    bool isActive() const { return m_active; }
    // The window that takes the presses on the desktop, while it is shown; 0 otherwise.
    xcb_window_t window() const { return m_shown ? m_window : 0; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

Q_SIGNALS:
    // The left (1), middle (2) or right (3) button went down on the bare desktop.
    void pressed(const PointerPress& press);
    // The shell's overview began to open.
    void overviewShown();

private Q_SLOTS:
    void shellChanged(const QString& interface, const QVariantMap& changed,
                      const QStringList& invalidated);

private:
    // Whether the X server belongs to a Wayland session whose window manager is GNOME Shell.
    bool onShellOverWayland() const;
    void showWindow();
    bool makeWindow();
    void leaveOverview();

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    bool m_shown = false;
    bool m_active = false;
    bool m_listening = false;
};
