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

// How far a continuous corner of radius r reaches along each edge: 1.6 × r.
inline constexpr qreal kCornerReach = 1.6;

// A rectangle whose corners are continuous curves of the given radii. A radius larger than the
// rectangle allows is reduced (a radius of half the height gives a capsule).
QPainterPath continuousRect(const QRectF& rect, Corners corners);
QPainterPath continuousRect(const QRectF& rect, qreal radius);

// Clips the painter to the whole pixels around `rect`, within any clip it has. Without a clip of
// its own, Qt's raster engine hands the spans of a fill to worker threads once there are more than
// about a hundred (an antialiased shape a few dozen pixels tall) and waits for them: a card then
// costs 0.3 to 2 ms to fill instead of 0.02 to 0.07 ms, more on a busy machine. Call it after
// `save()`, before a large antialiased fill or a stretched image.
void clipAround(QPainter& painter, const QRectF& rect);

// Fills the shape of `rect` and strokes a line of `width` inside its edge.
void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                 const QColor& border = Qt::transparent, qreal width = 1);

// The card surface: white, radius 10, a 1-point inner border of black at 0.07.
inline constexpr qreal kCardRadius = 10;
void paintCard(QPainter& painter, const QRectF& rect);

// A rectangle with four equal continuous corners: the outline of every shape that casts a
// shadow or carries a focus ring.
struct RoundedRect {
    QRectF rect;
    qreal radius = 0;

    QPainterPath path() const { return continuousRect(rect, radius); }
    // The outline moved outwards by `by` points (inwards when negative), corners following.
    RoundedRect grown(qreal by) const;
};

struct Shadow {
    QColor color;
    qreal radius = 0; // blur: the spread of the soft edge, in points
    qreal dy = 0;     // offset downward
};

// A widget that casts a shadow.
class Shadowed {
public:
    virtual ~Shadowed() = default;
    // The shape in the widget's own coordinates, and its shadow.
    virtual RoundedRect shadowShape() const = 0;
    virtual Shadow shadow() const = 0;
    // Whether the widget is drawn see-through now (disabled at 0.4): its shadow then stops at
    // its outline, so that the widget and its shadow fade as one piece.
    virtual bool translucent() const { return false; }
};

// A surface that paints the shadows of the widgets inside it.
class ShadowHost {
public:
    virtual ~ShadowHost() = default;
};

// Paints the shadow `shape` casts: the shape moved down, its edge blurred (a Gaussian whose
// spread is the shadow's radius), at the shadow colour's opacity.
void paintShadow(QPainter& painter, const RoundedRect& shape, const Shadow& shadow);
// How far beyond its shape a shadow can darken anything.
qreal shadowReach(const Shadow& shadow);
// Paints the shadows of the `Shadowed` widgets inside `host`, down to the next host.
void paintShadows(QPainter& painter, QWidget* host);
// Schedules a repaint of a shadowed widget together with its shadow.
void updateWithShadow(QWidget* widget);

} // namespace Kit
