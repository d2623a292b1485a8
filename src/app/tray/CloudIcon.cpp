/*
 * Draws a cloud icon from vector shapes, at whatever size is asked for. icon() hands a QIcon the
 * engine, whose pixmap() goes through paint(); that takes its outline from path(), which fits one
 * shared unit outline into the given box.
 */
#include "app/tray/CloudIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace {

// The cloud on a 32 × 20 grid: a flat base and three rounded puffs, the middle one the largest.
QPainterPath unitCloud() {
    QPainterPath cloud;
    cloud.setFillRule(Qt::WindingFill);
    cloud.addRoundedRect(QRectF(1, 11, 30, 9), 4.5, 4.5);
    cloud.addEllipse(QRectF(4, 7, 11, 11));
    cloud.addEllipse(QRectF(10, 1, 15, 15));
    cloud.addEllipse(QRectF(19, 7, 11, 11));
    // Merges the overlapping shapes into one outline, or the pen in paint() would also stroke the
    // edges inside the cloud.
    return cloud.simplified();
}

class CloudEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const qreal side = std::min(rect.width(), rect.height());
        const QRectF box(rect.x() + (rect.width() - side) / 2.0,
                         rect.y() + (rect.height() - side) / 2.0, side, side);
        // The rim is about a sixteenth of the icon, never thinner than one pixel.
        const qreal rim = std::max<qreal>(1.0, side / 16.0);
        // The pen straddles the outline, so half a rim comes off each side: at 32 pixels the rim
        // is 2 and the box 30 wide.
        const QPainterPath cloud = CloudIcon::path(box.adjusted(rim / 2, 0, -rim / 2, 0));

        QColor body(0xF3, 0x80, 0x20);
        QColor edge(0x3A, 0x1E, 0x06);
        if (mode == QIcon::Disabled) {
            body = QColor(0x9A, 0x9A, 0x9A);
            edge = QColor(0x40, 0x40, 0x40);
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(edge, rim, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(body);
        painter->drawPath(cloud);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new QPixmap starts with undefined pixels, and paint() covers only the cloud.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    // Sizes for consumers that pick from a list (the D-Bus tray exports these).
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
            sizes.append(QSize(side, side));
        return sizes;
    }

    // The engine holds no state, so a fresh one is a full copy.
    QIconEngine* clone() const override { return new CloudEngine; }
    QString key() const override { return QStringLiteral("OrvexCloud"); }
};

} // namespace

namespace CloudIcon {

QPainterPath path(const QRectF& box) {
    static const QPainterPath unit = unitCloud();
    const QRectF bounds(0, 1, 32, 19);
    // Width alone sets the scale; height only centres. A 64 × 64 box at the origin gives scale 2,
    // a cloud 38 high and its top at 32 - 19 = 13.
    const qreal scale = box.width() / bounds.width();
    QTransform transform;
    transform.translate(box.x(), box.center().y() - bounds.height() * scale / 2);
    transform.scale(scale, scale);
    // Called last but applied to the points first: it moves the bounds to the origin before
    // scaling.
    transform.translate(-bounds.x(), -bounds.y());
    return transform.map(unit);
}

QIcon icon() {
    return QIcon(new CloudEngine);
}

} // namespace CloudIcon
