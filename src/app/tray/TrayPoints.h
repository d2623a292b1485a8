#pragma once

// Where the point a tray gives for a click on its icon is on the screen. Trays give it in pixels
// of their own: most in the screen's, but a panel scaled on its own (a Qt panel run with
// QT_SCALE_FACTOR, a GTK one with GDK_SCALE) in its own, larger ones. A tray reports a click
// where the pointer is, or was a moment before (on the release, or on a press): the scale that
// takes the tray's point to the pointer's place is the tray's. It is kept for the reports that
// come when the pointer has moved on (a busy program reads them late), and until it is seen the
// tray is taken to speak in the screen's pixels.

#include <QPoint>

#include <optional>

class TrayPoints {
public:
    // The tray's point in the screen's pixels; `pointer` is where the pointer is now, in the
    // screen's pixels, when known.
    QPoint toScreen(QPoint traysPoint, std::optional<QPoint> pointer);
    // The tray's pixels, in the screen's.
    double scale() const { return m_scale; }
    // Another tray: its scale is not known yet.
    void forget() { m_scale = 1; }

    // How far from the pointer a tray may place its report, in its own pixels: a panel holds the
    // point inside a band of its height.
    static constexpr int slack = 16;

private:
    double m_scale = 1;
};
