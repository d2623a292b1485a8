// The traffic screen: the chart's bars (peak, floor, width), the axis labels (C locale, UTC and
// a fixed offset), the figures, the cache split and the country shares as tables; the period
// switch against the fake server (a period seen before sends nothing), and what shows before
// and while the first load runs. Pictures: <build>/tests/screens/traffic*.png.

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
using Numbers = TrafficView::Numbers;
using CacheSplit = TrafficView::CacheSplit;
Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(std::vector<Bar>)
Q_DECLARE_METATYPE(std::optional<ZoneStats>)
Q_DECLARE_METATYPE(std::optional<Loadable<ZoneStats>>)
Q_DECLARE_METATYPE(StatRange)
Q_DECLARE_METATYPE(Numbers)
Q_DECLARE_METATYPE(CacheSplit)

namespace {

const QString kDash = QStringLiteral("\u2014");

// n points, one per hour (or per day), the last one step before 1 May 2024, 12:00 UTC.
std::optional<ZoneStats> series(int n, StatRange range) {
    ZoneStats s;
    const qint64 step = range == StatRange::h24 ? 3600 : 86400;
    for (int i = 0; i < n; ++i)
        s.points.push_back(
            SeriesPoint{screentest::sampleNow().addSecs(-step * (n - i)), double(i)});
    return s;
}

std::optional<ZoneStats> current(double requests, double cached, double bytes = 0,
                                 double uniques = 0, double errors = 0) {
    ZoneStats s;
    s.current.requests = requests;
    s.current.cached = cached;
    s.current.bytes = bytes;
    s.current.uniques = uniques;
    s.current.errors5xx = errors;
    return s;
}

TrafficView* showTraffic(screentest::Harness& h, const QString& zone = QStringLiteral("1")) {
    h.store().setRoute(route::Traffic{zone});
    h.show();
    return h.screen<TrafficView>();
}

} // namespace

class TestTraffic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bars_data();
    void bars();
    void barColours();
    void axis_data();
    void axis();
    void numbers_data();
    void numbers();
    void cacheSplit_data();
    void cacheSplit();
    void shares_data();
    void shares();
    void countriesText_data();
    void countriesText();
    void firstShowing();
    void sampleAccount();
    void periodSwitch();
    void flatPicture();
};

void TestTraffic::bars_data() {
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<std::vector<Bar>>("bars");
    // Four bars 10 points wide, 3 apart, in a chart 49 × 96.
    QTest::newRow("peak 10, ties highlighted, a floor of 2")
        << std::vector<double>{5, 10, 10, 0}
        << std::vector<Bar>{{QRectF(0, 48, 10, 48), false},
                            {QRectF(13, 0, 10, 96), true},
                            {QRectF(26, 0, 10, 96), true},
                            {QRectF(39, 94, 10, 2), false}};
    QTest::newRow("all zero: none highlighted") << std::vector<double>{0, 0, 0, 0}
                                                << std::vector<Bar>{{QRectF(0, 94, 10, 2), false},
                                                                    {QRectF(13, 94, 10, 2), false},
                                                                    {QRectF(26, 94, 10, 2), false},
                                                                    {QRectF(39, 94, 10, 2), false}};
    QTest::newRow("a tiny value still shows 2 points")
        << std::vector<double>{1, 1000, 0.5, 999}
        << std::vector<Bar>{{QRectF(0, 94, 10, 2), false},
                            {QRectF(13, 0, 10, 96), true},
                            {QRectF(26, 94, 10, 2), false},
                            {QRectF(39, 96 - 95.904, 10, 95.904), false}};
    QTest::newRow("one point spans the width")
        << std::vector<double>{7} << std::vector<Bar>{{QRectF(0, 0, 49, 96), true}};
    QTest::newRow("no points") << std::vector<double>{} << std::vector<Bar>{};
}

void TestTraffic::bars() {
    QFETCH(std::vector<double>, values);
    QFETCH(std::vector<Bar>, bars);
    const std::vector<Bar> shown = BarChart::bars(values, QSizeF(49, 96));
    QCOMPARE(shown.size(), bars.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        QCOMPARE(shown[i].peak, bars[i].peak);
        const QRectF a = shown[i].rect;
        const QRectF b = bars[i].rect;
        const auto near = [](qreal x, qreal y) { return std::abs(x - y) < 1e-9; };
        QVERIFY2(near(a.x(), b.x()) && near(a.y(), b.y()) && near(a.width(), b.width()) &&
                     near(a.height(), b.height()),
                 qPrintable(QStringLiteral("bar %1").arg(i)));
    }
}

void TestTraffic::barColours() {
    BarChart chart;
    QCOMPARE(chart.accessibleName(), QStringLiteral("Requests over time"));
    QCOMPARE(chart.height(), 96);
    chart.resize(49, 96);
    std::vector<SeriesPoint> points;
    for (const double v : {5.0, 10.0, 10.0, 0.0})
        points.push_back(SeriesPoint{screentest::sampleNow(), v});
    chart.setPoints(points);
    QImage image(49, 96, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    chart.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // no background of its own
    QCOMPARE(image.pixelColor(5, 90), HL::bar.toRgb());               // half a peak
    QCOMPARE(image.pixelColor(5, 40), QColor(Qt::white));             // above it
    QCOMPARE(image.pixelColor(18, 10), HL::ink.toRgb());              // a peak
    QCOMPARE(image.pixelColor(31, 10), HL::ink.toRgb());              // the tie
    QCOMPARE(image.pixelColor(11, 90), QColor(Qt::white));            // the gap between bars
    QCOMPARE(image.pixelColor(44, 95), HL::bar.toRgb());              // the floor of a zero
    QCOMPARE(image.pixelColor(44, 92), QColor(Qt::white));
    // Rounded top corners (the corner pixel mostly empty), square bottom ones.
    QVERIFY(image.pixelColor(13, 0).lightness() > image.pixelColor(18, 0).lightness() + 100);
    QCOMPARE(image.pixelColor(13, 95), HL::ink.toRgb());
}

void TestTraffic::axis_data() {
    QTest::addColumn<std::optional<ZoneStats>>("stats");
    QTest::addColumn<StatRange>("range");
    QTest::addColumn<QTimeZone>("zone");
    QTest::addColumn<QStringList>("labels");
    const QTimeZone utc = QTimeZone::utc();
    const QStringList empty(5, QString());
    QTest::newRow("24 hours: points 0, 6, 12, 18")
        << series(24, StatRange::h24) << StatRange::h24 << utc
        << QStringList{"12:00", "18:00", "00:00", "06:00", "now"};
    QTest::newRow("24 hours two hours east")
        << series(24, StatRange::h24) << StatRange::h24 << QTimeZone(7200)
        << QStringList{"14:00", "20:00", "02:00", "08:00", "now"};
    QTest::newRow("7 days: points 0, 1, 3, 5")
        << series(7, StatRange::d7) << StatRange::d7 << utc
        << QStringList{"Apr 24", "Apr 25", "Apr 27", "Apr 29", "now"};
    QTest::newRow("30 days: points 0, 7, 15, 22")
        << series(30, StatRange::d30) << StatRange::d30 << utc
        << QStringList{"Apr 1", "Apr 8", "Apr 16", "Apr 23", "now"};
    QTest::newRow("two points") << series(2, StatRange::h24) << StatRange::h24 << utc
                                << QStringList{"10:00", "10:00", "11:00", "11:00", "now"};
    QTest::newRow("one point") << series(1, StatRange::h24) << StatRange::h24 << utc << empty;
    QTest::newRow("no statistics") << std::optional<ZoneStats>() << StatRange::d7 << utc << empty;
}

void TestTraffic::axis() {
    QFETCH(std::optional<ZoneStats>, stats);
    QFETCH(StatRange, range);
    QFETCH(QTimeZone, zone);
    QFETCH(QStringList, labels);
    QCOMPARE(TrafficView::axis(stats, range, QLocale::c(), zone), labels);
}

void TestTraffic::numbers_data() {
    QTest::addColumn<std::optional<ZoneStats>>("stats");
    QTest::addColumn<Numbers>("numbers");
    QTest::newRow("none") << std::optional<ZoneStats>() << Numbers{kDash, kDash, kDash, kDash};
    QTest::newRow("2,000 requests, 30 errors")
        << current(2000, 0, 1.5e9, 21400, 30) << Numbers{"2K", "1.5 GB", "21.4K", "1.5%"};
    QTest::newRow("no requests") << current(0, 0) << Numbers{"0", "0 B", "0", "0.0%"};
}

void TestTraffic::numbers() {
    QFETCH(std::optional<ZoneStats>, stats);
    QFETCH(Numbers, numbers);
    const Numbers shown = TrafficView::numbers(stats);
    QCOMPARE(shown.total, numbers.total);
    QCOMPARE(shown.bandwidth, numbers.bandwidth);
    QCOMPARE(shown.visitors, numbers.visitors);
    QCOMPARE(shown.errors, numbers.errors);
}

void TestTraffic::cacheSplit_data() {
    QTest::addColumn<std::optional<ZoneStats>>("stats");
    QTest::addColumn<CacheSplit>("split");
    QTest::newRow("none") << std::optional<ZoneStats>() << CacheSplit{0, 0, 0, 0, 0};
    QTest::newRow("250 of 1,000") << current(1000, 250) << CacheSplit{25, 0.25, 0.75, 250, 750};
    QTest::newRow("no requests: all miss") << current(0, 0) << CacheSplit{0, 0, 1, 0, 0};
    QTest::newRow("more cached than requests") << current(0, 5) << CacheSplit{0, 0, 1, 5, 0};
}

void TestTraffic::cacheSplit() {
    QFETCH(std::optional<ZoneStats>, stats);
    QFETCH(CacheSplit, split);
    const CacheSplit shown = TrafficView::cacheSplit(stats);
    QCOMPARE(shown.rate, split.rate);
    QCOMPARE(shown.hit, split.hit);
    QCOMPARE(shown.miss, split.miss);
    QCOMPARE(shown.cached, split.cached);
    QCOMPARE(shown.uncached, split.uncached);
}

void TestTraffic::shares_data() {
    QTest::addColumn<double>("requests");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("share");
    QTest::addColumn<QString>("percent");
    QTest::newRow("a third") << 333.0 << 1000.0 << 0.333 << "33%";
    QTest::newRow("a half rounds up") << 5.0 << 1000.0 << 0.005 << "1%";
    QTest::newRow("2.5 rounds away from zero") << 25.0 << 1000.0 << 0.025 << "3%";
    QTest::newRow("0.4 rounds down") << 4.0 << 1000.0 << 0.004 << "0%";
    QTest::newRow("all of it") << 1000.0 << 1000.0 << 1.0 << "100%";
    QTest::newRow("no requests") << 7.0 << 0.0 << 0.0 << "0%";
}

void TestTraffic::shares() {
    QFETCH(double, requests);
    QFETCH(double, total);
    QFETCH(double, share);
    QFETCH(QString, percent);
    QCOMPARE(TrafficView::share(requests, total), share);
    QCOMPARE(TrafficView::sharePercent(requests, total), percent);
}

void TestTraffic::countriesText_data() {
    QTest::addColumn<std::optional<Loadable<ZoneStats>>>("entry");
    QTest::addColumn<QString>("text");
    const QString none = QStringLiteral("No country data for this range.");
    Loadable<ZoneStats> loading;
    loading.loading = true;
    Loadable<ZoneStats> empty;
    empty.value = ZoneStats{};
    Loadable<ZoneStats> reloading = empty;
    reloading.loading = true;
    Loadable<ZoneStats> full = empty;
    full.value->countries = {{QStringLiteral("Germany"), 5}};
    QTest::newRow("no entry") << std::optional<Loadable<ZoneStats>>() << none;
    QTest::newRow("first load") << std::optional<Loadable<ZoneStats>>(loading)
                                << QStringLiteral("Loading\u2026");
    QTest::newRow("no countries") << std::optional<Loadable<ZoneStats>>(empty) << none;
    QTest::newRow("reloading without countries")
        << std::optional<Loadable<ZoneStats>>(reloading) << QStringLiteral("Loading\u2026");
    QTest::newRow("countries listed") << std::optional<Loadable<ZoneStats>>(full) << QString();
}

void TestTraffic::countriesText() {
    QFETCH(std::optional<Loadable<ZoneStats>>, entry);
    QFETCH(QString, text);
    QCOMPARE(TrafficView::countriesText(entry), text);
}

void TestTraffic::firstShowing() {
    screentest::Harness h;
    h.sampleAccount();
    TrafficView* view = showTraffic(h, QStringLiteral("2")); // a zone without statistics
    QVERIFY(view);
    QCOMPARE(view->periodSwitch()->selected(), 0);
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
    h.store().setStats({{AppStore::statsKey(QStringLiteral("2"), StatRange::h24), failed}});
    h.settle();
    QVERIFY(!view->errorNote()->isHidden());
    QCOMPARE(view->errorNote()->message(), QStringLiteral("Rate limited"));
    QCOMPARE(view->totalLine()->text(), kDash);
    h.savePng(QStringLiteral("traffic-failed"));

    QTest::mouseClick(view->dashboardLink(), Qt::LeftButton);
    QCOMPARE(h.fake().opened,
             QList<QUrl>{QUrl(
                 QStringLiteral("https://dash.cloudflare.com/a/fernbrook.co/analytics/traffic"))});
}

void TestTraffic::sampleAccount() {
    screentest::Harness h;
    h.sampleAccount();
    TrafficView* view = showTraffic(h);
    QCOMPARE(view->totalLine()->text(), QStringLiteral("184.2K"));
    QCOMPARE(view->figure(0)->valueLine()->text(), QStringLiteral("6.8 GB"));
    QCOMPARE(view->figure(1)->valueLine()->text(), QStringLiteral("21.4K"));
    QCOMPARE(view->figure(2)->valueLine()->text(), QStringLiteral("0.4%"));
    QCOMPARE(view->chart()->values().size(), std::size_t(24));
    QCOMPARE(view->axisTexts(), (QStringList{"12:00", "18:00", "00:00", "06:00", "now"}));
    QCOMPARE(view->cacheRateLine()->text(), QStringLiteral("91.3% cached"));
    QCOMPARE(view->cachedLine()->text(), QStringLiteral("Cached 168.2K"));
    QCOMPARE(view->uncachedLine()->text(), QStringLiteral("Uncached 16K"));
    QCOMPARE(view->cacheMeter()->segments().size(), std::size_t(2));
    QCOMPARE(view->cacheMeter()->segments()[1].color, HL::spark);
    QCOMPARE(view->countryTexts(), (QStringList{"United States|46%", "Germany|14%", "Hungary|9%"}));
    QVERIFY(view->countriesNote()->isHidden() || !view->countriesNote()->isVisibleTo(view));
    h.savePng(QStringLiteral("traffic"));
}

void TestTraffic::periodSwitch() {
    ServedZones s;
    QVERIFY(s.signIn({ServedZones::zone("z1", "shop.example")}));
    ScriptedReply held = ScriptedReply::json(200, ServedZones::emptyAnalytics());
    held.hold = true;
    s.server.on("POST", ServedZones::api + "/graphql", held);
    s.h.store().setRoute(route::Traffic{QStringLiteral("z1")});
    s.h.show();
    auto* view = s.h.screen<TrafficView>();
    QVERIFY(view);
    QTRY_COMPARE(s.server.heldCount(), 1);
    s.h.settle();
    QCOMPARE(view->countriesNote()->text(), QStringLiteral("Loading\u2026"));
    QVERIFY(s.server.requests().last().body.contains("httpRequests1hGroups"));
    s.server.release();
    QTRY_COMPARE(view->totalLine()->text(), QStringLiteral("0"));
    QCOMPARE(view->countriesNote()->text(), QStringLiteral("No country data for this range."));

    // Seven days: the label and the format at once, a load under the seven-day key.
    QTest::mouseClick(view->periodSwitch()->segments()[1], Qt::LeftButton);
    QCOMPARE(view->range(), StatRange::d7);
    QCOMPARE(view->periodSwitch()->selected(), 1);
    QCOMPARE(view->cadence()->text(), QStringLiteral("daily"));
    QCOMPARE(view->totalLine()->text(), kDash);
    QTRY_COMPARE(s.server.heldCount(), 1);
    QVERIFY(s.server.requests().last().body.contains("httpRequests1dGroups"));
    s.server.release();
    QTRY_VERIFY(s.h.store()
                    .stats()
                    .value(AppStore::statsKey(QStringLiteral("z1"), StatRange::d7))
                    .value.has_value());
    QCOMPARE(s.requestsTo("POST", "/graphql").size(), 2);

    // Periods seen before: shown at once, nothing sent.
    QTest::mouseClick(view->periodSwitch()->segments()[0], Qt::LeftButton);
    QCOMPARE(view->cadence()->text(), QStringLiteral("hourly"));
    QCOMPARE(view->totalLine()->text(), QStringLiteral("0"));
    QTest::mouseClick(view->periodSwitch()->segments()[1], Qt::LeftButton);
    QTest::qWait(50);
    s.h.settle();
    QCOMPARE(s.requestsTo("POST", "/graphql").size(), 2);
    QCOMPARE(s.h.screen<TrafficView>(), view);
}

void TestTraffic::flatPicture() {
    // As the screenshot mode lays screens out: the body unscrolled, from the top.
    QVERIFY(screentest::saveFlatPng(route::Traffic{QStringLiteral("1")},
                                    QStringLiteral("traffic-flat")));
}

QTEST_MAIN(TestTraffic)
#include "tst_traffic.moc"
