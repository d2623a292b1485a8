// What a long painted list costs: handing over 300 and 1,000 rows, the first paint of a body's
// worth of them inside a scroll area, a step of scrolling, and a hover move, with a row painter
// that stamps a tag and draws a sparkline-sized shape on every row (as the domain list will).
// Medians of 20 runs, offscreen. Built with the tests, run by hand:
//
//     cmake --build build/bench --target bench_paintedlist
//     QT_QPA_PLATFORM=offscreen build/bench/bench/paintedlist

#include "kit/PaintedList.h"
#include "kit/Palette.h"
#include "kit/Pills.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Gives every row the same fixed costs: a dot 7 wide in front, and behind the text a box 110 wide
// that holds a tag of 50, a gap of 6 and a line of 44.
class BenchPainter : public Kit::RowPainter {
public:
    qreal leadingWidth(const Kit::ListRow&) const override { return 7; }
    void paintLeading(QPainter& painter, const QRectF& box, const Kit::ListRow&) const override {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(HL::emerald);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(box.left(), box.center().y() - 3.5, 7, 7));
    }
    qreal trailingWidth(const Kit::ListRow&) const override { return 110; }
    void paintTrailing(QPainter& painter, const QRectF& box,
                       const Kit::ListRow& row) const override {
        // Ids ending in 7 differ, one row in ten, so the shared tag has to change its text while
        // the list is painted.
        m_tag.setText(row.id.endsWith(QLatin1Char('7')) ? QStringLiteral("paused")
                                                        : QStringLiteral("live"));
        Kit::paintWidget(painter, m_tag, QRectF(box.left(), box.top(), 50, box.height()),
                         Qt::AlignLeft | Qt::AlignVCenter);
        QPainterPath line(QPointF(box.left() + 56, box.center().y()));
        // The heights zigzag from -4 to 4 around the middle. For "zone-0.example.com", 18
        // characters long, the first point is (7 + 18) % 9 - 4 = 3 below it.
        for (int i = 1; i < 12; ++i)
            line.lineTo(QPointF(box.left() + 56 + i * 4,
                                box.center().y() + ((i * 7 + row.title.size()) % 9) - 4));
        painter.strokePath(line, QPen(HL::spark, 1.2));
    }

private:
    // One widget is stamped for all rows instead of one per row; mutable because painting is const
    // but sets its text.
    mutable Tag m_tag{QStringLiteral("live")};
};

// Ids and titles stay the same between calls while the generation shifts the subtitle: row 5 reads
// 7K in generation 2 and 8K in generation 3. Each hand-over thus brings changed rows.
std::vector<Kit::ListRow> rows(int n, int generation) {
    std::vector<Kit::ListRow> list;
    list.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        list.push_back(Kit::ListRow{QString::number(i),
                                    QStringLiteral("zone-%1.example.com").arg(i),
                                    QStringLiteral("Pro \u00b7 %1K requests").arg(i + generation),
                                    QString(),
                                    {}});
    return list;
}

// Needs at least one value. Of the twenty that measure() passes, it returns the eleventh smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the step twenty times without a warm-up round. Whatever the step captures by reference
// carries on from one run to the next, which the scroll and hover steps build on.
double measure(const std::function<void()>& step) {
    std::vector<double> ms;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    std::printf("rows   set rows   first paint   scroll step   hover move   (ms, median of 20)\n");
    for (const int n : {300, 1000}) {
        QScrollArea area;
        area.setWidgetResizable(true);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* list = new Kit::PaintedList;
        list->setPainter(std::make_shared<BenchPainter>());
        list->setOnActivate([](const QString&) {});
        // The scroll area takes ownership, so each size starts with a new list and frees it at the
        // end of the pass.
        area.setWidget(list);
        area.resize(352, 480);
        // Must be set before show(): the widgets are then laid out as visible ones without a
        // window appearing.
        area.setAttribute(Qt::WA_DontShowOnScreen);
        area.show();
        // Twice the pixels at a ratio of 2, so painting costs what it would on a high-density
        // screen: 704 by 960 pixels for 352 by 480 units.
        QImage image(QSize(352, 480) * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);

        int generation = 0;
        const double set = measure([&] {
            list->setRows(rows(n, ++generation));
            // No event loop runs here, so the posted layout request is delivered by hand;
            // otherwise its cost would escape the timing.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        });
        // Hands over new rows before every paint, so this figure includes the cost of the previous
        // one.
        const double paint = measure([&] {
            list->setRows(rows(n, ++generation));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            area.viewport()->render(&image);
        });
        int offset = 0;
        const double scroll = measure([&] {
            offset += 45;
            area.verticalScrollBar()->setValue(offset);
            // Renders just the strip of 45 at the bottom, the part that a scroll step brings into
            // view.
            area.viewport()->render(&image, QPoint(), QRegion(0, 480 - 45, 352, 45));
        });
        int y = 10;
        const double hover = measure([&] {
            y = (y + 45) % 400;
            // The list expects its own coordinates, hence the scroll offset: after twenty steps it
            // is 900, so a pointer at 55 in the viewport is sent as 955.
            QMouseEvent move(QEvent::MouseMove, QPointF(100, offset + y), QPointF(100, offset + y),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(list, &move);
            // Back in viewport coordinates, this covers 45 above and below the pointer, enough to
            // take in where it was before a plain step of 45.
            area.viewport()->render(&image, QPoint(), QRegion(0, y - 45, 352, 90));
        });
        std::printf("%5d   %8.2f   %11.2f   %11.2f   %10.2f\n", n, set, paint, scroll, hover);
    }
    return 0;
}
