#pragma once

// Figures drawn as shapes: the segmented bar `Meter` and the 56 × 20 line chart `Sparkline`.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <vector>

// Shares of a whole side by side on a 6-point capsule track. Each share is clamped to 0...1
// but not scaled: shares adding up to more than 1 run past the end and are cut off. `name` is
// what a screen reader calls it ("Storage", "Cache split").
class Meter : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        double fraction;
        QColor color;

        bool operator==(const Segment&) const = default;
    };

    explicit Meter(const QString& name, std::vector<Segment> segments = {},
                   QWidget* parent = nullptr);

    // Repaints only when the segments differ from those shown.
    void setSegments(std::vector<Segment> segments);
    const std::vector<Segment>& segments() const { return m_segments; }

    // Where each segment is drawn on a track `width` wide (before the capsule cuts them).
    static QList<QRectF> segmentRects(const std::vector<Segment>& segments, qreal width);

    QSize sizeHint() const override { return QSize(120, 6); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Segment> m_segments;
};

// A zone's hourly requests as a line, lowest value 2 points above the bottom, highest 2 below
// the top, 1 point in from each side.
class Sparkline : public QWidget {
    Q_OBJECT
public:
    explicit Sparkline(std::vector<double> values = {}, QWidget* parent = nullptr);

    void setValues(std::vector<double> values);
    const std::vector<double>& values() const { return m_values; }

    // The line's points in a chart of `size`.
    static QList<QPointF> points(const std::vector<double>& values, QSizeF size = QSizeF(56, 20));

    QSize sizeHint() const override { return QSize(56, 20); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> m_values;
};
