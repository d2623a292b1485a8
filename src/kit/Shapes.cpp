/*
 * Builds outlines with eased corners, fills and strokes them, and finds the shadows a surface has
 * to paint. An outline is one clockwise path through four corners, used alike for fills, borders
 * and clips. Shadows are painted from the host's side: its paint event walks down the child
 * widgets, moves the painter to the origin of each visible one that casts a shadow, and stops
 * below a nested host. As a shadow lies outside its widget, a repaint has to reach the parent too.
 */
#include "kit/Shapes.h"

#include "kit/Palette.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Kit {

namespace {

// Derived from the shared reach, which the shadow code also uses to place its cuts beyond a
// corner's curve.
constexpr qreal kSmoothing =
    kCornerReach - 1; // how far the easing reaches into the edges, as a share of r

qreal rad(qreal degrees) {
    return degrees * std::numbers::pi / 180;
}

// One corner at `c`, reached travelling along `e1` and left along `e2`. The curve is a short
// circular arc between two easing curves: it starts (1 + smoothing) × r before the corner.
void corner(QPainterPath& path, QPointF c, QPointF e1, QPointF e2, qreal r, qreal limit) {
    if (r <= 0) {
        path.lineTo(c);
        return;
    }
    qreal s = kSmoothing;
    // `limit` is half the shorter side, so neighbouring corners cannot overlap. With a limit of
    // 10, a radius of 10 or more leaves no room for easing and gives a plain quarter circle; a
    // radius of 8 would need 12.8, so its smoothing drops from 0.6 to 0.25.
    if (r > limit) {
        r = limit;
        s = 0;
    }
    qreal p = (1 + s) * r;
    if (p > limit) {
        s = std::max<qreal>(0, limit / r - 1);
        p = (1 + s) * r;
    }
    // At the full smoothing of 0.6 the arc turns 36 degrees and each easing curve 27, together 90.
    const qreal arc = 90 * (1 - s);
    const qreal arcLength = std::sin(rad(arc / 2)) * r * std::numbers::sqrt2;
    const qreal alpha = (90 - arc) / 2;
    const qreal beta = 45 * s;
    const qreal c3 = r * std::tan(rad(alpha / 2)) * std::cos(rad(beta));
    const qreal d = c3 * std::tan(rad(beta));
    // Splits what is left of `p` into thirds, so that the first curve, the arc and the last curve
    // together advance exactly `p` along `e1` and end level with `c`.
    const qreal b = (p - arcLength - c3 - d) / 3;
    const qreal a = 2 * b;

    const QPointF start = c - p * e1;
    path.lineTo(start);
    const QPointF arcStart = start + (a + b + c3) * e1 + d * e2;
    path.cubicTo(start + a * e1, start + (a + b) * e1, arcStart);
    const QPointF arcEnd = arcStart + arcLength * (e1 + e2);
    // The usual cubic approximation of a circular arc, with handles along the tangents at its two
    // ends.
    const qreal k = 4.0 / 3.0 * std::tan(rad(arc) / 4) * r;
    const QPointF t1 = std::cos(rad(beta)) * e1 + std::sin(rad(beta)) * e2;
    const QPointF t2 = std::sin(rad(beta)) * e1 + std::cos(rad(beta)) * e2;
    path.cubicTo(arcStart + k * t1, arcEnd - k * t2, arcEnd);
    path.cubicTo(arcEnd + d * e1 + c3 * e2, arcEnd + d * e1 + (b + c3) * e2, c + p * e2);
}

void walk(QPainter& painter, QWidget* host, QWidget* widget) {
    for (QObject* child : widget->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow() || w->isHidden())
            continue;
        if (const auto* shadowed = dynamic_cast<const Shadowed*>(w)) {
            painter.save();
            painter.translate(w->mapTo(host, QPoint(0, 0)));
            const RoundedRect shape = shadowed->shadowShape();
            const Shadow shadow = shadowed->shadow();
            // Clips to a ring around the shape, so no shadow shows through the faded widget. The
            // extra point keeps the ring's outer edge clear of the blur.
            if (shadowed->translucent()) {
                const qreal reach = shadowReach(shadow) + 1;
                QPainterPath outside;
                outside.addRect(shape.rect.adjusted(-reach, -reach, reach, reach));
                painter.setClipPath(outside.subtracted(shape.path()), Qt::IntersectClip);
            }
            paintShadow(painter, shape, shadow);
            painter.restore();
        }
        // A nested host has had its own shadow painted above; the shadows inside it are left to
        // its own paint event.
        if (!dynamic_cast<const ShadowHost*>(w))
            walk(painter, host, w);
    }
}

} // namespace

QPainterPath continuousRect(const QRectF& rect, Corners r) {
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    const qreal limit = std::min(rect.width(), rect.height()) / 2;
    const auto clampR = [limit](qreal v) { return std::clamp<qreal>(v, 0, limit); };
    // Limited the same way as in `corner`, so the path starts exactly where the last corner will
    // end.
    const qreal tl = clampR(r.topLeft);
    // Start where the top-left corner ends, then go round clockwise.
    path.moveTo(rect.left() + std::min(tl * (1 + kSmoothing), limit), rect.top());
    corner(path, rect.topRight(), {1, 0}, {0, 1}, r.topRight, limit);
    corner(path, rect.bottomRight(), {0, 1}, {-1, 0}, r.bottomRight, limit);
    corner(path, rect.bottomLeft(), {-1, 0}, {0, -1}, r.bottomLeft, limit);
    corner(path, rect.topLeft(), {0, -1}, {1, 0}, r.topLeft, limit);
    path.closeSubpath();
    return path;
}

QPainterPath continuousRect(const QRectF& rect, qreal radius) {
    return continuousRect(rect, Corners{radius, radius, radius, radius});
}

void clipAround(QPainter& painter, const QRectF& rect) {
    // The spare unit on each side keeps antialiased edges from being cut. The clip stays until the
    // caller restores the painter.
    painter.setClipRect(rect.toAlignedRect().adjusted(-1, -1, 1, 1), Qt::IntersectClip);
}

void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                 const QColor& border, qreal width) {
    painter.save();
    clipAround(painter, rect);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRect(rect, radius), fill);
    if (border.alpha() > 0 && width > 0) {
        // A stroke is centred on its path, so the path moves in by half the width: a 1-point
        // border at radius 10 runs 0.5 inside, at radius 9.5.
        const qreal h = width / 2;
        painter.strokePath(
            continuousRect(rect.adjusted(h, h, -h, -h), std::max<qreal>(0, radius - h)),
            QPen(border, width));
    }
    painter.restore();
}

void paintCard(QPainter& painter, const QRectF& rect) {
    fillRounded(painter, rect, kCardRadius, HL::white, HL::cardBorder);
}

RoundedRect RoundedRect::grown(qreal by) const {
    return RoundedRect{rect.adjusted(-by, -by, by, by), std::max<qreal>(0, radius + by)};
}

void paintShadows(QPainter& painter, QWidget* host) {
    walk(painter, host, host);
}

void updateWithShadow(QWidget* widget) {
    widget->update();
    QWidget* parent = widget->parentWidget();
    if (!parent)
        return;
    const auto* shadowed = dynamic_cast<const Shadowed*>(widget);
    const qreal reach = shadowed ? shadowReach(shadowed->shadow()) : 0;
    // A shadow of radius 1 and offset 0.5 reaches 3.5 points, which gives a margin of 5.
    const int m = int(std::ceil(reach)) + 1;
    parent->update(widget->geometry().adjusted(-m, -m, m, m));
}

} // namespace Kit
