// Telling the click that closed the popover from the next ones, whatever the hold, wherever beside
// the icon it landed and however late the tray reports the clicks on its icon: scripts of presses,
// releases, waits, closes and reports as the X server and the tray time them, and what the popover
// does after each report.

#include "app/popover/DismissingClick.h"

#include <QtTest>

namespace {

constexpr int doubleClickMs = 400;
const QPoint icon(900, 10);
const QRect iconAnchor(icon, QSize(1, 1)); // the point a tray gives

// Where the popover opens: under the anchor, centred on it.
QRect frameUnder(const QRect& anchor) {
    return QRect(anchor.center().x() - 190, anchor.bottom() + 5, 380, 604);
}

} // namespace

class TestDismissingClick : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reports_data();
    void reports();
    void aPressHeardTwiceIsOnePress();
    void theWaitIsAMoment();
};

void TestDismissingClick::reports_data() {
    // Steps: "press B X Y" ("press B ?" for a press whose place is unknown), "release B [X Y]"
    // (where the press was, unless it says), "wait MS", "closedByPress B X Y" (or "B ?"),
    // "closedByFocusLoss", "take" (a report at the icon's point), "takeAt X Y" (a report at that
    // point), "takeNowhere" (a report that says no place), "takeOf N" (a report that names the time
    // of the Nth press, the closing one 0), "menu" (the tray opened its own menu).
    // What the popover does after each report: "closed", "open", "wait" (a moment decides), and
    // once that moment has passed or the next report decided it, "closed" or "open" again.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("done");
    const QString closed = QStringLiteral("closedByPress 1 900 10");
    auto row = [](const char* name, QStringList steps, QStringList done) {
        QTest::newRow(name) << steps << done;
    };
    row("a 60 ms click on the icon", {closed, "wait 60", "release 1", "take"}, {"closed"});
    row("a click on the icon held 0.5 s", {closed, "wait 500", "release 1", "take"}, {"closed"});
    row("a click on the icon held 1 s", {closed, "wait 1000", "release 1", "take"}, {"closed"});
    row("a report on the press", {closed, "take", "wait 60", "release 1"}, {"closed"});
    row("a report 5 s after the release (a busy machine)",
        {closed, "wait 60", "release 1", "wait 5000", "take"}, {"closed"});
    row("one click, one report", {closed, "wait 60", "release 1", "take", "take"},
        {"closed", "open"});
    row("a busy tray reports the click that closed it and the next, 0.6 s apart",
        {closed, "wait 60", "release 1", "wait 600", "press 1 900 10", "wait 60", "release 1",
         "take", "take"},
        {"wait", "open"});
    row("a busy tray reports the click that closed it and the next, 1 s apart",
        {closed, "wait 60", "release 1", "wait 1000", "press 1 901 10", "wait 60", "release 1",
         "take", "take"},
        {"wait", "open"});
    row("a busy tray reports the click that closed it, off the icon's middle, and the next",
        {"closedByPress 1 908 10", "wait 60", "release 1", "wait 600", "press 1 900 10", "wait 60",
         "release 1", "take", "take"},
        {"wait", "open"});
    row("a double click on the icon, reported after its second half",
        {closed, "wait 60", "release 1", "wait 150", "press 1 902 11", "wait 60", "release 1",
         "take"},
        {"closed"});
    row("a report of the first half and another of the second",
        {closed, "wait 60", "release 1", "take", "wait 150", "press 1 900 10", "wait 60",
         "release 1", "take"},
        {"closed", "open"});
    row("a press elsewhere before the report",
        {closed, "wait 60", "release 1", "wait 150", "press 1 300 500", "release 1", "take"},
        {"closed"});
    row("another button within a double click's time",
        {"closedByPress 3 900 10", "release 3", "wait 100", "press 1 900 10", "release 1", "take"},
        {"open"});
    row("another button during the click",
        {closed, "press 3 900 10", "release 3", "wait 600", "release 1", "take"}, {"closed"});
    row("a press on the desktop, then a report from the icon",
        {"closedByPress 1 300 500", "wait 60", "release 1", "take"}, {"open"});
    row("a press on the desktop, then a click on the icon 0.6 s later",
        {"closedByPress 1 300 500", "wait 60", "release 1", "wait 600", "press 1 900 10", "wait 60",
         "release 1", "take"},
        {"open"});
    row("a press on another window, then a click on the icon 0.2 s later",
        {"closedByPress 1 600 400", "wait 60", "release 1", "wait 200", "press 1 900 10", "wait 60",
         "release 1", "take"},
        {"open"});
    row("a click 18 px beside the icon, then a click on it 0.6 s later",
        {"closedByPress 1 918 10", "wait 60", "release 1", "wait 600", "press 1 900 10", "wait 60",
         "release 1", "take"},
        {"wait", "open"});
    row("a click 20 px beside the icon, then one on it 5 s later, the tray giving the pointer",
        {"closedByPress 1 880 12", "wait 60", "release 1", "wait 5000", "press 1 903 9", "wait 60",
         "release 1", "takeAt 903 9"},
        {"wait", "open"});
    row("a click 30 px beside the icon, then a click on it",
        {"closedByPress 1 930 10", "wait 60", "release 1", "wait 600", "press 1 900 10", "wait 60",
         "release 1", "take"},
        {"open"});
    row("a click 18 px off the middle of a large icon, then one on it, both reported late",
        {"closedByPress 1 918 10", "wait 60", "release 1", "wait 600", "press 1 900 10", "wait 60",
         "release 1", "take", "wait 10", "take"},
        {"wait", "open"});
    row("a click on the icon, then one beside it, the first reported late",
        {closed, "wait 60", "release 1", "wait 600", "press 1 918 10", "wait 60", "release 1",
         "take"},
        {"closed"});
    row("a press on the icon released 80 px off it, then a click on it 2 s later",
        {closed, "wait 100", "release 1 980 10", "wait 2000", "press 1 900 10", "wait 60",
         "release 1", "take"},
        {"open"});
    row("a press on the icon released 80 px off it, which the tray reports there",
        {closed, "wait 100", "release 1 980 10", "takeAt 980 10", "wait 2000", "press 1 900 10",
         "wait 60", "release 1", "take"},
        {"closed", "open"});
    row("a press on the desktop of unknown place, then a click on the icon",
        {"closedByPress 1 ?", "wait 60", "release 1", "wait 600", "press 1 900 10", "wait 60",
         "release 1", "take"},
        {"open"});
    row("a click on the icon, then one of unknown place, the first reported late",
        {closed, "wait 60", "release 1", "wait 600", "press 1 ?", "release 1", "take"}, {"closed"});
    row("desktop, icon, desktop, icon 0.7 s apart, reported late",
        {"closedByPress 1 300 500", "wait 60", "release 1", "wait 700", "press 1 900 10", "wait 60",
         "release 1", "wait 700", "press 1 300 500", "wait 60", "release 1", "wait 700",
         "press 1 900 10", "wait 60", "release 1", "take", "take"},
        {"wait", "open"});
    row("desktop, icon, then a press where the popover opened, reported late",
        {"closedByPress 1 300 500", "wait 60", "release 1", "wait 700", "press 1 900 10", "wait 60",
         "release 1", "wait 700", "press 1 900 300", "wait 60", "release 1", "take"},
        {"open"});
    row("icon, icon, desktop, reported late",
        {closed, "wait 60", "release 1", "wait 700", "press 1 900 10", "wait 60", "release 1",
         "wait 700", "press 1 300 500", "wait 60", "release 1", "take", "take"},
        {"wait", "closed"});
    row("a single click on the icon, then a double click, the menu answering each first press",
        {closed, "menu", "wait 60", "release 1", "wait 800", "press 1 900 10", "menu", "wait 60",
         "release 1", "wait 100", "press 1 900 10", "take"},
        {"open"});
    row("a double click that closed it, then a single click",
        {closed, "wait 60", "release 1", "wait 100", "press 1 900 10", "wait 60", "release 1",
         "wait 800", "press 1 900 10", "wait 60", "release 1", "take", "take"},
        {"wait", "open"});
    row("the X tray's reports name their presses",
        {closed, "wait 60", "release 1", "wait 800", "press 1 900 10", "wait 60", "release 1",
         "takeOf 0", "takeOf 1"},
        {"closed", "open"});
    row("the X tray's report of a click after the one that closed it",
        {closed, "wait 60", "release 1", "wait 800", "press 1 900 10", "takeOf 1"}, {"open"});
    row("the X tray's report of a click beside it that closed it",
        {"closedByPress 1 918 10", "wait 60", "release 1", "wait 600", "press 1 900 10", "wait 60",
         "release 1", "takeOf 1"},
        {"open"});
    row("the click that closed it and another on the icon, one report: the latest click's",
        {closed, "wait 60", "release 1", "wait 800", "press 1 900 10", "wait 60", "release 1",
         "take"},
        {"wait", "open"});
    // The tray's own menu took a click on the icon, without telling: that click gets no report,
    // and the clicks after it count.
    row("a click on the icon the tray never reported, then clicks on it",
        {"take",      "closedByPress 1 300 500",
         "wait 60",   "release 1",
         "wait 800",  "press 1 900 10",
         "wait 60",   "release 1",
         "wait 800",  "press 1 900 10",
         "wait 60",   "release 1",
         "take",      "wait 800",
         closed,      "wait 60",
         "release 1", "take",
         "wait 800",  "press 1 900 10",
         "wait 60",   "release 1",
         "take"},
        {"open", "wait", "open", "closed", "open"});
    // Plasma: a press held on the icon opens its menu; Escape closes that; then three clicks.
    row("a desktop click, a long press the tray answered with its menu, then clicks on the icon",
        {"take",
         "closedByPress 1 300 500",
         "wait 60",
         "release 1",
         "wait 800",
         "press 1 900 10",
         "wait 850",
         "menu",
         "wait 150",
         "release 1",
         "wait 1000",
         "press 1 901 10",
         "wait 60",
         "release 1",
         "take",
         "wait 800",
         "closedByPress 1 900 10",
         "wait 60",
         "release 1",
         "take",
         "wait 800",
         "press 1 900 11",
         "wait 60",
         "release 1",
         "take"},
        {"open", "open", "closed", "open"});
    // GNOME: a single click on the icon opens the extension's menu; a double click reports.
    row("a desktop click, a single click the tray answered with its menu, then a double click",
        {"take", "closedByPress 1 300 500", "wait 60", "release 1", "wait 800", "press 1 900 10",
         "wait 60", "release 1", "wait 360", "menu", "wait 600", "press 1 901 10", "wait 60",
         "release 1", "wait 100", "press 1 901 10", "take"},
        {"open", "open"});
    row("a long press that the tray answered with its menu, then a click",
        {closed, "wait 1000", "release 1", "menu", "wait 800", "press 1 900 10", "wait 60",
         "release 1", "take"},
        {"open"});
    row("a single click answered with the menu, then a double click also opening it",
        {closed, "menu", "wait 60", "release 1", "wait 800", "press 1 900 10", "menu", "wait 60",
         "release 1", "wait 100", "press 1 900 10", "take"},
        {"open"});
    row("a double click that closed it, its first half answered with the menu",
        {closed, "menu", "wait 60", "release 1", "wait 100", "press 1 900 10", "take"}, {"closed"});
    row("a right click answered with the menu, then a click reported late",
        {"closedByPress 3 900 10", "menu", "wait 60", "release 3", "wait 600", "press 1 900 10",
         "wait 60", "release 1", "take"},
        {"open"});
    row("the menu opened after a close on focus loss",
        {"closedByFocusLoss", "menu", "wait 300", "take"}, {"closed"});
    row("a tray that says no place", {closed, "release 1", "takeNowhere"}, {"closed"});
    row("focus lost, the report within a double click's time",
        {"closedByFocusLoss", "wait 500", "take"}, {"closed"});
    row("focus lost, a report much later", {"closedByFocusLoss", "wait 2000", "take"}, {"open"});
    row("focus lost, then a click of its own",
        {"closedByFocusLoss", "wait 20", "press 1 900 10", "wait 60", "release 1", "take"},
        {"open"});
    row("nothing closed it", {"press 1 900 10", "release 1", "take"}, {"open"});
}

void TestDismissingClick::reports() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, done);
    qint64 now = 1000000;
    // The X server's clock, which wraps during the script.
    const quint32 serverStart = 0xFFFFFF00u;
    const auto serverNow = [&now, serverStart] { return quint32(serverStart + (now - 1000000)); };
    DismissingClick click(
        doubleClickMs, [&now] { return now; }, frameUnder);
    QStringList seen;
    QList<PointerPress> presses;
    const auto follow = [&seen](const DismissingClick::Verdict& verdict) {
        switch (verdict.outcome) {
        case DismissingClick::Outcome::undecided:
            seen << QStringLiteral("wait");
            break;
        case DismissingClick::Outcome::closed:
            seen << QStringLiteral("closed");
            break;
        case DismissingClick::Outcome::open:
            seen << QStringLiteral("open");
            break;
        }
    };
    // What waits is decided when its moment has passed, as the popover's timer does.
    const auto decideDue = [&] {
        const std::optional<qint64> due = click.msToDecide();
        if (due && *due == 0)
            follow(click.decide());
    };
    for (const QString& step : steps) {
        const QStringList word = step.split(QLatin1Char(' '));
        const QString verb = word.first();
        auto number = [&word](int i) { return word.value(i).toInt(); };
        const std::optional<QPoint> at = word.value(2) == QStringLiteral("?")
                                             ? std::nullopt
                                             : std::optional(QPoint(number(2), number(3)));
        const PointerPress press{number(1), at, serverNow()};
        if (verb == QStringLiteral("press")) {
            presses << press;
            if (click.firstHearing(press))
                click.pressed(press);
        } else if (verb == QStringLiteral("release")) {
            click.released(number(1), serverNow(),
                           word.size() > 2 ? at : presses.value(presses.size() - 1).at);
        } else if (verb == QStringLiteral("wait")) {
            // The popover's timer fires at its moment, in the middle of a long wait.
            const std::optional<qint64> due = click.msToDecide();
            if (due && *due <= number(1)) {
                now += *due;
                decideDue();
                now += number(1) - *due;
            } else {
                now += number(1);
            }
        } else if (verb == QStringLiteral("closedByPress")) {
            presses << press;
            QVERIFY(click.firstHearing(press));
            click.closedByPress(press);
        } else if (verb == QStringLiteral("menu")) {
            const DismissingClick::Verdict verdict = click.answeredByMenu();
            if (verdict.outcome != DismissingClick::Outcome::closed)
                follow(verdict);
        } else if (verb == QStringLiteral("closedByFocusLoss")) {
            click.closedByFocusLoss();
        } else if (verb == QStringLiteral("take")) {
            follow(click.take({1, iconAnchor, 0}));
        } else if (verb == QStringLiteral("takeAt")) {
            follow(click.take({1, QRect(QPoint(number(1), number(2)), QSize(1, 1)), 0}));
        } else if (verb == QStringLiteral("takeNowhere")) {
            follow(click.take({1, QRect(), 0}));
        } else if (verb == QStringLiteral("takeOf")) {
            follow(click.take(
                {1, QRect(icon - QPoint(11, 11), QSize(22, 22)), presses.value(number(1)).time}));
        } else {
            QFAIL(qPrintable(QStringLiteral("no such step: ") + step));
        }
    }
    // What still waits is decided at its moment.
    if (const std::optional<qint64> due = click.msToDecide()) {
        QVERIFY(*due <= DismissingClick::waitMs);
        now += *due;
        decideDue();
    }
    QCOMPARE(seen, done);
    QVERIFY(!click.msToDecide());
}

void TestDismissingClick::aPressHeardTwiceIsOnePress() {
    // The raw press closed the popover; the tray's report opened it again; then the desktop
    // window's press of that same click is read: it is not a new click.
    DismissingClick click(doubleClickMs);
    const PointerPress desktop{1, QPoint(300, 500), 5000};
    QVERIFY(click.firstHearing(desktop));
    click.closedByPress(desktop);
    QCOMPARE(click.take({1, iconAnchor, 0}).outcome, DismissingClick::Outcome::open);
    click.forget(); // the popover shows
    QVERIFY(!click.firstHearing(desktop));
    // Another click at the same place is new, and so is one whose time is unknown.
    QVERIFY(click.firstHearing({1, QPoint(300, 500), 5200}));
    QVERIFY(click.firstHearing({3, QPoint(300, 500), 5000}));
    QVERIFY(click.firstHearing({1, QPoint(300, 500), 0}));
    QVERIFY(click.firstHearing({1, QPoint(300, 500), 0}));
    // Only the latest presses are kept.
    for (quint32 time = 6000; time < 6000 + DismissingClick::heardPresses; ++time)
        QVERIFY(click.firstHearing({1, QPoint(), time}));
    QVERIFY(click.firstHearing(desktop));
}

void TestDismissingClick::theWaitIsAMoment() {
    // A click beside the icon closed the popover and one on the icon followed: how long the
    // popover waits for the tray's next report before it takes the nearest click.
    qint64 now = 0;
    DismissingClick click(
        doubleClickMs, [&now] { return now; }, frameUnder);
    click.closedByPress({1, QPoint(918, 10), 100});
    click.released(1, 160, QPoint(918, 10));
    click.pressed({1, icon, 760});
    click.released(1, 820, icon);
    now = 10000;
    QCOMPARE(click.take({1, iconAnchor, 0}).outcome, DismissingClick::Outcome::undecided);
    const std::optional<qint64> wait = click.msToDecide();
    QVERIFY(wait);
    qInfo("the popover waits %lld ms for the tray's next report", static_cast<long long>(*wait));
    QVERIFY(*wait <= 150);
    now += 60;
    QCOMPARE(click.msToDecide(), std::optional<qint64>(*wait - 60));
    // At its moment it opens next to the icon: the nearest click is the one on the icon.
    now += *wait - 60;
    const DismissingClick::Verdict verdict = click.decide();
    QCOMPARE(verdict.outcome, DismissingClick::Outcome::open);
    QCOMPARE(verdict.anchor, iconAnchor);
    QVERIFY(!click.isPending());
}

QTEST_GUILESS_MAIN(TestDismissingClick)
#include "tst_dismissingclick.moc"
