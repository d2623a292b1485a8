/*
 * Turns numbers into small drawings: shares of a whole as coloured stretches of a bar, and a
 * series of values as a line. In both classes a static function works out the geometry from plain
 * data and `paintEvent` draws what it returns, so the sums need no widget. The setters drop data
 * that compares equal to what is held and otherwise store it and repaint.
 */
#include "kit/Meters.h"

#include "kit/Palette.h"
#include "kit/Shapes.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

// ---- Meter ----------------------------------------------------------------------------------

Meter::Meter(const QString& name, std::vector<Segment> segments, QWidget* parent)
    : QWidget(parent)
    , m_segments(std::move(segments)) {
    setAccessibleName(name);
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Meter::setSegments(std::vector<Segment> segments) {
    if (segments == m_segments)
        return;
    m_segments = std::move(segments);
    update();
}

// Gives one rectangle per segment, in order, because `paintEvent` takes the colours by the same
// index. On a width of 200, shares of 0.5 and 0.75 give 0 to 100 and 100 to 250.
QList<QRectF> Meter::segmentRects(const std::vector<Segment>& segments, qreal width) {
    QList<QRectF> rects;
    qreal x = 0;
    for (const Segment& s : segments) {
        // Not a number draws nothing; infinities clamp like any other share.
        const double share = std::isnan(s.fraction) ? 0.0 : std::clamp(s.fraction, 0.0, 1.0);
        const qreal w = share * width;
        rects.append(QRectF(x, 0, w, 6));
        x += w;
    }
    return rects;
}

void Meter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // The clip rounds the ends of the track and cuts off segments that run past it.
    painter.setClipPath(Kit::continuousRect(box, box.height() / 2));
    painter.fillRect(box, HL::lineStrong);
    const QList<QRectF> rects = segmentRects(m_segments, box.width());
    for (qsizetype i = 0; i < rects.size(); ++i)
        painter.fillRect(rects[i], m_segments[std::size_t(i)].color);
}

// ---- Sparkline ------------------------------------------------------------------------------

Sparkline::Sparkline(std::vector<double> values, QWidget* parent)
    : QWidget(parent)
    , m_values(std::move(values)) {
    setFixedSize(56, 20);
}

void Sparkline::setValues(std::vector<double> values) {
    if (values == m_values)
        return;
    m_values = std::move(values);
    update();
}

// The result has at least two points, so `n - 1` is not zero here and `paintEvent` may take the
// first point unchecked. Values 10, 20 and 15 at 56 × 20 become (1, 18), (28, 2) and (55, 10).
QList<QPointF> Sparkline::points(const std::vector<double>& values, QSizeF size) {
    // Values that are not finite numbers are left out; fewer than two values draw a flat line.
    std::vector<double> v;
    std::copy_if(values.begin(), values.end(), std::back_inserter(v),
                 [](double x) { return std::isfinite(x); });
    if (v.size() < 2)
        v = {0, 0};
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    // The spread below is at least 1, so equal values do not divide by zero and lie along the
    // bottom, and small differences stay small.
    const double mn = *lo;
    // The spread as a long double: the difference of two large doubles may overflow a double.
    const double range = std::max(double((long double)(*hi) - mn), 1.0);
    const qreal w = size.width();
    const qreal h = size.height();
    QList<QPointF> result;
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) {
        const qreal x = qreal(i) * (w - 2) / qreal(n - 1) + 1;
        const qreal y = (h - 4) * (1 - double((long double)(v[i]) - mn) / range) + 2;
        result.append(QPointF(x, y));
    }
    return result;
}

void Sparkline::paintEvent(QPaintEvent*) {
    const QList<QPointF> pts = points(m_values, QSizeF(size()));
    QPainterPath path(pts.front());
    for (qsizetype i = 1; i < pts.size(); ++i)
        path.lineTo(pts[i]);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path, QPen(HL::spark, 1.25, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}
