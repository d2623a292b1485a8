#pragma once

// Hears every press and release of a pointer button anywhere on the X display while it is on,
// whichever window (or none: the bare desktop) takes it, so that a floating panel can close on a
// click outside it on desktops where such a click moves no focus, and tell one click from the
// next. It listens to the X input extension's raw button events on the root window, which reach
// every client that asks for them. Off X11 it never reports.

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <xcb/xcb.h>

class OutsideClicks : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit OutsideClicks(QObject* parent = nullptr);
    ~OutsideClicks() override;

    void setActive(bool active);
    bool isActive() const { return m_active; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

Q_SIGNALS:
    // The left (1), middle (2) or right (3) button went down or up somewhere (the wheel does not
    // count).
    void pressed(int button);
    void released(int button);

private:
    void select(uint32_t events);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    uint8_t m_opcode = 0;
    bool m_active = false;
};
