/*
 * Tries a list of scales against the pointer's place and converts the tray's point with the last
 * one that fitted.
 */
#include "app/tray/TrayPoints.h"

#include <QtMath>

#include <algorithm>
#include <cstdlib>

QPoint TrayPoints::toScreen(QPoint traysPoint, std::optional<QPoint> pointer) {
    // The scales desktops offer, the screen's own first.
    static constexpr double scales[] = {1, 2, 1.5, 1.25, 1.75, 3};
    const auto at = [traysPoint](double scale) {
        return QPoint(qRound(traysPoint.x() * scale), qRound(traysPoint.y() * scale));
    };
    if (pointer) {
        for (const double scale : scales) {
            // Tray point (1000, 20) with the pointer at (1500, 30): 1 and 2 are both 500 off, 1.5
            // fits exactly.
            const QPoint off = at(scale) - *pointer;
            if (std::max(std::abs(off.x()), std::abs(off.y())) <= qCeil(slack * scale)) {
                m_scale = scale;
                break;
            }
        }
    }
    return at(m_scale);
}
