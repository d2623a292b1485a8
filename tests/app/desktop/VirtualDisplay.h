#pragma once

// An X display of a check's own beside the one the suite runs on, for a desktop the suite's
// display cannot stand in for (a larger screen): Xvfb on the first free display number, with one
// screen of the size given. While it lives, DISPLAY names it, so that what connects or starts
// meanwhile (an X11Screen, a PanelDesktop and the programs it starts) uses it; at its end DISPLAY
// names the suite's display again and Xvfb ends.

#include "Child.h"

#include <QByteArray>
#include <QSize>
#include <QTemporaryDir>

#include <memory>

class VirtualDisplay {
public:
    explicit VirtualDisplay(QSize size);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Whether Xvfb runs and DISPLAY names it.
    bool isRunning() const { return m_running; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Child> m_xvfb;
    QByteArray m_previous;
    bool m_running = false;
};
