// The kit's slider: it reports only what the user does (a click, a drag, a key), never what its
// owner shows with `reflect`; whole steps, halves away from the minimum; keys step it; a screen
// reader sees a named slider with its value; the track is ink up to the knob.

#include "KitRender.h"

#include "kit/Palette.h"
#include "kit/Slider.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QtTest>

class TestSlider : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reflectReportsNothing();
    void pointerPicksTheNearestStep_data();
    void pointerPicksTheNearestStep();
    void clickAndDrag();
    void keysStep_data();
    void keysStep();
    void accessible();
    void drawnInInk();
};

namespace {

// A 1…15 slider 298 points wide: the knob's centre runs from 9 to 289, 20 points per step.
struct Fixture {
    HLSlider slider{1, 15, QStringLiteral("Refresh interval in minutes")};
    Fixture() { kittest::layOut(&slider, QSize(298, 22)); }
    qreal xOf(qreal step) const { return 9 + 20 * (step - 1); }
};

} // namespace

void TestSlider::reflectReportsNothing() {
    Fixture f;
    QSignalSpy moved(&f.slider, &QAbstractSlider::valueChanged);
    f.slider.reflect(7);
    QCOMPARE(f.slider.value(), 7);
    // Outside the range: shown at its end, still reported to nobody.
    f.slider.reflect(40);
    QCOMPARE(f.slider.value(), 15);
    QCOMPARE(moved.count(), 0);
}

void TestSlider::pointerPicksTheNearestStep_data() {
    QTest::addColumn<qreal>("x");
    QTest::addColumn<int>("value");
    QTest::newRow("left end") << 0.0 << 1;
    QTest::newRow("first step") << 9.0 << 1;
    QTest::newRow("just before half a step") << 18.9 << 1;
    QTest::newRow("half a step") << 19.0 << 2;
    QTest::newRow("second step") << 29.0 << 2;
    QTest::newRow("middle") << 149.0 << 8;
    QTest::newRow("last step") << 289.0 << 15;
    QTest::newRow("right end") << 298.0 << 15;
}

void TestSlider::pointerPicksTheNearestStep() {
    QFETCH(qreal, x);
    QFETCH(int, value);
    Fixture f;
    QCOMPARE(f.slider.valueAt(x), value);
}

void TestSlider::clickAndDrag() {
    Fixture f;
    f.slider.reflect(2);
    QSignalSpy moved(&f.slider, &QAbstractSlider::valueChanged);

    // A click beside the knob moves it there: one report.
    QTest::mouseClick(&f.slider, Qt::LeftButton, {}, QPoint(int(f.xOf(5)), 11));
    QCOMPARE(f.slider.value(), 5);
    QCOMPARE(moved.count(), 1);

    // A drag from the knob reports each step it passes, and nothing more on release.
    moved.clear();
    QTest::mousePress(&f.slider, Qt::LeftButton, {}, QPoint(int(f.xOf(5)), 11));
    QCOMPARE(moved.count(), 0);
    QMouseEvent move(QEvent::MouseMove, QPointF(f.xOf(7), 11),
                     f.slider.mapToGlobal(QPointF(f.xOf(7), 11)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&f.slider, &move);
    QCOMPARE(f.slider.value(), 7);
    QVERIFY(f.slider.isSliderDown());
    QTest::mouseRelease(&f.slider, Qt::LeftButton, {}, QPoint(int(f.xOf(7)), 11));
    QVERIFY(!f.slider.isSliderDown());
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.first().first().toInt(), 7);
}

void TestSlider::keysStep_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("value");
    QTest::newRow("right") << int(Qt::Key_Right) << 6;
    QTest::newRow("left") << int(Qt::Key_Left) << 4;
    QTest::newRow("up") << int(Qt::Key_Up) << 6;
    QTest::newRow("home") << int(Qt::Key_Home) << 1;
    QTest::newRow("end") << int(Qt::Key_End) << 15;
}

void TestSlider::keysStep() {
    QFETCH(int, key);
    QFETCH(int, value);
    Fixture f;
    f.slider.reflect(5);
    QSignalSpy moved(&f.slider, &QAbstractSlider::valueChanged);
    QTest::keyClick(&f.slider, Qt::Key(key));
    QCOMPARE(f.slider.value(), value);
    QCOMPARE(moved.count(), 1);
}

void TestSlider::accessible() {
    Fixture f;
    f.slider.reflect(4);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&f.slider);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Slider);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Refresh interval in minutes"));
    QAccessibleValueInterface* value = face->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toInt(), 4);
    QCOMPARE(value->minimumValue().toInt(), 1);
    QCOMPARE(value->maximumValue().toInt(), 15);
    QVERIFY(f.slider.focusPolicy() & Qt::TabFocus);
}

void TestSlider::drawnInInk() {
    Fixture f;
    f.slider.reflect(8); // the knob's centre at 149
    const QImage image = kittest::render(&f.slider);
    KIT_COMPARE_COLOR(kittest::at(image, 60, 11), HL::ink);         // before the knob
    KIT_COMPARE_COLOR(kittest::at(image, 240, 11), HL::lineStrong); // after it
    KIT_COMPARE_COLOR(kittest::at(image, 149, 11), HL::white);      // the knob
    KIT_COMPARE_COLOR(kittest::at(image, 60, 3), HL::white);        // above the track
}

QTEST_MAIN(TestSlider)
#include "tst_slider.moc"
