// The traffic screen as shown: the chart's bars (peak, floor, width) and their colours, what
// shows before and after a failed first load, the sample account's figures, and the period
// switch against the fake server (a period seen before sends nothing). Pictures:
// <build>/tests/screens/traffic*.png.

#include "ScreenHarness.h"
#include "ServedZones.h"

#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Inputs.h"
#include "kit/Meters.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "screens/zone/BarChart.h"
#include "screens/zone/TrafficView.h"

#include <QtTest>

#include <cmath>

using Bar = BarChart::Bar;
// Lets the bar tables hold whole vectors as cells.
Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(std::vector<Bar>)

namespace {

const QString kDash = QStringLiteral("\u2014");

// Sets the route before the window shows, then returns the traffic screen. The default zone is
// "1", which has statistics in the sample account.
TrafficView* showTraffic(screentest::Harness& h, const QString& zone = QStringLiteral("1")) {
    h.store().setRoute(route::Traffic{zone});
    h.show();
    return h.screen<TrafficView>();
}

} // namespace

// Covers the chart alone first, as geometry and then as pixels, and after that the whole screen in
// a harness. The screen tests change the store or click, let the view catch up and then read its
// texts. periodSwitch() runs against a scripted server, which can hold replies back.
class TestTrafficScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bars_data();
    void bars();
    void barColours();
    void firstShowing();
    void sampleAccount();
    void periodSwitch();
    void flatPicture();
};

void TestTrafficScreen::bars_data() {
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<std::vector<Bar>>("bars");
    // Four bars 10 points wide, 3 apart, in a chart 49 × 96.
    QTest::newRow("peak 10, ties highlighted, a floor of 2")
        << std::vector<double>{5, 10, 10, 0}
        << std::vector<Bar>{{QRectF(0, 48, 10, 48), false},
                            {QRectF(13, 0, 10, 96), true},
                            {QRectF(26, 0, 10, 96), true},
                            {QRectF(39, 94, 10, 2), false}};
    // With a peak of 0 there is nothing to divide by, and a bar equal to that peak must not be
    // highlighted.
    QTest::newRow("all zero: none highlighted") << std::vector<double>{0, 0, 0, 0}
                                                << std::vector<Bar>{{QRectF(0, 94, 10, 2), false},
                                                                    {QRectF(13, 94, 10, 2), false},
                                                                    {QRectF(26, 94, 10, 2), false},
                                                                    {QRectF(39, 94, 10, 2), false}};
    // 1 / 1000 * 96 = 0.096 is raised to 2, while 999 gives 95.904. That bar is nearly full, but
    // only a value equal to the peak is highlighted.
    QTest::newRow("a tiny value still shows 2 points")
        << std::vector<double>{1, 1000, 0.5, 999}
        << std::vector<Bar>{{QRectF(0, 94, 10, 2), false},
                            {QRectF(13, 0, 10, 96), true},
                            {QRectF(26, 94, 10, 2), false},
                            {QRectF(39, 96 - 95.904, 10, 95.904), false}};
    // One bar has no gaps beside it, so it takes all 49 points.
    QTest::newRow("one point spans the width")
        << std::vector<double>{7} << std::vector<Bar>{{QRectF(0, 0, 49, 96), true}};
    QTest::newRow("no points") << std::vector<double>{} << std::vector<Bar>{};
}

void TestTrafficScreen::bars() {
    QFETCH(std::vector<double>, values);
    QFETCH(std::vector<Bar>, bars);
    const std::vector<Bar> shown = BarChart::bars(values, QSizeF(49, 96));
    // QCOMPARE leaves the function when it fails, so the loop below does not index past the end of
    // a shorter result.
    QCOMPARE(shown.size(), bars.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        QCOMPARE(shown[i].peak, bars[i].peak);
        const QRectF a = shown[i].rect;
        const QRectF b = bars[i].rect;
        // An absolute tolerance is used because 96 - 95.904 is not exact in floating point.
        const auto near = [](qreal x, qreal y) { return std::abs(x - y) < 1e-9; };
        QVERIFY2(near(a.x(), b.x()) && near(a.y(), b.y()) && near(a.width(), b.width()) &&
                     near(a.height(), b.height()),
                 qPrintable(QStringLiteral("bar %1").arg(i)));
    }
}

void TestTrafficScreen::barColours() {
    BarChart chart;
    QCOMPARE(chart.accessibleName(), QStringLiteral("Requests over time"));
    QCOMPARE(chart.height(), 96);
    chart.resize(49, 96);
    std::vector<SeriesPoint> points;
    // The four points share one time; this test looks only at heights and colours.
    for (const double v : {5.0, 10.0, 10.0, 0.0})
        points.push_back(SeriesPoint{screentest::sampleNow(), v});
    chart.setPoints(points);
    QImage image(49, 96, QImage::Format_ARGB32_Premultiplied);
    // White shows through wherever the chart paints nothing, which is how the gaps and the space
    // above the bars are recognised.
    image.fill(Qt::white);
    chart.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // no background of its own
    QCOMPARE(image.pixelColor(5, 90), HL::bar.toRgb());               // half a peak
    QCOMPARE(image.pixelColor(5, 40), QColor(Qt::white));             // above it
    // The second bar runs from x = 13 to 23, so x = 18 is its middle, away from the softened
    // edges.
    QCOMPARE(image.pixelColor(18, 10), HL::ink.toRgb());              // a peak
    QCOMPARE(image.pixelColor(31, 10), HL::ink.toRgb());              // the tie
    QCOMPARE(image.pixelColor(11, 90), QColor(Qt::white));            // the gap between bars
    // The floor of 2 covers y = 94 to 96, so row 95 is painted and row 92 is not.
    QCOMPARE(image.pixelColor(44, 95), HL::bar.toRgb());              // the floor of a zero
    QCOMPARE(image.pixelColor(44, 92), QColor(Qt::white));
    // Rounded top corners (the corner pixel mostly empty), square bottom ones.
    QVERIFY(image.pixelColor(13, 0).lightness() > image.pixelColor(18, 0).lightness() + 100);
    QCOMPARE(image.pixelColor(13, 95), HL::ink.toRgb());
}

void TestTrafficScreen::firstShowing() {
    screentest::Harness h;
    h.sampleAccount();
    TrafficView* view = showTraffic(h, QStringLiteral("2")); // a zone without statistics
    QVERIFY(view);
    QCOMPARE(view->periodSwitch()->selected(), 0);
    // The cadence follows the chosen range, so it shows before there are any statistics.
    QCOMPARE(view->cadence()->text(), QStringLiteral("hourly"));
    QVERIFY(view->errorNote()->isHidden());
    QCOMPARE(view->totalLine()->text(), kDash);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(view->figure(i)->valueLine()->text(), kDash);
    QVERIFY(view->chart()->values().empty());
    QCOMPARE(view->axisTexts(), QStringList(5, QString()));
    QCOMPARE(view->cacheRateLine()->text(), QStringLiteral("0.0% cached"));
    QCOMPARE(view->cachedLine()->text(), QStringLiteral("Cached 0"));
    QCOMPARE(view->uncachedLine()->text(), QStringLiteral("Uncached 0"));
    QVERIFY(view->countryTexts().isEmpty());
    QCOMPARE(view->countriesNote()->text(), QStringLiteral("No country data for this range."));

    // A failed first load: the note with the message, nothing else changes.
    Loadable<ZoneStats> failed;
    failed.error = QStringLiteral("Rate limited");
    // The entry goes under the key of the zone and range on show.
    h.store().setStats({{AppStore::statsKey(QStringLiteral("2"), StatRange::h24), failed}});
    h.settle();
    QVERIFY(!view->errorNote()->isHidden());
    QCOMPARE(view->errorNote()->message(), QStringLiteral("Rate limited"));
    QCOMPARE(view->totalLine()->text(), kDash);
    h.savePng(QStringLiteral("traffic-failed"));

    QTest::mouseClick(view->dashboardLink(), Qt::LeftButton);
    // Comparing the whole list also shows that one click opened exactly one page.
    QCOMPARE(h.fake().opened,
             QList<QUrl>{QUrl(
                 QStringLiteral("https://dash.cloudflare.com/a/fernbrook.co/analytics/traffic"))});
}

void TestTrafficScreen::sampleAccount() {
    screentest::Harness h;
    h.sampleAccount();
    TrafficView* view = showTraffic(h);
    QCOMPARE(view->totalLine()->text(), QStringLiteral("184.2K"));
    QCOMPARE(view->figure(0)->valueLine()->text(), QStringLiteral("6.8 GB"));
    QCOMPARE(view->figure(1)->valueLine()->text(), QStringLiteral("21.4K"));
    QCOMPARE(view->figure(2)->valueLine()->text(), QStringLiteral("0.4%"));
    QCOMPARE(view->chart()->values().size(), std::size_t(24));
    // The labels belong to points 0, 6, 12 and 18 of the 24 hourly ones.
    QCOMPARE(view->axisTexts(), (QStringList{"12:00", "18:00", "00:00", "06:00", "now"}));
    // The figures agree with each other: 168.2K / 184.2K is 91.3%, and 184.2K - 168.2K leaves 16K.
    QCOMPARE(view->cacheRateLine()->text(), QStringLiteral("91.3% cached"));
    QCOMPARE(view->cachedLine()->text(), QStringLiteral("Cached 168.2K"));
    QCOMPARE(view->uncachedLine()->text(), QStringLiteral("Uncached 16K"));
    QCOMPARE(view->cacheMeter()->segments().size(), std::size_t(2));
    QCOMPARE(view->cacheMeter()->segments()[1].color, HL::spark);
    QCOMPARE(view->countryTexts(), (QStringList{"United States|46%", "Germany|14%", "Hungary|9%"}));
    // isHidden() looks at the note itself; isVisibleTo() also covers a hidden parent between the
    // note and the view.
    QVERIFY(view->countriesNote()->isHidden() || !view->countriesNote()->isVisibleTo(view));
    h.savePng(QStringLiteral("traffic"));
}

void TestTrafficScreen::periodSwitch() {
    ServedZones s;
    QVERIFY(s.signIn({ServedZones::zone("z1", "shop.example")}));
    ScriptedReply held = ScriptedReply::json(200, ServedZones::emptyAnalytics());
    // A held reply keeps the screen in its loading state until release(), so that state can be
    // checked without a race.
    held.hold = true;
    // The reply is scripted before the screen is shown, because showing it sends the first
    // request.
    s.server.on("POST", ServedZones::api + "/graphql", held);
    s.h.store().setRoute(route::Traffic{QStringLiteral("z1")});
    s.h.show();
    auto* view = s.h.screen<TrafficView>();
    QVERIFY(view);
    QTRY_COMPARE(s.server.heldCount(), 1);
    s.h.settle();
    QCOMPARE(view->countriesNote()->text(), QStringLiteral("Loading\u2026"));
    // The range decides the query: hourly groups for 24 hours, daily groups for seven days.
    QVERIFY(s.server.requests().last().body.contains("httpRequests1hGroups"));
    s.server.release();
    // The reply is empty but it has arrived, so the dash becomes "0".
    QTRY_COMPARE(view->totalLine()->text(), QStringLiteral("0"));
    QCOMPARE(view->countriesNote()->text(), QStringLiteral("No country data for this range."));

    // Seven days: the label and the format at once, a load under the seven-day key.
    QTest::mouseClick(view->periodSwitch()->segments()[1], Qt::LeftButton);
    QCOMPARE(view->range(), StatRange::d7);
    QCOMPARE(view->periodSwitch()->selected(), 1);
    QCOMPARE(view->cadence()->text(), QStringLiteral("daily"));
    // The figures of the 24 hours must not stay under the new period; its own key has no value
    // yet.
    QCOMPARE(view->totalLine()->text(), kDash);
    QTRY_COMPARE(s.server.heldCount(), 1);
    QVERIFY(s.server.requests().last().body.contains("httpRequests1dGroups"));
    s.server.release();
    // Waits for the store itself, as the steps below rely on both periods having been loaded.
    QTRY_VERIFY(s.h.store()
                    .stats()
                    .value(AppStore::statsKey(QStringLiteral("z1"), StatRange::d7))
                    .value.has_value());
    QCOMPARE(s.requestsTo("POST", "/graphql").size(), 2);

    // Periods seen before: shown at once, nothing sent.
    QTest::mouseClick(view->periodSwitch()->segments()[0], Qt::LeftButton);
    QCOMPARE(view->cadence()->text(), QStringLiteral("hourly"));
    // Read straight after the click with no waiting, so the figure has to come from what is
    // stored.
    QCOMPARE(view->totalLine()->text(), QStringLiteral("0"));
    QTest::mouseClick(view->periodSwitch()->segments()[1], Qt::LeftButton);
    // Gives an unwanted request time to reach the server; without the pause the count below could
    // pass too early.
    QTest::qWait(50);
    s.h.settle();
    QCOMPARE(s.requestsTo("POST", "/graphql").size(), 2);
    // The same pointer shows that changing the period keeps the view instead of building a new
    // one.
    QCOMPARE(s.h.screen<TrafficView>(), view);
}

void TestTrafficScreen::flatPicture() {
    // As the screenshot mode lays screens out: the body unscrolled, from the top.
    QVERIFY(screentest::saveFlatPng(route::Traffic{QStringLiteral("1")},
                                    QStringLiteral("traffic-flat")));
}

QTEST_MAIN(TestTrafficScreen)
#include "tst_trafficscreen.moc"
