// The point a tray gives for a click on its icon, in the screen's pixels: what each panel was
// seen to give, at scale 1 and 2, against where the pointer was.

#include "app/tray/TrayPoints.h"

#include <QtTest>

#include <optional>

Q_DECLARE_METATYPE(std::optional<QPoint>)

class TestTrayPoints : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toScreen_data();
    void toScreen();
    void theScaleIsKeptWhileThePointerIsElsewhere();
};

void TestTrayPoints::toScreen_data() {
    QTest::addColumn<QPoint>("given");
    QTest::addColumn<std::optional<QPoint>>("pointer");
    QTest::addColumn<QPoint>("onScreen");
    QTest::addColumn<double>("scale");
    const std::optional<QPoint> unknown;
    QTest::newRow("lxqt-panel at scale 1: the pointer at the release")
        << QPoint(2136, 1584) << std::optional(QPoint(2136, 1584)) << QPoint(2136, 1584) << 1.0;
    QTest::newRow("lxqt-panel at scale 2: its own pixels, rounded")
        << QPoint(1046, 784) << std::optional(QPoint(2091, 1568)) << QPoint(2092, 1568) << 2.0;
    QTest::newRow("xfce4-panel with GDK_SCALE=2: its own pixels, rounded down")
        << QPoint(1206, 14) << std::optional(QPoint(2413, 29)) << QPoint(2412, 28) << 2.0;
    QTest::newRow("Plasma at 200 %: the screen's pixels, made even")
        << QPoint(2092, 1552) << std::optional(QPoint(2093, 1553)) << QPoint(2092, 1552) << 1.0;
    QTest::newRow("Plasma: the height held inside a band of the panel")
        << QPoint(1040, 791) << std::optional(QPoint(1040, 798)) << QPoint(1040, 791) << 1.0;
    QTest::newRow("GNOME at scaling factor 2: the screen's pixels")
        << QPoint(2425, 32) << std::optional(QPoint(2425, 32)) << QPoint(2425, 32) << 1.0;
    QTest::newRow("a panel at 150 %")
        << QPoint(800, 520) << std::optional(QPoint(1200, 781)) << QPoint(1200, 780) << 1.5;
    QTest::newRow("the pointer unknown: the screen's pixels")
        << QPoint(1046, 784) << unknown << QPoint(1046, 784) << 1.0;
    QTest::newRow("the pointer gone elsewhere: the screen's pixels")
        << QPoint(1046, 784) << std::optional(QPoint(300, 200)) << QPoint(1046, 784) << 1.0;
}

void TestTrayPoints::toScreen() {
    QFETCH(QPoint, given);
    QFETCH(std::optional<QPoint>, pointer);
    QFETCH(QPoint, onScreen);
    QFETCH(double, scale);
    TrayPoints points;
    QCOMPARE(points.toScreen(given, pointer), onScreen);
    QCOMPARE(points.scale(), scale);
}

void TestTrayPoints::theScaleIsKeptWhileThePointerIsElsewhere() {
    // Once a report showed the tray's scale, a report read late, when the pointer has moved on,
    // is taken in the same pixels; another tray starts afresh.
    TrayPoints points;
    QCOMPARE(points.toScreen(QPoint(1046, 784), QPoint(2092, 1568)), QPoint(2092, 1568));
    QCOMPARE(points.toScreen(QPoint(1046, 784), QPoint(200, 300)), QPoint(2092, 1568));
    QCOMPARE(points.toScreen(QPoint(1046, 784), std::nullopt), QPoint(2092, 1568));
    points.forget();
    QCOMPARE(points.toScreen(QPoint(1046, 784), std::nullopt), QPoint(1046, 784));
}

QTEST_GUILESS_MAIN(TestTrayPoints)
#include "tst_traypoints.moc"
