// Soft drop shadows. A shadow is the shape moved down and blurred with a Gaussian whose standard
// deviation is the shadow's radius. Blurring is done once per outline and kept: a shape of any
// size is drawn from a small blurred image cut in nine (corners as they are, edges and middle
// stretched), since along a straight edge the blur does not change.

#include "kit/Shapes.h"

#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Kit {

namespace {

constexpr qreal kSpread = 3;         // the blur darkens up to three standard deviations out
constexpr qsizetype kCacheSize = 96; // blurred images kept (a few per kind of control)

// The shape's mask blurred, as premultiplied `color`.
QImage blurred(QSizeF size, qreal radius, qreal sigma, qreal margin, const QColor& color,
               qreal dpr) {
    const int w = int(std::ceil((size.width() + 2 * margin) * dpr));
    const int h = int(std::ceil((size.height() + 2 * margin) * dpr));
    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(dpr, dpr);
        painter.fillPath(continuousRect(QRectF(QPointF(margin, margin), size), radius), Qt::black);
    }

    const qreal s = sigma * dpr;
    const int reach = s > 0 ? int(std::ceil(kSpread * s)) : 0;
    std::vector<float> kernel(std::size_t(2 * reach + 1), 1.0f);
    if (reach > 0) {
        float sum = 0;
        for (int i = -reach; i <= reach; ++i)
            sum += kernel[std::size_t(i + reach)] = float(std::exp(-(i * i) / (2 * s * s)));
        for (float& k : kernel)
            k /= sum;
    }
    std::vector<float> a(std::size_t(w) * std::size_t(h));
    std::vector<float> b(a.size());
    for (int y = 0; y < h; ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < w; ++x)
            a[std::size_t(y) * std::size_t(w) + std::size_t(x)] = line[x] / 255.0f;
    }
    const auto pass = [&](const std::vector<float>& from, std::vector<float>& to, int dx, int dy) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float sum = 0;
                for (int i = -reach; i <= reach; ++i) {
                    const int sx = x + i * dx;
                    const int sy = y + i * dy;
                    if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                        sum += kernel[std::size_t(i + reach)] *
                               from[std::size_t(sy) * std::size_t(w) + std::size_t(sx)];
                }
                to[std::size_t(y) * std::size_t(w) + std::size_t(x)] = sum;
            }
    };
    pass(a, b, 1, 0);
    pass(b, a, 0, 1);

    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const QRgb c = color.rgba();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float alpha =
                std::clamp(a[std::size_t(y) * std::size_t(w) + std::size_t(x)], 0.0f, 1.0f) *
                float(qAlpha(c)) / 255.0f;
            const auto channel = [alpha](int v) { return int(std::lround(v * alpha)); };
            line[x] = qRgba(channel(qRed(c)), channel(qGreen(c)), channel(qBlue(c)),
                            int(std::lround(255 * alpha)));
        }
    }
    out.setDevicePixelRatio(dpr);
    return out;
}

const QImage& cached(QSizeF size, qreal radius, qreal sigma, qreal margin, const QColor& color,
                     qreal dpr) {
    static QHash<QString, QImage> cache; // the view layer runs on the main thread only
    const QString key = QString::asprintf("%.3f %.3f %.3f %.3f %.3f %08x %.3f", size.width(),
                                          size.height(), radius, sigma, margin, color.rgba(), dpr);
    auto found = cache.find(key);
    if (found == cache.end()) {
        if (cache.size() >= kCacheSize)
            cache.clear();
        found = cache.insert(key, blurred(size, radius, sigma, margin, color, dpr));
    }
    return *found;
}

// One axis of the nine-part cut: where the bands start and end, in the target (points) and in
// the image (pixels). A dimension too short for a straight middle is drawn whole.
struct Bands {
    std::vector<qreal> target;
    std::vector<qreal> source;
};

Bands bands(qreal from, qreal length, qreal cut, qreal imageLength, qreal dpr) {
    if (cut <= 0)
        return {{from, from + length}, {0, imageLength}};
    return {{from, from + cut, from + length - cut, from + length},
            {0, cut * dpr, imageLength - cut * dpr, imageLength}};
}

} // namespace

qreal shadowReach(const Shadow& shadow) {
    return std::ceil(kSpread * shadow.radius) + std::abs(shadow.dy);
}

void paintShadow(QPainter& painter, const RoundedRect& shape, const Shadow& shadow) {
    const QRectF rect = shape.rect;
    if (rect.isEmpty() || shadow.color.alpha() == 0)
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const qreal radius =
        std::clamp<qreal>(shape.radius, 0, std::min(rect.width(), rect.height()) / 2);
    const qreal margin = std::ceil(kSpread * shadow.radius);
    // Along an edge, the blur is the same everywhere beyond a corner's curve and the blur's reach.
    const qreal corner = std::ceil(kCornerReach * radius + kSpread * shadow.radius) + 1;
    const qreal straight = 2 * corner + 1;
    const bool cutX = rect.width() > straight;
    const bool cutY = rect.height() > straight;
    const QSizeF drawn(cutX ? straight : rect.width(), cutY ? straight : rect.height());
    const QImage& image = cached(drawn, radius, shadow.radius, margin, shadow.color, dpr);

    const QRectF target = rect.translated(0, shadow.dy).adjusted(-margin, -margin, margin, margin);
    const Bands xs =
        bands(target.left(), target.width(), cutX ? margin + corner : 0, image.width(), dpr);
    const Bands ys =
        bands(target.top(), target.height(), cutY ? margin + corner : 0, image.height(), dpr);
    painter.save();
    clipAround(painter, target);
    for (std::size_t j = 0; j + 1 < ys.target.size(); ++j)
        for (std::size_t i = 0; i + 1 < xs.target.size(); ++i)
            painter.drawImage(QRectF(QPointF(xs.target[i], ys.target[j]),
                                     QPointF(xs.target[i + 1], ys.target[j + 1])),
                              image,
                              QRectF(QPointF(xs.source[i], ys.source[j]),
                                     QPointF(xs.source[i + 1], ys.source[j + 1])));
    painter.restore();
}

} // namespace Kit
