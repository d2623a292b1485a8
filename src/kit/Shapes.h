#pragma once

// The kit's shapes: rounded rectangles with continuous corners (the curvature eases into the
// straight edges instead of jumping), the card surface, and drop shadows.
//
// A shadow falls outside the widget that casts it, where that widget cannot paint. So a widget
// with a shadow says so (`Shadowed`), and the surface it lies on paints it first: the screen's
// body and footer bar and every card are `ShadowHost`s and draw the shadows of the widgets
// inside them, down to the next host.

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;
class QWidget;

namespace Kit {

struct Corners {
    qreal topLeft = 0;
    qreal topRight = 0;
    qreal bottomRight = 0;
    qreal bottomLeft = 0;
};

// A rectangle whose corners are continuous curves of the given radii. A radius larger than the
// rectangle allows is reduced (a radius of half the height gives a capsule).
QPainterPath continuousRect(const QRectF& rect, Corners corners);
QPainterPath continuousRect(const QRectF& rect, qreal radius);

// Fills the shape of `rect` and strokes a line of `width` inside its edge.
void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                 const QColor& border = Qt::transparent, qreal width = 1);

// The card surface: white, radius 10, a 1-point inner border of black at 0.07.
inline constexpr qreal kCardRadius = 10;
void paintCard(QPainter& painter, const QRectF& rect);

struct Shadow {
    QColor color;
    qreal radius = 0; // blur
    qreal dy = 0;     // offset downward
};

// A widget that casts a shadow.
class Shadowed {
public:
    virtual ~Shadowed() = default;
    // The shape in the widget's own coordinates, and its shadow.
    virtual QPainterPath shadowShape() const = 0;
    virtual Shadow shadow() const = 0;
};

// A surface that paints the shadows of the widgets inside it.
class ShadowHost {
public:
    virtual ~ShadowHost() = default;
};

// Paints `shape` as the shadow would fall.
void paintShadow(QPainter& painter, const QPainterPath& shape, const Shadow& shadow);
// Paints the shadows of the `Shadowed` widgets inside `host`, down to the next host.
void paintShadows(QPainter& painter, QWidget* host);
// Schedules a repaint of a shadowed widget together with its shadow.
void updateWithShadow(QWidget* widget);

} // namespace Kit
