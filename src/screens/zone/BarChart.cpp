/*
 * Lays out and paints one bar per value. `setPoints` keeps only the request counts and asks for a
 * repaint when they differ from those held; `paintEvent` has the static `bars` work out the
 * rectangles from the widget's current size, so no geometry is stored.
 */
#include "screens/zone/BarChart.h"

#include "kit/Palette.h"
#include "kit/Shapes.h"

#include <QPainter>

#include <algorithm>

std::vector<BarChart::Bar> BarChart::bars(const std::vector<double>& values, QSizeF size) {
    std::vector<Bar> shown;
    if (values.empty())
        return shown;
    double peak = 0;
    for (const double v : values)
        peak = std::max(peak, v);
    const auto n = qreal(values.size());
    // There is one gap fewer than bars: 4 values across 320 get (320 - 9) / 4 = 77.75 each. The
    // width stops at 0 when the gaps alone need more.
    const qreal width = std::max<qreal>(0, (size.width() - kSpacing * (n - 1)) / n);
    shown.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        // With a peak of 50 and a height of 96, 25 gives 48. A peak of 0 skips the division.
        const qreal height =
            peak > 0 ? std::clamp<qreal>(size.height() * v / peak, 2, size.height()) : 2;
        const QRectF rect(qreal(i) * (width + kSpacing), size.height() - height, width, height);
        shown.push_back(Bar{rect, peak > 0 && v == peak});
    }
    return shown;
}

BarChart::BarChart(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Requests over time"));
}

void BarChart::setPoints(const std::vector<SeriesPoint>& points) {
    std::vector<double> values;
    values.reserve(points.size());
    for (const SeriesPoint& point : points)
        values.push_back(point.requests);
    if (values == m_values)
        return;
    m_values = std::move(values);
    update();
}

void BarChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Bar& bar : bars(m_values, QSizeF(size()))) {
        const Kit::Corners corners{kRadius, kRadius, 0, 0};
        painter.fillPath(Kit::continuousRect(bar.rect, corners), bar.peak ? HL::ink : HL::bar);
    }
}
