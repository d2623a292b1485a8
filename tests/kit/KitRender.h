#pragma once

// Helpers of the view kit's tests: rendering a widget offscreen at device pixel ratio 2, reading
// its pixels by point, comparing colours, and a store with its preferences in a temporary file.

#include "core/AppStore.h"
#include "support/UrlCatcher.h"

#include <QApplication>
#include <QColor>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <cmath>
#include <memory>

namespace kittest {

// Shows the widget offscreen at its size hint (or `size`) so that its layouts are settled.
inline void layOut(QWidget* widget, QSize size = QSize()) {
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->resize(size.isValid() ? size : widget->sizeHint());
    widget->show();
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (!size.isValid() && widget->size() != widget->sizeHint())
        widget->resize(widget->sizeHint());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The widget as drawn on white at device pixel ratio 2 (without the window background Qt
// would otherwise fill a top-level widget with).
inline QImage render(QWidget* widget) {
    QImage image(widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

inline QImage layOutAndRender(QWidget* widget, QSize size = QSize()) {
    layOut(widget, size);
    return render(widget);
}

// The pixel that covers the point (x, y).
inline QColor at(const QImage& image, qreal x, qreal y) {
    return image.pixelColor(int(std::floor(x * 2)), int(std::floor(y * 2)));
}

// Whether two opaque colours agree within `tolerance` per channel.
inline bool near(const QColor& a, const QColor& b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// `color` laid over white (or `under`) at its own opacity.
inline QColor over(const QColor& color, const QColor& under = Qt::white) {
    const qreal a = color.alphaF();
    return QColor::fromRgbF(color.redF() * a + under.redF() * (1 - a),
                            color.greenF() * a + under.greenF() * (1 - a),
                            color.blueF() * a + under.blueF() * (1 - a));
}

#define KIT_COMPARE_COLOR(actual, expected)                                                        \
    QVERIFY2(kittest::near((actual), (expected)),                                                  \
             qPrintable(QStringLiteral("%1 is not %2").arg((actual).name(), (expected).name())))

// Tells a widget the pointer entered it.
inline void enter(QWidget* widget) {
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(widget, &event);
}

// Catches the https addresses the kit opens while it lives.
struct Browser {
    UrlCatcher catcher;
    Browser() { QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open"); }
    ~Browser() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;
    const QList<QUrl>& opened() const { return catcher.opened; }
};

// A store that persists nothing, with its preferences in a temporary folder.
struct StoreFixture {
    QTemporaryDir dir;
    std::unique_ptr<AppStore> store;

    StoreFixture() {
        StoreEnvironment env;
        env.prefsPath = dir.filePath(QStringLiteral("prefs.json"));
        env.restBase = QStringLiteral("http://127.0.0.1:9");
        store = std::make_unique<AppStore>(false, env);
    }
};

} // namespace kittest
