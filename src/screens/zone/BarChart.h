#pragma once

// The traffic screen's chart of requests: one bar per point, oldest first, standing on the
// bottom edge of a 96-point frame and sharing its width 3 points apart. The tallest bars (every
// point that ties for the peak) are drawn in ink, the others in the bar grey; a bar is never
// lower than 2 points.

#include "access/Values.h"

#include <QRectF>
#include <QWidget>

#include <vector>

class BarChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 96;
    static constexpr qreal kSpacing = 3;
    static constexpr qreal kRadius = 2; // of the two top corners

    struct Bar {
        QRectF rect;
        bool peak = false; // drawn in ink

        bool operator==(const Bar&) const = default;
    };
    // The bars of these values in a chart of `size`.
    static std::vector<Bar> bars(const std::vector<double>& values, QSizeF size);

    explicit BarChart(QWidget* parent = nullptr);

    void setPoints(const std::vector<SeriesPoint>& points);
    const std::vector<double>& values() const { return m_values; }

    QSize sizeHint() const override { return QSize(320, kHeight); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> m_values;
};
