// The Workers, Pages and Tunnels screen: a Worker's subtitle and error-rate tag (flagged above
// 1 % only), a Pages project's dot and words, a tunnel's dot, words and version tag, the body's
// states (loading, no account, errors, analytics failure, empty sections), the dashboard link,
// and the amber ring of a flagged tag as drawn.

#include "AccountScreens.h"

#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/RowDecor.h"
#include "screens/account/Parts.h"
#include "screens/account/WorkersView.h"

#include <QtTest>

// An optional cell lets a row tell an absent median apart from a median of 0.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<QColor>)

namespace {

// Wraps data as a finished load: a value, not loading, no error.
Loadable<WorkersData> held(WorkersData data) {
    return {std::move(data), false, std::nullopt};
}

} // namespace

// The row tests call static functions that turn a record into a list row, then read the row's
// decoration back through DecorPainter::decor. The body tests put a state in the store and show
// the screen, and the last test checks the pixels of a drawn tag.
class TestWorkers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workerRows_data();
    void workerRows();
    void pageRows_data();
    void pageRows();
    void tunnelRows_data();
    void tunnelRows();
    void bodyStates_data();
    void bodyStates();
    void dashboardPath();
    void flaggedTagIsAmberRinged();
};

// The tag is errors / requests in percent, and the subtitle joins the request count with the
// median time. The rows sit around the limits where the number of digits or the flag changes.
void TestWorkers::workerRows_data() {
    QTest::addColumn<double>("requests");
    QTest::addColumn<double>("errors");
    QTest::addColumn<std::optional<double>>("p50");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("warn");
    using P = std::optional<double>;
    // 140 / 1.4e6 is 0.01%. A rate under 0.1% gets two digits, as a single one would show it as
    // 0.0%.
    QTest::newRow("busy") << 1.4e6 << 140.0 << P(3) << "1.4M requests \u00b7 3.0 ms p50"
                          << "0.01%" << false;
    // A median of 10 ms or more is shown whole, so 12.6 becomes 13.
    QTest::newRow("flagged") << 8900.0 << 187.0 << P(12.6) << "8.9K requests \u00b7 13 ms p50"
                             << "2.1%" << true;
    // Without a median its part of the subtitle is left out, separator included. A rate of exactly
    // 0 has one digit, despite being under 0.1%.
    QTest::newRow("no median") << 950.0 << 0.0 << P() << "950 requests"
                               << "0.0%" << false;
    // With no requests the rate is 0, whatever the error count, and nothing is flagged.
    QTest::newRow("no requests, some errors") << 0.0 << 5.0 << P() << "0 requests"
                                              << "0.0%" << false;
    // 10 / 1000 is exactly 1%, and the limit is exclusive.
    QTest::newRow("exactly 1 %: not flagged")
        << 1000.0 << 10.0 << P(9.5) << "1K requests \u00b7 9.5 ms p50"
        << "1.0%" << false;
    QTest::newRow("just over 1 %") << 1000.0 << 11.0 << P(10) << "1K requests \u00b7 10 ms p50"
                                   << "1.1%" << true;
    // The number of digits is chosen before rounding: 9.96 is under 10, so it keeps one digit and
    // reads 10.0, where a true 10 reads 10.
    QTest::newRow("0.1 % has one digit")
        << 1000.0 << 1.0 << P(9.96) << "1K requests \u00b7 10.0 ms p50"
        << "0.1%" << false;
    QTest::newRow("just under 0.1 %")
        << 10000.0 << 9.0 << P(0.04) << "10K requests \u00b7 0.0 ms p50"
        << "0.09%" << false;
    QTest::newRow("every request failed")
        << 20.0 << 20.0 << P(250) << "20 requests \u00b7 250 ms p50"
        << "100.0%" << true;
}

void TestWorkers::workerRows() {
    QFETCH(double, requests);
    QFETCH(double, errors);
    QFETCH(std::optional<double>, p50);
    QFETCH(QString, subtitle);
    QFETCH(QString, tag);
    QFETCH(bool, warn);
    const Kit::ListRow row =
        WorkersView::workerRow(WorkerRow{QStringLiteral("edge-router"), requests, errors, p50});
    QCOMPARE(row.title, QStringLiteral("edge-router"));
    QCOMPARE(row.subtitle.value_or(QString()), subtitle);
    // The checks use the decoration as the painter reads it from the row, not the values that went
    // in.
    const Kit::RowDecor decor = Kit::DecorPainter::decor(row);
    QCOMPARE(decor.symbol, Kit::Symbol("bolt"));
    QCOMPARE(decor.tag, tag);
    QCOMPARE(decor.warn, warn);
    QVERIFY(!decor.ring);
    QVERIFY(!decor.chevron);
}

void TestWorkers::pageRows_data() {
    QTest::addColumn<bool>("failed");
    QTest::addColumn<bool>("building");
    QTest::addColumn<bool>("production");
    QTest::addColumn<int>("age"); // seconds; -1: no date
    QTest::addColumn<QColor>("dot");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("tag");
    QTest::newRow("deployed") << false << false << true << 7200 << HL::emerald
                              << "main \u00b7 deployed 2h ago"
                              << "Production";
    QTest::newRow("preview") << false << false << false << 30 << HL::emerald
                             << "main \u00b7 deployed 30s ago"
                             << "Preview";
    QTest::newRow("building") << false << true << true << 60 << HL::amber << "main \u00b7 building"
                              << "Production";
    QTest::newRow("failed") << true << false << false << 60 << HL::red << "main \u00b7 failed"
                            << "Preview";
    // The dot looks at the failure first, the words at the build first, so the two can disagree.
    QTest::newRow("failed while building: red dot, building word")
        << true << true << true << 60 << HL::red << "main \u00b7 building"
        << "Production";
    // A project without a date still gets the emerald dot, since neither flag is set.
    QTest::newRow("never deployed")
        << false << false << true << -1 << HL::emerald << "main \u00b7 deployed never"
        << "Production";
}

void TestWorkers::pageRows() {
    QFETCH(bool, failed);
    QFETCH(bool, building);
    QFETCH(bool, production);
    QFETCH(int, age);
    QFETCH(QColor, dot);
    QFETCH(QString, subtitle);
    QFETCH(QString, tag);
    // The time is fixed and handed to pageRow, so an age of 7200 seconds is "2h ago" on every run.
    const QDateTime now = screentest::sampleNow();
    const std::optional<QDateTime> deployed =
        age < 0 ? std::nullopt : std::optional<QDateTime>(now.addSecs(-age));
    const Kit::ListRow row =
        WorkersView::pageRow(PageRow{QStringLiteral("marketing-site"), QStringLiteral("main"),
                                     production, building, failed, deployed},
                             now);
    QCOMPARE(row.title, QStringLiteral("marketing-site"));
    QCOMPARE(row.subtitle.value_or(QString()), subtitle);
    const Kit::RowDecor decor = Kit::DecorPainter::decor(row);
    QCOMPARE(decor.dot, std::optional<QColor>(dot));
    // A page row has a dot in the place where a Worker row has its symbol.
    QVERIFY(!decor.symbol);
    QCOMPARE(decor.tag, tag);
    QCOMPARE(decor.ring, production); // the production tag is ringed, the preview one filled
    QVERIFY(!decor.warn);
}

void TestWorkers::tunnelRows_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<qint64>("connectors");
    QTest::addColumn<std::optional<QString>>("version");
    QTest::addColumn<QColor>("dot");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("tag");
    using V = std::optional<QString>;
    QTest::newRow("healthy") << "healthy" << qint64(4) << V(QStringLiteral("2024.5.0"))
                             << HL::emerald << "Healthy \u00b7 4 connectors"
                             << "cloudflared 2024.5.0";
    // A count of 1 takes the singular; 0 takes the plural, as the next rows show.
    QTest::newRow("degraded, one connector")
        << "degraded" << qint64(1) << V(QStringLiteral("2024.5.0")) << HL::amber
        << "Degraded \u00b7 1 connector"
        << "cloudflared 2024.5.0";
    // Without a version the tag is empty, not the bare program name.
    QTest::newRow("down, no version")
        << "down" << qint64(0) << V() << HL::faint << "Down \u00b7 0 connectors"
        << "";
    QTest::newRow("inactive") << "inactive" << qint64(0) << V() << HL::faint
                              << "Inactive \u00b7 0 connectors"
                              << "";
    // The dot depends on the exact status text. "Healthy" reads the same as "healthy" once
    // capitalised, yet its dot is the faint one for statuses that are not recognised.
    QTest::newRow("compared case-sensitively")
        << "Healthy" << qint64(2) << V() << HL::faint << "Healthy \u00b7 2 connectors"
        << "";
    // The rest of each word is lowered as well, so DEGRADED becomes Degraded.
    QTest::newRow("each word capitalised") << "partially DEGRADED" << qint64(2) << V() << HL::faint
                                           << "Partially Degraded \u00b7 2 connectors"
                                           << "";
}

void TestWorkers::tunnelRows() {
    QFETCH(QString, status);
    QFETCH(qint64, connectors);
    QFETCH(std::optional<QString>, version);
    QFETCH(QColor, dot);
    QFETCH(QString, subtitle);
    QFETCH(QString, tag);
    const Kit::ListRow row = WorkersView::tunnelRow(TunnelRow{
        QStringLiteral("t1"), QStringLiteral("office-gateway"), status, connectors, version});
    QCOMPARE(row.id, QStringLiteral("t1"));
    QCOMPARE(row.title, QStringLiteral("office-gateway"));
    QCOMPARE(row.subtitle.value_or(QString()), subtitle);
    const Kit::RowDecor decor = Kit::DecorPainter::decor(row);
    QCOMPARE(decor.dot, std::optional<QColor>(dot));
    QCOMPARE(decor.tag, tag);
    QVERIFY(!decor.ring && !decor.warn);
}

// A state is a loadable, whether there is an account, and what the two notes, the section counts
// and the body text should then show.
void TestWorkers::bodyStates_data() {
    QTest::addColumn<Loadable<WorkersData>>("workers");
    QTest::addColumn<bool>("account");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("analytics");
    QTest::addColumn<QStringList>("counts"); // empty: no sections
    QTest::addColumn<QString>("body");

    WorkersData full;
    full.workers = {WorkerRow{QStringLiteral("a"), 10, 0, 1},
                    WorkerRow{QStringLiteral("b"), 5, 0, std::nullopt}};
    full.pages = {
        PageRow{QStringLiteral("site"), QStringLiteral("main"), true, false, false, std::nullopt}};
    full.tunnels = {TunnelRow{QStringLiteral("t"), QStringLiteral("gw"), QStringLiteral("healthy"),
                              1, std::nullopt}};
    const QString denied = QStringLiteral("This token can't read Workers, Pages or Tunnels.");

    // There is no value and no error, and the loading flag is not even set; the body still says it
    // is loading. The next row differs only in the account, which changes the words.
    QTest::newRow("nothing yet") << Loadable<WorkersData>{} << true << ""
                                 << "" << QStringList{} << "Loading\u2026";
    QTest::newRow("no account") << Loadable<WorkersData>{} << false << ""
                                << "" << QStringList{} << "No account available.";
    // The message goes to the error note, and the body text stays empty so it does not say the
    // same thing twice.
    QTest::newRow("failed with nothing") << Loadable<WorkersData>{std::nullopt, false, denied}
                                         << true << denied << "" << QStringList{} << "";
    QTest::newRow("loaded") << held(full) << true << ""
                            << "" << QStringList{"2", "1", "1"} << "";
    QTest::newRow("a reload failed: the old lists stay")
        << Loadable<WorkersData>{full, false, denied} << true << denied << ""
        << QStringList{"2", "1", "1"} << "";
    // The analytics error travels inside the value, so the load itself counts as successful: the
    // lists stay, and the message has a note of its own.
    WorkersData noAnalytics = full;
    noAnalytics.analyticsError = QStringLiteral("Forbidden");
    QTest::newRow("analytics failed")
        << held(noAnalytics) << true << ""
        << "Worker analytics unavailable: Forbidden" << QStringList{"2", "1", "1"} << "";
    // Loaded but empty differs from not loaded: the three sections appear, each with a count of 0.
    QTest::newRow("all empty") << held(WorkersData{}) << true << ""
                               << "" << QStringList{"0", "0", "0"} << "";
}

void TestWorkers::bodyStates() {
    QFETCH(Loadable<WorkersData>, workers);
    QFETCH(bool, account);
    QFETCH(QString, error);
    QFETCH(QString, analytics);
    QFETCH(QStringList, counts);
    QFETCH(QString, body);

    screentest::Harness h;
    h.sampleAccount();
    // Comes after sampleAccount(), whose own Workers data would otherwise replace the state under
    // test.
    h.store().setWorkers(workers);
    auto* view = screentest::showOn<WorkersView>(h, route::Workers{}, account);
    QVERIFY(view);

    QCOMPARE(screentest::noteText(view->errorNote()), error);
    QCOMPARE(screentest::noteText(view->analyticsNote()), analytics);
    QCOMPARE(view->bodyText()->text().value_or(QString()), body);
    const QStringList titles{QStringLiteral("WORKERS \u00b7 24H"), QStringLiteral("PAGES"),
                             QStringLiteral("TUNNELS")};
    for (int i = 0; i < 3; ++i) {
        // An empty list of counts stands for no sections at all, so the labels must be hidden and
        // the rest of the loop has nothing to compare.
        QCOMPARE(view->sectionLabel(i)->isVisibleTo(view), !counts.isEmpty());
        if (counts.isEmpty())
            continue;
        QCOMPARE(view->sectionLabel(i)->left()->text(), titles[i]);
        QCOMPARE(view->sectionLabel(i)->right()->text(), counts[i]);
        // An empty section hides its list and says "None" instead; a filled one leaves that text
        // empty.
        const bool none = counts[i] == QLatin1String("0");
        QCOMPARE(view->noneText(i)->text().value_or(QString()),
                 none ? QStringLiteral("None") : QString());
        QCOMPARE(view->sectionList(i)->isHidden(), none);
        // The count in the label and the rows in the list must agree.
        QCOMPARE(view->sectionList(i)->rowCount(), counts[i].toInt());
        QVERIFY(!view->sectionList(i)->clickable());
    }
    h.savePng(screentest::pictureName(QStringLiteral("workers")));
}

void TestWorkers::dashboardPath() {
    screentest::Harness h;
    h.sampleAccount();
    auto* view = screentest::showOn<WorkersView>(h, route::Workers{});
    QCOMPARE(view->dashboardLink()->path(), QStringLiteral("a/workers-and-pages"));
    // With the accounts gone the part before the slash is empty, but the slash itself stays.
    h.store().setAccounts({});
    h.settle();
    QCOMPARE(view->dashboardLink()->path(), QStringLiteral("/workers-and-pages"));
}

void TestWorkers::flaggedTagIsAmberRinged() {
    // The sample account: edge-router at 0.01 % (plain pill), image-resize at 2.1 % (amber ring).
    screentest::Harness h;
    h.sampleAccount();
    h.store().setRoute(route::Workers{});
    h.show();
    const QImage image = h.render();
    h.savePng(QStringLiteral("workers"));
    auto* view = h.screen<WorkersView>();
    Kit::PaintedList* list = view->sectionList(0);
    // Row 1 is read below, so the list must hold both Workers.
    QCOMPARE(list->rowCount(), 2);
    // The picture is of the root widget, so the row's rectangle has to be moved from the list's
    // coordinates to the root's.
    const QPoint origin = list->mapTo(&h.root(), QPoint(0, 0));
    // The tag's trailing border stands 12 points in from the row's end.
    const auto edge = [&](int row) {
        const QRect r = list->rowRect(row).translated(origin);
        // QRect::right() is one less than the true edge, hence the + 1. The picture has two pixels
        // per point, and the - 1 steps back to the last pixel inside the border. For a row ending
        // at 300 that is (300 - 12) * 2 - 1 = 575.
        return image.pixelColor(int((r.right() + 1 - 12) * 2 - 1), r.center().y() * 2);
    };
    const QColor flagged = edge(1);
    // Ranges are used rather than an exact colour: amber is strong in red and weak in blue.
    QVERIFY2(flagged.red() > 200 && flagged.blue() < 120, qPrintable(flagged.name())); // amber
    const QColor plain = edge(0);
    // In a grey, red and blue are nearly equal, so a small difference rules out the amber ring.
    QVERIFY2(std::abs(plain.red() - plain.blue()) < 8, qPrintable(plain.name())); // stone grey
}

QTEST_MAIN(TestWorkers)
#include "tst_workers.moc"
