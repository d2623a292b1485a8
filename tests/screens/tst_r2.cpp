// The R2 storage screen: what it shows for each state of the store's R2 data (figures, the free
// tier's share, the cost line, the error note, the bucket list or its text, the meters), the
// bucket rows, the dashboard link, and a click on a bucket that opens the browser and lists the
// bucket's root through the fake R2 endpoint with one signed request.

#include "AccountScreens.h"

#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Meters.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/RowDecor.h"
#include "screens/account/BucketView.h"
#include "screens/account/Parts.h"
#include "screens/account/R2View.h"

#include <QtTest>

namespace {

// What the screen shows for a figure it doesn't have, as opposed to a known zero, which shows as
// "0" or "0 B".
const QString dash = QStringLiteral("\u2014");
const QString usageText = QStringLiteral(
    "Bucket sizes need the Account \u00b7 Account Analytics: Read permission on your token.");

// A loaded state with one public bucket of 12 objects that holds all the bytes: a value, not
// loading, no error. The cost is handed in as it stands, so the rows below test how it is written,
// not how it is worked out.
Loadable<R2Data> held(double bytes, double classA = 0, double classB = 0, double cost = 0) {
    R2Data d;
    d.buckets = {R2Bucket{QStringLiteral("media"), bytes, 12, true}};
    d.totalBytes = bytes;
    d.classA = classA;
    d.classB = classB;
    d.estimatedCost = cost;
    return {d, false, std::nullopt};
}

// The share a meter draws, as the width of its segment against the track.
double drawn(const Meter* meter) {
    // The track is taken as 100 wide, so the width of the first segment divided by 100 is its
    // share. A meter that draws no segment counts as 0.
    const QList<QRectF> rects = Meter::segmentRects(meter->segments(), 100);
    return rects.isEmpty() ? 0 : rects.front().width() / 100;
}

} // namespace

class TestR2 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs a slot whose name ends in _data first, to fill the table, then calls the slot
    // without that ending once for each row.
    void states_data();
    void states();
    void bucketRows_data();
    void bucketRows();
    void dashboardPath();
    void pictures();
    void clickOpensTheBucket();

private:
    // The expected texts are in US form, such as "18,204 objects". As a member, the locale object
    // exists before the first test runs and lasts until the last one is over.
    screentest::UsLocale m_locale;
};

// Each row gives the R2 state and whether there is an account, then what the screen must show.
// Values are streamed in the order of the columns, so a new column needs a value at the same place
// in every row. The three share columns are fractions of the free allowance and may pass 1.
void TestR2::states_data() {
    QTest::addColumn<Loadable<R2Data>>("r2");
    QTest::addColumn<bool>("account");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("share");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<double>("storage");
    QTest::addColumn<QString>("countA");
    QTest::addColumn<double>("shareA");
    QTest::addColumn<QString>("countB");
    QTest::addColumn<double>("shareB");
    QTest::addColumn<QString>("buckets");
    QTest::addColumn<QString>("listText");

    // As an expected error it means no note, and as an expected list text it means the bucket list
    // has nothing to say.
    const QString none;
    const QString free = QStringLiteral(" of free tier");
    const QString est = QStringLiteral("Est. this month ");
    // A state with no value, no error and no loading flag already reads as loading, so the screen
    // doesn't claim that there are no buckets before the first answer.
    QTest::newRow("nothing yet") << Loadable<R2Data>{} << true << none << dash << dash + free
                                 << est + dash << 0.0 << dash << 0.0 << dash << 0.0 << "0"
                                 << "Loading buckets\u2026";
    // The same empty state as the row above; only the missing account changes the text.
    QTest::newRow("no account") << Loadable<R2Data>{} << false << none << dash << dash + free
                                << est + dash << 0.0 << dash << 0.0 << dash << 0.0 << "0"
                                << "No account available.";
    // With an error and no value, the note carries the message and the list text stays empty, so
    // neither the loading text nor "No buckets yet." appears beside it.
    QTest::newRow("list failed") << Loadable<R2Data>{std::nullopt, false,
                                                     QStringLiteral("Forbidden")}
                                 << true << "Forbidden" << dash << dash + free << est + dash << 0.0
                                 << dash << 0.0 << dash << 0.0 << "0" << none;

    // The bucket list came but its usage did not: the totals in the value are 0, yet they must
    // show as dashes with empty meters, while the bucket count of 1 is still known.
    Loadable<R2Data> usage = held(0);
    usage.value->usageError = usageText;
    QTest::newRow("usage failed") << usage << true << usageText << dash << dash + free << est + dash
                                  << 0.0 << dash << 0.0 << dash << 0.0 << "1" << none;
    // A copy of the state above with an error on the load itself as well. There is one note, and
    // it must show this error; the figures stay dashes because the usage is still missing.
    Loadable<R2Data> both = usage;
    both.error = QStringLiteral("Reload failed");
    QTest::newRow("the list's error wins")
        << both << true << "Reload failed" << dash << dash + free << est + dash << 0.0 << dash
        << 0.0 << dash << 0.0 << "1" << none;

    // The share is 2.9 GB of 10 GB. Percentages are rounded down, and 0.29 * 100 in doubles gives
    // 28.999999999999996, so plain truncation would show 28%.
    QTest::newRow("2.9 GB: 29 per cent exactly")
        << held(2.9e9) << true << none << "2.90 GB"
        << "29%" + free << est + "$0.00" << 0.29 << "0" << 0.0 << "0" << 0.0 << "1" << none;
    // The same trap at another value: 0.57 * 100 comes to just under 57 in doubles and must still
    // read 57%.
    QTest::newRow("5.7 GB") << held(5.7e9) << true << none << "5.70 GB"
                            << "57%" + free << est + "$0.00" << 0.57 << "0" << 0.0 << "0" << 0.0
                            << "1" << none;
    // Past the allowance neither figure stops at the full mark: 25 GB of 10 GB reads 250%, and the
    // meter's share is 2.5. The cost of 0.225 is rounded to cents, $0.23.
    QTest::newRow("25 GB") << held(25e9, 0, 0, 0.225) << true << none << "25.00 GB"
                           << "250%" + free << est + "$0.23" << 2.5 << "0" << 0.0 << "0" << 0.0
                           << "1" << none;
    // 150 GB of 10 GB would be 1500%, but the text stops at 999%. The meter's share isn't capped
    // with it and stays 15.0.
    QTest::newRow("150 GB: the cap")
        << held(150e9, 0, 0, 2.1) << true << none << "150.00 GB"
        << "999%" + free << est + "$2.10" << 15.0 << "0" << 0.0 << "0" << 0.0 << "1" << none;
    // The unit is chosen before rounding: 999,999,999 bytes are under 1 GB, so they are written in
    // MB and round up to 1000 MB. The share of 9.99999999% is cut to 9%, not rounded to 10%.
    QTest::newRow("a byte under 1 GB")
        << held(999'999'999) << true << none << "1000 MB"
        << "9%" + free << est + "$0.00" << 0.0999999999 << "0" << 0.0 << "0" << 0.0 << "1" << none;
    QTest::newRow("exactly 1 GB") << held(1e9) << true << none << "1.00 GB"
                                  << "10%" + free << est + "$0.00" << 0.1 << "0" << 0.0 << "0"
                                  << 0.0 << "1" << none;
    // Each class has its own allowance: 1.5 million class A operations give a share of 1.5 (of 1
    // million), and 2.5 million of class B give 0.25 (of 10 million).
    QTest::newRow("operations") << held(0, 1.5e6, 2.5e6, 2.25) << true << none << "0 B"
                                << "0%" + free << est + "$2.25" << 0.0 << "1.5M" << 1.5 << "2.5M"
                                << 0.25 << "1" << none;

    // The list holds one bucket but was cut short, so the count reads "1+": at least one.
    Loadable<R2Data> partial = held(0);
    partial.value->partial = true;
    QTest::newRow("a list cut at its page limit")
        << partial << true << none << "0 B"
        << "0%" + free << est + "$0.00" << 0.0 << "0" << 0.0 << "0" << 0.0 << "1+" << none;

    // Loaded and empty differs from not loaded: the figures are real zeros instead of dashes, and
    // the text says there are no buckets.
    R2Data empty;
    QTest::newRow("no buckets") << Loadable<R2Data>{empty, false, std::nullopt} << true << none
                                << "0 B"
                                << "0%" + free << est + "$0.00" << 0.0 << "0" << 0.0 << "0" << 0.0
                                << "0"
                                << "No buckets yet.";
}

void TestR2::states() {
    QFETCH(Loadable<R2Data>, r2);
    QFETCH(bool, account);
    QFETCH(QString, error);
    QFETCH(QString, amount);
    QFETCH(QString, share);
    QFETCH(QString, cost);
    QFETCH(double, storage);
    QFETCH(QString, countA);
    QFETCH(double, shareA);
    QFETCH(QString, countB);
    QFETCH(double, shareB);
    QFETCH(QString, buckets);
    QFETCH(QString, listText);

    screentest::Harness h;
    h.sampleAccount();
    // This comes after the sample account is set, so the row's state is the one the screen shows.
    h.store().setR2(r2);
    auto* view = screentest::showOn<R2View>(h, route::R2{}, account);
    QVERIFY(view);

    QCOMPARE(screentest::noteText(view->errorNote()), error);
    QCOMPARE(view->amountLine()->text(), amount);
    QCOMPARE(view->shareLine()->text(), share);
    QCOMPARE(view->costLine()->text(), cost);
    // qFuzzyCompare compares relative to the smaller value and is no use against 0, so 1 is added
    // to both sides. The tolerance is still fine enough to tell 0.0999999999 from 0.1.
    QVERIFY(qFuzzyCompare(1 + AccountParts::share(view->storageMeter()), 1 + storage));
    QCOMPARE(view->opsCount(0)->text(), countA);
    QCOMPARE(AccountParts::share(view->opsMeter(0)), shareA);
    QCOMPARE(view->opsCount(1)->text(), countB);
    QCOMPARE(AccountParts::share(view->opsMeter(1)), shareB);
    QCOMPARE(view->bucketLabel()->right()->text(), buckets);
    // A label without a text and one with an empty text count as the same here.
    QCOMPARE(view->listText()->text().value_or(QString()), listText);
    // The expected row count comes from the data, not from the label checked above, which may read
    // "1+". With no rows the list must be hidden, which leaves its place to the text.
    const int rows = r2.value ? int(r2.value->buckets.size()) : 0;
    QCOMPARE(view->buckets()->rowCount(), rows);
    QCOMPARE(view->buckets()->isHidden(), rows == 0);
}

void TestR2::bucketRows_data() {
    QTest::addColumn<R2Bucket>("bucket");
    QTest::addColumn<bool>("usageMissing");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("ring");

    // Whether a bucket is public has three states: true, false and not known (nullopt).
    const auto bucket = [](const char* name, double bytes, double objects,
                           std::optional<bool> isPublic) {
        return R2Bucket{QString::fromUtf8(name), bytes, objects, isPublic};
    };
    QTest::newRow("public") << bucket("media-assets", 3.9e9, 18204, true) << false << "media-assets"
                            << "3.9 GB \u00b7 18,204 objects"
                            << "Public" << true;
    QTest::newRow("private, no ring") << bucket("backups", 2.1e9, 96, false) << false << "backups"
                                      << "2.1 GB \u00b7 96 objects"
                                      << "Private" << false;
    // Not known is not the same as private: the row gets neither tag nor ring.
    QTest::newRow("undetermined: no tag") << bucket("logs", 999, 1, std::nullopt) << false << "logs"
                                          << "999 B \u00b7 1 objects"
                                          << "" << false;
    // The zeros here stand for sizes nobody could read, so "Size unavailable" replaces them. The
    // tag and the ring don't depend on usage and stay.
    QTest::newRow("usage missing") << bucket("media-assets", 0, 0, true) << true << "media-assets"
                                   << "Size unavailable"
                                   << "Public" << true;
    QTest::newRow("a name with a line break and an override")
        << bucket("a\nb\u202Ecba", 5, 1, std::nullopt) << false << "a\ufffdb\ufffdcba"
        << "5 B \u00b7 1 objects"
        << "" << false;
}

void TestR2::bucketRows() {
    QFETCH(R2Bucket, bucket);
    QFETCH(bool, usageMissing);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, tag);
    QFETCH(bool, ring);

    R2Data data;
    data.buckets = {bucket};
    if (usageMissing)
        data.usageError = usageText;
    // The look is computed straight from the data and an account, so this test needs neither a
    // store nor a window.
    const R2View::Look look = R2View::look(Loadable<R2Data>{data, false, std::nullopt},
                                           Account{QStringLiteral("a"), QStringLiteral("Acme")});
    QCOMPARE(look.rows.size(), std::size_t(1));
    const Kit::ListRow& row = look.rows.front();
    // The id keeps the raw name even where the title has characters replaced; with the cleaned
    // title as id, a click would ask for a bucket that doesn't exist.
    QCOMPARE(row.id, bucket.name); // what a click opens: the name itself
    QCOMPARE(row.title, title);
    QCOMPARE(row.subtitle.value_or(QString()), subtitle);
    const Kit::RowDecor decor = Kit::DecorPainter::decor(row);
    QCOMPARE(decor.symbol, Kit::Symbol("cylinder"));
    QCOMPARE(decor.tag, tag);
    QCOMPARE(decor.ring, ring);
    QVERIFY(!decor.warn);
    QVERIFY(decor.chevron);
}

void TestR2::dashboardPath() {
    screentest::Harness h;
    h.sampleAccount();
    auto* view = screentest::showOn<R2View>(h, route::R2{});
    QCOMPARE(view->dashboardLink()->path(), QStringLiteral("a/r2/overview"));
    // Without an account the path begins with the slash itself, and the opened address must still
    // have a single slash after the host.
    h.store().setAccounts({});
    h.settle();
    QCOMPARE(view->dashboardLink()->path(), QStringLiteral("/r2/overview"));
    QTest::mouseClick(view->dashboardLink(), Qt::LeftButton);
    QCOMPARE(h.fake().opened,
             QList<QUrl>{QUrl(QStringLiteral("https://dash.cloudflare.com/r2/overview"))});
}

void TestR2::pictures() {
    // The sample account, then a state with every figure past its allowance.
    screentest::Harness h;
    h.sampleAccount();
    h.store().setRoute(route::R2{});
    h.show();
    h.savePng(QStringLiteral("r2"));

    // Storage is at 2.5 and class A at 1.5 of their allowances, class B at 0.25, so two meters
    // overflow and one doesn't.
    h.store().setR2(held(25e9, 1.5e6, 2.5e6, 2.47));
    const QImage image = h.render();
    h.savePng(QStringLiteral("r2-over"));
    auto* view = h.screen<R2View>();
    // The storage and class A meters are full to their ends, class B a quarter.
    for (Meter* meter : {view->storageMeter(), view->opsMeter(0), view->opsMeter(1)}) {
        // The meter's place in the root's coordinates, since the picture is of the whole root. The
        // picture has two pixels to each unit, hence the factors of 2 below.
        const QRect box(meter->mapTo(&h.root(), QPoint(0, 0)), meter->size());
        const qreal quarter = meter == view->opsMeter(1) ? 0.25 : 1.0;
        // What is drawn stops at the full track, although the storage share itself is 2.5.
        QCOMPARE(drawn(meter), quarter);
        // Samples 4 units inside the end of the fill. For a meter 200 wide at 100 with a quarter
        // filled, the fill ends at 150 and the pixel read is at (150 - 4) * 2 = 292.
        const QColor inside = image.pixelColor(int((box.left() + box.width() * quarter - 4) * 2),
                                               box.center().y() * 2);
        QVERIFY2(inside.lightness() < 40, qPrintable(inside.name()));
        // Only a meter that isn't full has bare track to look at, 4 units past the end of the
        // fill.
        if (quarter < 1) {
            const QColor track = image.pixelColor(int((box.left() + box.width() * quarter + 4) * 2),
                                                  box.center().y() * 2);
            QCOMPARE(track, QColor(HL::lineStrong.rgb()));
        }
    }

    R2Data failed;
    failed.buckets = {R2Bucket{QStringLiteral("media-assets"), 0, 0, true}};
    failed.usageError = usageText;
    h.store().setR2(Loadable<R2Data>{failed, false, std::nullopt});
    h.savePng(QStringLiteral("r2-usage-failed"));
}

void TestR2::clickOpensTheBucket() {
    screentest::LiveAccount live;
    QVERIFY(live.signIn());
    // One object under a folder and one at the root, so a listing of the root has to fold the
    // first into "photos/". Their sizes add up to the 52 bytes given for the bucket below.
    live.s3.put(QStringLiteral("media"), QStringLiteral("photos/a.jpg"), 10);
    live.s3.put(QStringLiteral("media"), QStringLiteral("readme.txt"), 42);
    R2Data data;
    // The clicked bucket is the second one, so a click that opened the first row whatever its
    // place would fail.
    data.buckets = {R2Bucket{QStringLiteral("backups"), 1, 1, false},
                    R2Bucket{QStringLiteral("media"), 52, 2, true}};
    live.store().setR2(Loadable<R2Data>{data, false, std::nullopt});
    live.store().setRoute(route::R2{});
    live.h->show();
    auto* view = live.h->screen<R2View>();
    QVERIFY(view);

    Kit::PaintedList* list = view->buckets();
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(1).center());
    QCOMPARE(live.store().route(), Route(route::Bucket{QStringLiteral("media")}));
    QVERIFY(live.listed());
    live.h->settle();

    auto* bucket = live.h->screen<BucketView>();
    QVERIFY(bucket);
    QCOMPARE(bucket->name(), QStringLiteral("media"));
    // A listing with the delimiter "/" returns one level: keys with a further slash come back as
    // their common prefix.
    const auto rootListing = [](const S3Listing& l) { return l.delimiter == QStringLiteral("/"); };
    // Exactly one such listing: opening the screen must not ask for the root twice.
    QCOMPARE(live.s3.countListings(rootListing), 1);
    QCOMPARE(live.s3.listings().front().bucket, QStringLiteral("media"));
    QCOMPARE(live.s3.listings().front().prefix, QString());
    // The fake endpoint turned no request down.
    QCOMPARE(live.s3.refused(), 0);
    QCOMPARE(bucket->list()->rowCount(), 2);
    QCOMPARE(bucket->list()->row(0).title, QStringLiteral("photos/"));
    QCOMPARE(bucket->list()->row(1).title, QStringLiteral("readme.txt"));
}

QTEST_MAIN(TestR2)
#include "tst_r2.moc"
