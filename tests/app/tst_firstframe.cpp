// Work held back until a window's first frame: it starts after the window has painted, once, and
// still starts when the window never paints or there is none; it never starts after its context
// is gone.

#include "app/FirstFrame.h"

#include <QPainter>
#include <QPointer>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

class CountingWindow : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

} // namespace

class FirstFrameTest : public QObject {
    Q_OBJECT
private slots:
    void startsAfterThePaint();
    void startsWithoutAPaint_data();
    void startsWithoutAPaint();
    void nothingAfterTheContextIsGone();
};

void FirstFrameTest::startsAfterThePaint() {
    CountingWindow window;
    window.resize(200, 100);
    QObject context;
    int runs = 0;
    int paintsBeforeRun = -1;
    afterFirstFrame(
        &window, &context,
        [&] {
            ++runs;
            paintsBeforeRun = window.paints;
        },
        10s);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(runs, 1);
    QCOMPARE_GT(paintsBeforeRun, 0);

    // Later frames start nothing more.
    window.repaint();
    window.update();
    QTest::qWait(50);
    QCOMPARE(runs, 1);
}

void FirstFrameTest::startsWithoutAPaint_data() {
    QTest::addColumn<bool>("withWindow");
    QTest::newRow("a window that is never shown") << true;
    QTest::newRow("no window (the tray)") << false;
}

void FirstFrameTest::startsWithoutAPaint() {
    QFETCH(bool, withWindow);
    CountingWindow window;
    QObject context;
    int runs = 0;
    afterFirstFrame(
        withWindow ? &window : nullptr, &context, [&] { ++runs; }, 100ms);
    QCOMPARE(runs, 0); // never before the event loop turns
    QTRY_COMPARE(runs, 1);
    QTest::qWait(150);
    QCOMPARE(runs, 1);
    QCOMPARE(window.paints, 0);
}

void FirstFrameTest::nothingAfterTheContextIsGone() {
    CountingWindow window;
    window.resize(200, 100);
    auto context = std::make_unique<QObject>();
    int runs = 0;
    afterFirstFrame(
        &window, context.get(), [&] { ++runs; }, 50ms);
    context.reset();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(150);
    QCOMPARE_GT(window.paints, 0);
    QCOMPARE(runs, 0);
}

QTEST_MAIN(FirstFrameTest)
#include "tst_firstframe.moc"
