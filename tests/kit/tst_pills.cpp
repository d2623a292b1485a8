// Pills, notes, meters and the sparkline: fills and borders, fixed widths, the checking dots'
// steps, note corners and bars, wrapping failures, the meter's segment table and the
// sparkline's points table.

#include "KitRender.h"

#include "kit/Cards.h"
#include "kit/Fonts.h"
#include "kit/Meters.h"
#include "kit/Palette.h"
#include "kit/Pills.h"

#include <QAccessible>
#include <QVariantAnimation>
#include <QtTest>

#include <limits>

// Checks the small status widgets in two ways: functions that only compute geometry or an index
// are fed tables of inputs with expected numbers, and finished widgets are laid out, rendered to
// an image and sampled at chosen points. A slot ending in _data fills the rows, and its partner
// then runs once per row, fetching the columns by name. Each test builds its own widgets, so no
// state passes between tests and they may run in any order. Sample points and expected sizes
// depend on the paddings, radii and frames of the widgets, so a change of design there has to be
// matched here.
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Fixed in UTC, so that adding milliseconds never crosses a daylight saving change.
const QDateTime kReference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

using Segments = std::vector<Meter::Segment>;

} // namespace

// The macro specialises a Qt template, so it has to stand at global scope, after the unnamed
// namespace has closed; the alias is still visible here.
Q_DECLARE_METATYPE(Segments)

class TestPills : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a data slot with its test by name alone, so the two must be renamed together.
    void tagLook_data();
    void tagLook();
    void tagWidths();
    void checkingIndex_data();
    void checkingIndex();
    void checkingSteps();
    void noteStyles_data();
    void noteStyles();
    void errorNoteWraps();
    void meterSegments_data();
    void meterSegments();
    void meterPixels();
    void sparklinePoints_data();
    void sparklinePoints();
    void sparklinePixels();
};

void TestPills::tagLook_data() {
    QTest::addColumn<bool>("ring");
    QTest::addColumn<bool>("warn");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("border");
    QTest::newRow("plain") << false << false << HL::stone << HL::stone;
    QTest::newRow("ring") << true << false << QColor(Qt::white) << HL::lineStrong;
    QTest::newRow("warn") << false << true << QColor(Qt::white) << HL::amber;
    QTest::newRow("both: warn wins") << true << true << QColor(Qt::white) << HL::amber;
}

void TestPills::tagLook() {
    QFETCH(bool, ring);
    QFETCH(bool, warn);
    QFETCH(QColor, fill);
    QFETCH(QColor, border);
    Tag tag(QStringLiteral("Read"), {.ring = ring, .warn = warn});
    const QImage image = kittest::layOutAndRender(&tag);
    QCOMPARE(tag.height(), 20);
    // At x = 3 the sample falls in the 7-point padding before the text, so no glyph can disturb
    // the fill colour. The border samples lie a quarter point inside each edge.
    KIT_COMPARE_COLOR(kittest::at(image, 3, 10), fill);
    KIT_COMPARE_COLOR(kittest::at(image, 0.25, 10), border);
    KIT_COMPARE_COLOR(kittest::at(image, tag.width() - 0.25, 10), border);
    KIT_COMPARE_COLOR(kittest::at(image, 0.25, 0.25), QColor(Qt::white)); // rounded corner
}

void TestPills::tagWidths() {
    const QFont mono = Kit::font(11, QFont::Medium, Kit::Design::mono);
    Tag text(QStringLiteral("paused"));
    // The sum is rounded up once, as a whole: paddings of 7 and a text of 30.2 give 44.2, hence
    // 45. Rounding the parts separately could come out wider.
    QCOMPARE(text.sizeHint().width(),
             int(std::ceil(7 + Kit::textWidth(mono, QStringLiteral("paused")) + 7)));
    Tag icon(QStringLiteral("Read-only token"), {.ring = true, .icon = "lock"});
    QCOMPARE(icon.sizeHint().width(),
             int(std::ceil(7 + Kit::symbolSize("lock", 9).width() + 4 +
                           Kit::textWidth(mono, QStringLiteral("Read-only token")) + 7)));
    // Tags given one width line up whatever their text.
    for (const char* type : {"A", "MX", "CNAME"}) {
        Tag fixed(QString::fromLatin1(type), {.width = 46});
        kittest::layOut(&fixed);
        QCOMPARE(fixed.size(), QSize(46, 20));
    }
}

void TestPills::checkingIndex_data() {
    QTest::addColumn<qint64>("ms"); // since the reference date
    QTest::addColumn<int>("lit");
    QTest::newRow("start") << qint64(0) << 0;
    QTest::newRow("299 ms") << qint64(299) << 0;
    QTest::newRow("300 ms") << qint64(300) << 1;
    QTest::newRow("600 ms") << qint64(600) << 2;
    QTest::newRow("900 ms wraps") << qint64(900) << 0;
    QTest::newRow("a day on") << qint64(86'400'000 + 300) << 1; // 288000 steps + 1
    // Needs division that rounds down: -1 ms lies in step -1, which wraps to dot 2. Truncating
    // division would give step 0 and light the first dot.
    QTest::newRow("before the reference") << qint64(-1) << 2;
    // Whole days add 288000 steps each and noon adds 144000, all multiples of 3, so only the extra
    // 300 ms counts and dot 1 is lit.
    QTest::newRow("2024")
        << kReference.msecsTo(QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0, 300), Qt::UTC))
        << int((kReference.msecsTo(QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0, 300), Qt::UTC)) /
                300) %
               3);
}

void TestPills::checkingIndex() {
    QFETCH(qint64, ms);
    QFETCH(int, lit);
    QCOMPARE(CheckingTag::litIndex(kReference.addMSecs(ms)), lit);
}

void TestPills::checkingSteps() {
    QDateTime now = kReference;
    // The clock is captured by reference, so changing now moves the tag's time without waiting. It
    // is declared before the tag and therefore outlives it.
    CheckingTag tag([&now] { return now; });
    // The width is 9 + 4 + 3 + 4 + 3 + 4 + 9 = 36.
    QCOMPARE(tag.sizeHint(), QSize(36, 20));
    const QImage first = kittest::layOutAndRender(&tag);
    QCOMPARE(tag.lit(), 0);
    QCOMPARE(tag.opacities(), (std::array<qreal, 3>{1.0, 0.25, 0.25}));
    // Each dot is 4 points wide, 3 apart, starting 9 points in; the lit one is darker.
    QVERIFY(kittest::at(first, 11, 10).red() < kittest::at(first, 18, 10).red());
    // Looked up once and used for all the steps below, so the tag has to keep one animation object
    // rather than make a new one per tick.
    auto* fade = tag.findChild<QVariantAnimation*>();
    QVERIFY(fade);
    // Four steps from dot 0, enough to pass the wrap from 2 back to 0 and go on.
    const std::array<int, 4> expected{1, 2, 0, 1};
    for (int step = 0; step < 4; ++step) {
        // The clock has to move before the tick, or the tick would find the same step still lit.
        now = now.addMSecs(300);
        tag.tick();
        QCOMPARE(tag.lit(), expected[std::size_t(step)]);
        QCOMPARE(fade->duration(), 250);
        QCOMPARE(fade->easingCurve().type(), QEasingCurve::InOutQuad);
        // Without this jump the opacities would still be somewhere between 0.25 and 1.
        fade->setCurrentTime(fade->duration()); // the fade's end
        for (int i = 0; i < 3; ++i)
            QCOMPARE(tag.opacities()[std::size_t(i)], i == tag.lit() ? 1.0 : 0.25);
    }
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&tag);
    QVERIFY(a11y);
    QCOMPARE(a11y->text(QAccessible::Name), QStringLiteral("Checking"));
}

void TestPills::noteStyles_data() {
    // Carried as an int and cast back in the test, so the enum needs no metatype of its own.
    QTest::addColumn<int>("style");
    QTest::addColumn<QColor>("bar");
    QTest::addColumn<bool>("sharpLeading");
    QTest::newRow("plain") << int(NoteStyle::plain) << HL::stone << false;
    QTest::newRow("warn") << int(NoteStyle::warn) << HL::amber << true;
    QTest::newRow("rule") << int(NoteStyle::rule) << HL::emerald << true;
}

void TestPills::noteStyles() {
    QFETCH(int, style);
    QFETCH(QColor, bar);
    QFETCH(bool, sharpLeading);
    Note note("info.circle", NoteStyle(style), QStringLiteral("Egress is free on R2."));
    // The height depends on how the text wraps, so it is asked for at the same width the note is
    // then given.
    const QImage image = kittest::layOutAndRender(&note, QSize(300, note.heightForWidth(300)));
    const qreal mid = note.height() / 2.0;
    // The two samples bracket the bar's inner edge: 0.5 lies in the bar, 2.5 already in the fill.
    // For the plain style both are stone, so no bar shows.
    KIT_COMPARE_COLOR(kittest::at(image, 0.5, mid), bar);
    KIT_COMPARE_COLOR(kittest::at(image, 2.5, mid), HL::stone);
    KIT_COMPARE_COLOR(kittest::at(image, 150, 3), HL::stone);
    // Trailing corners always round with radius 10; leading ones 4 for warn and rule.
    KIT_COMPARE_COLOR(kittest::at(image, 298.25, 1.75), QColor(Qt::white));
    KIT_COMPARE_COLOR(kittest::at(image, 298.25, note.height() - 2), QColor(Qt::white));
    // With radius 10 the corner's centre is (10, 10), about 11.7 from this point, so it lies
    // outside and stays white. With radius 4 the centre is (4, 4), about 3.2 away, so it is
    // filled. Only "not white" is asked, since the bar may cover the point.
    const bool leadingFilled = !kittest::near(kittest::at(image, 1.75, 1.75), Qt::white);
    QCOMPARE(leadingFilled, sharpLeading);
}

void TestPills::errorNoteWraps() {
    const QString message = QStringLiteral("Cloudflare rejected this token. Invalid API token: the "
                                           "token may have been rolled or deleted; "
                                           "create a new one in the dashboard and paste it here.");
    ErrorNote note(message);
    QCOMPARE(note.message(), message);
    QCOMPARE(note.style(), NoteStyle::warn);
    const int oneLine = ErrorNote(QStringLiteral("Short.")).heightForWidth(300);
    const int wrapped = note.heightForWidth(300);
    // At least two further lines of 14 points each; a lower bound, so the exact line height does
    // not matter.
    QVERIFY2(wrapped >= oneLine + 2 * 14,
             qPrintable(QStringLiteral("%1 vs %2").arg(wrapped).arg(oneLine)));
    kittest::layOut(&note, QSize(300, wrapped));
    // The text has the full height its width calls for, so no wrapped line is cut off.
    QCOMPARE(note.text()->height(), note.text()->heightForWidth(note.text()->width()));
    // The symbol stays at the top, 10 points in, in its 16 × 18 frame.
    auto* icon = note.findChild<SymbolView*>();
    QVERIFY(icon);
    QCOMPARE(icon->geometry(), QRect(12, 10, 16, 18));
    QCOMPARE(note.text()->x(), 12 + 16 + 10);
    // Markup in a message is shown as it is.
    note.setMessage(QStringLiteral("<b>bold</b> &amp;"));
    QCOMPARE(note.text()->textFormat(), Qt::PlainText);
    QCOMPARE(note.message(), QStringLiteral("<b>bold</b> &amp;"));
}

void TestPills::meterSegments_data() {
    QTest::addColumn<Segments>("segments");
    QTest::addColumn<QList<qreal>>("edges"); // left and right of each segment on a 200-point track
    // Segments follow one another: 0.25 of 200 ends at 50, and the next starts there and adds 100.
    QTest::newRow("three quarters")
        << Segments{{0.25, HL::ink}, {0.5, HL::faint}} << QList<qreal>{0, 50, 50, 150};
    QTest::newRow("above one clamps") << Segments{{1.5, HL::ink}} << QList<qreal>{0, 200};
    // A segment without width still yields a rectangle, which keeps the results in step with the
    // input, and it does not pull the next one to the left.
    QTest::newRow("negative is invisible")
        << Segments{{-0.2, HL::ink}, {0.5, HL::red}} << QList<qreal>{0, 0, 0, 100};
    // Each fraction is clamped by itself, not the sum: 140 + 120 = 260 on a track of 200.
    QTest::newRow("sum above one runs past the end")
        << Segments{{0.7, HL::ink}, {0.6, HL::red}} << QList<qreal>{0, 140, 140, 260};
    // Must count as zero before it reaches the running left edge, or every later segment would be
    // not a number too.
    QTest::newRow("not a number is nothing")
        << Segments{{kNaN, HL::ink}, {0.1, HL::red}} << QList<qreal>{0, 0, 0, 20};
    QTest::newRow("infinity clamps") << Segments{{kInf, HL::ink}} << QList<qreal>{0, 200};
    QTest::newRow("none") << Segments{} << QList<qreal>{};
}

void TestPills::meterSegments() {
    QFETCH(Segments, segments);
    QFETCH(QList<qreal>, edges);
    const QList<QRectF> rects = Meter::segmentRects(segments, 200);
    // Compared first, because a failed check leaves the test and the loop below indexes two edges
    // per rectangle.
    QCOMPARE(rects.size() * 2, edges.size());
    for (qsizetype i = 0; i < rects.size(); ++i) {
        QCOMPARE(rects[i].left(), edges[2 * i]);
        QCOMPARE(rects[i].right(), edges[2 * i + 1]);
        QCOMPARE(rects[i].height(), 6.0);
    }
}

void TestPills::meterPixels() {
    Meter meter(QStringLiteral("Storage"), {{0.25, HL::ink}, {0.5, HL::emerald}});
    const QImage image = kittest::layOutAndRender(&meter, QSize(200, 6));
    QCOMPARE(meter.height(), 6);
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&meter);
    QVERIFY(a11y);
    QCOMPARE(a11y->text(QAccessible::Name), QStringLiteral("Storage"));
    // On 200 points the segments cover 0 to 50 and 50 to 150, so the three samples hit the first,
    // the second and the bare track.
    KIT_COMPARE_COLOR(kittest::at(image, 25, 3), HL::ink);
    KIT_COMPARE_COLOR(kittest::at(image, 100, 3), HL::emerald);
    KIT_COMPARE_COLOR(kittest::at(image, 175, 3), HL::lineStrong);
    KIT_COMPARE_COLOR(kittest::at(image, 199.75, 0.25), QColor(Qt::white)); // the capsule's end
    KIT_COMPARE_COLOR(kittest::at(image, 0.25, 0.25), QColor(Qt::white));
}

void TestPills::sparklinePoints_data() {
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<QList<QPointF>>("points");
    // The baseline drawn when fewer than two finite values remain.
    const QList<QPointF> flat{{1, 18}, {55, 18}};
    QTest::newRow("no values") << std::vector<double>{} << flat;
    QTest::newRow("one value") << std::vector<double>{7} << flat;
    QTest::newRow("all equal") << std::vector<double>{5, 5, 5}
                               << QList<QPointF>{{1, 18}, {28, 18}, {55, 18}};
    QTest::newRow("rising") << std::vector<double>{0, 10} << QList<QPointF>{{1, 18}, {55, 2}};
    // The spread is taken as at least 1: 0.5 / 1 of the 16-point rise is 8, so y = 18 - 8 = 10.
    // This also keeps equal values from dividing by zero.
    QTest::newRow("spread below one")
        << std::vector<double>{100, 100.5} << QList<QPointF>{{1, 18}, {55, 10}};
    QTest::newRow("up and down") << std::vector<double>{0, 8, 4}
                                 << QList<QPointF>{{1, 18}, {28, 2}, {55, 10}};
    // Dropped before the points are spaced out, so the two left span the whole width instead of
    // leaving a gap at x = 28.
    QTest::newRow("not a number left out")
        << std::vector<double>{0, kNaN, 10} << QList<QPointF>{{1, 18}, {55, 2}};
    QTest::newRow("infinity left out") << std::vector<double>{kInf, 3} << flat;
}

void TestPills::sparklinePoints() {
    QFETCH(std::vector<double>, values);
    QFETCH(QList<QPointF>, points);
    const QList<QPointF> actual = Sparkline::points(values);
    QCOMPARE(actual.size(), points.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        // An absolute tolerance absorbs the rounding of the divisions, and the message names the
        // point that is off.
        QVERIFY2(std::abs(actual[i].x() - points[i].x()) < 1e-9 &&
                     std::abs(actual[i].y() - points[i].y()) < 1e-9,
                 qPrintable(QStringLiteral("point %1 is (%2, %3)")
                                .arg(i)
                                .arg(actual[i].x())
                                .arg(actual[i].y())));
    }
}

void TestPills::sparklinePixels() {
    Sparkline line({0, 10});
    const QImage image = kittest::layOutAndRender(&line, QSize(100, 100));
    QCOMPARE(line.size(), QSize(56, 20)); // a fixed frame whatever it is offered
    // The line runs from (1, 18) to (55, 2), so (28, 10) is exactly its middle. The bounds are
    // loose because smoothed edges lighten a thin stroke.
    const QColor middle = kittest::at(image, 28, 10);
    QVERIFY2(middle.red() < 230 && middle.blue() >= middle.red(), qPrintable(middle.name()));
    // Seven points above the line at the same x, so nothing is painted over it.
    KIT_COMPARE_COLOR(kittest::at(image, 28, 3), QColor(Qt::white));
}

// Creates the application object before the test object, as widgets need. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestPills)
#include "tst_pills.moc"
