// Telling the click that closed the popover from the next one, whatever the hold and however
// late the tray reports the clicks on its icon: scripts of presses, releases, waits and closes
// as the X server times them, and what each report on the icon is taken for.

#include "app/DismissingClick.h"

#include <QtTest>

namespace {

// The rows' waits are read against this: a second press after "wait 60" and "wait 150" comes 210
// ms after the first, within it; after "wait 60" and "wait 600" it comes at 660 ms, outside.
constexpr int doubleClickMs = 400;
const QPoint icon(900, 10);
const QRect iconAnchor(icon, QSize(1, 1)); // the point a tray gives
const QPoint desktop(300, 500);

} // namespace

// Each row is a script that runs on a simulated clock, so a wait of 5 s costs no real time. Qt
// Test calls reports_data() first, then reports() once for each row.
class TestDismissingClick : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reports_data();
    void reports();
};

void TestDismissingClick::reports_data() {
    // Steps: "press B X Y", "release B", "wait MS", "closedByPress B X Y", "closedByFocusLoss",
    // "take" (a report at the icon's point), "takeNowhere" (a report that says no place),
    // "takeOf N" (a report that names the time of the Nth press, the closing one 0), "repeat" (the
    // last press heard again, from another listener), "menu" (the tray opened its own menu).
    QTest::addColumn<QStringList>("steps");
    // One entry for each "take", "takeNowhere" or "takeOf" step, in script order; a missing or
    // extra entry fails the comparison.
    QTest::addColumn<QList<bool>>("taken"); // what each report was taken for
    // The numbers repeat the point in icon as text, so the two must change together.
    const QString closed = QStringLiteral("closedByPress 1 900 10");
    auto row = [](const char* name, QStringList steps, QList<bool> taken) {
        QTest::newRow(name) << steps << taken;
    };
    row("a 60 ms click on the icon", {closed, "wait 60", "release 1", "take"}, {true});
    row("a click on the icon held 0.5 s", {closed, "wait 500", "release 1", "take"}, {true});
    row("a click on the icon held 1 s", {closed, "wait 1000", "release 1", "take"}, {true});
    row("a report on the press", {closed, "take", "wait 60", "release 1"}, {true});
    row("a report 5 s after the release (a busy machine)",
        {closed, "wait 60", "release 1", "wait 5000", "take"}, {true});
    row("one click, one report", {closed, "wait 60", "release 1", "take", "take"}, {true, false});
    // Presses at 0 and 660 ms, both reported at 720 ms: the first report belongs to the closing
    // press, the second to the later click.
    row("a busy tray reports the click that closed it and the next, 0.6 s apart",
        {closed, "wait 60", "release 1", "wait 600", "press 1 900 10", "wait 60", "release 1",
         "take", "take"},
        {true, false});
    row("a busy tray reports the click that closed it and the next, 1 s apart",
        {closed, "wait 60", "release 1", "wait 1000", "press 1 901 10", "wait 60", "release 1",
         "take", "take"},
        {true, false});
    // The second press comes at 210 ms and a few pixels off, so the single report stands for both
    // halves, the closing one included.
    row("a double click on the icon, reported after its second half",
        {closed, "wait 60", "release 1", "wait 150", "press 1 902 11", "wait 60", "release 1",
         "take"},
        {true});
    // The same 210 ms gap, but the first report has already used up the closing click.
    row("a report of the first half and another of the second",
        {closed, "wait 60", "release 1", "take", "wait 150", "press 1 900 10", "wait 60",
         "release 1", "take"},
        {true, false});
    row("a press elsewhere before the report",
        {closed, "wait 60", "release 1", "wait 150", "press 1 300 500", "release 1", "take"},
        {true});
    row("another button within a double click's time",
        {"closedByPress 3 900 10", "release 3", "wait 100", "press 1 900 10", "release 1", "take"},
        {false});
    row("another button during the click",
        {closed, "press 3 900 10", "release 3", "wait 600", "release 1", "take"}, {true});
    row("a press on the desktop, then a report from the icon",
        {"closedByPress 1 300 500", "wait 60", "release 1", "take"}, {false});
    row("a press on the desktop, then a click on the icon 0.6 s later",
        {"closedByPress 1 300 500", "wait 60", "release 1", "wait 600", "press 1 900 10", "wait 60",
         "release 1", "take"},
        {false});
    row("a press on another window, then a click on the icon 0.2 s later",
        {"closedByPress 1 600 400", "wait 60", "release 1", "wait 200", "press 1 900 10", "wait 60",
         "release 1", "take"},
        {false});
    // Presses at 0, 860 and 1020 ms: the last two are 160 ms apart and form the double click that
    // the only report stands for.
    row("a single click on the icon, then a double click that a tray reports alone",
        {closed, "wait 60", "release 1", "wait 800", "press 1 900 10", "wait 60", "release 1",
         "wait 100", "press 1 900 10", "take"},
        {false});
    // Presses at 0, 160 and 1020 ms: the first two share one report, the third has its own.
    row("a double click that closed it, then a single click",
        {closed, "wait 60", "release 1", "wait 100", "press 1 900 10", "wait 60", "release 1",
         "wait 800", "press 1 900 10", "wait 60", "release 1", "take", "take"},
        {true, false});
    row("the X tray's reports name their presses",
        {closed, "wait 60", "release 1", "wait 800", "press 1 900 10", "wait 60", "release 1",
         "takeOf 0", "takeOf 1"},
        {true, false});
    // The report names the press at 860 ms, so it is refused although the closing press was never
    // reported.
    row("the X tray's report of a click after the one that closed it",
        {closed, "wait 60", "release 1", "wait 800", "press 1 900 10", "takeOf 1"}, {false});
    // Counted as a new press, the repeat would seem to make a double click with the press at 860
    // ms, like the one whose report is refused above.
    row("a press heard twice counts once",
        {closed, "wait 60", "release 1", "wait 800", "press 1 900 10", "wait 60", "release 1",
         "repeat", "take"},
        {true});
    // The menu was the tray's answer to the closing press, so the one report left is for the press
    // at 1800 ms.
    row("a long press that the tray answered with its menu, then a click",
        {closed, "wait 1000", "release 1", "menu", "wait 800", "press 1 900 10", "wait 60",
         "release 1", "take"},
        {false});
    row("a single click answered with the menu, then a double click also opening it",
        {closed, "menu", "wait 60", "release 1", "wait 800", "press 1 900 10", "menu", "wait 60",
         "release 1", "wait 100", "press 1 900 10", "take"},
        {false});
    // The second half comes at 160 ms, so the double click's report still belongs to the closing
    // click despite the menu.
    row("a double click that closed it, its first half answered with the menu",
        {closed, "menu", "wait 60", "release 1", "wait 100", "press 1 900 10", "take"}, {true});
    row("a right click answered with the menu, then a click reported late",
        {"closedByPress 3 900 10", "menu", "wait 60", "release 3", "wait 600", "press 1 900 10",
         "wait 60", "release 1", "take"},
        {false});
    row("the menu opened after a close on focus loss",
        {"closedByFocusLoss", "menu", "wait 300", "take"}, {true});
    row("a tray that says no place", {closed, "release 1", "takeNowhere"}, {true});
    row("focus lost, the report within a double click's time",
        {"closedByFocusLoss", "wait 500", "take"}, {true});
    row("focus lost, a report much later", {"closedByFocusLoss", "wait 2000", "take"}, {false});
    // A press heard after the focus loss claims the report, even though it comes only 80 ms after
    // the close.
    row("focus lost, then a click of its own",
        {"closedByFocusLoss", "wait 20", "press 1 900 10", "wait 60", "release 1", "take"},
        {false});
    row("nothing closed it", {"press 1 900 10", "release 1", "take"}, {false});
}

void TestDismissingClick::reports() {
    QFETCH(QStringList, steps);
    QFETCH(QList<bool>, taken);
    qint64 now = 1000000;
    // The X server's clock, which wraps during the script.
    const quint32 serverStart = 0xFFFFFF00u;
    // Starts 256 ms before the 32-bit limit: 1000 ms into a script it reads 744, so later presses
    // can have smaller times than the closing one.
    const auto serverNow = [&now, serverStart] { return quint32(serverStart + (now - 1000000)); };
    DismissingClick click(doubleClickMs, [&now] { return now; });
    QList<bool> seen;
    // "takeOf N" indexes this list, so the closing press is number 0 only if no press comes before
    // it in the script.
    QList<PointerPress> presses;
    for (const QString& step : steps) {
        const QStringList word = step.split(QLatin1Char(' '));
        const QString verb = word.first();
        // A number left out of a step reads as 0 and raises no error.
        auto number = [&word](int i) { return word.value(i).toInt(); };
        // Built for every step, though only the press steps use it; its time is the clock before
        // the step runs.
        const PointerPress press{number(1), QPoint(number(2), number(3)), serverNow()};
        if (verb == QStringLiteral("press")) {
            presses << press;
            click.pressed(press);
        } else if (verb == QStringLiteral("repeat")) {
            // Passes the stored press with its original server time, however far the clock has
            // moved since. A press must come earlier in the script.
            click.pressed(presses.last());
        } else if (verb == QStringLiteral("release")) {
            click.released(number(1), serverNow());
        } else if (verb == QStringLiteral("wait")) {
            // The only step that moves time; both clocks follow now.
            now += number(1);
        } else if (verb == QStringLiteral("closedByPress")) {
            presses << press;
            click.closedByPress(press);
        } else if (verb == QStringLiteral("menu")) {
            click.answeredByMenu();
        } else if (verb == QStringLiteral("closedByFocusLoss")) {
            click.closedByFocusLoss();
        } else if (verb == QStringLiteral("take")) {
            // The last field is the press time, and 0 here names none.
            seen << click.take({1, iconAnchor, 0});
        } else if (verb == QStringLiteral("takeNowhere")) {
            seen << click.take({1, QRect(), 0});
        } else if (verb == QStringLiteral("takeOf")) {
            // A 22-pixel square around the icon's point, x 889 to 910 and y -1 to 20, instead of
            // the single point used by "take".
            seen << click.take(
                {1, QRect(icon - QPoint(11, 11), QSize(22, 22)), presses.value(number(1)).time});
        } else {
            // A misspelt step fails the row instead of being skipped.
            QFAIL(qPrintable(QStringLiteral("no such step: ") + step));
        }
    }
    QCOMPARE(seen, taken);
    QVERIFY(!click.isPending()); // a report ends it
}

// No GUI application is needed, since the presses are plain values and no window is opened.
QTEST_GUILESS_MAIN(TestDismissingClick)
#include "tst_dismissingclick.moc"
