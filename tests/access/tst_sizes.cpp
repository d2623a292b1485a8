// The rule for sizes and counts: numbers read as whole, non-negative values at most the largest
// qint64, and sums that stop there. (Sizes read from text are tested with the listing reader.)

#include "access/Sizes.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

constexpr qint64 largest = std::numeric_limits<qint64>::max();

} // namespace

class TestSizes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numbers_data();
    void numbers();
    void sums_data();
    void sums();
};

void TestSizes::numbers_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("whole") << 12345.0 << qint64(12345);
    QTest::newRow("zero") << 0.0 << qint64(0);
    QTest::newRow("negative zero") << -0.0 << qint64(0);
    QTest::newRow("beyond 2^53, still whole") << 0x1p60 << (qint64(1) << 60);
    QTest::newRow("the largest double below 2^63")
        << 9223372036854774784.0 << qint64(9223372036854774784);
    QTest::newRow("2^63 counts as the largest") << 0x1p63 << largest;
    QTest::newRow("1e308 counts as the largest") << 1e308 << largest;
    QTest::newRow("infinity counts as the largest")
        << std::numeric_limits<double>::infinity() << largest;
    QTest::newRow("negative") << -5.0 << qint64(0);
    QTest::newRow("hugely negative") << -1e308 << qint64(0);
    QTest::newRow("negative infinity") << -std::numeric_limits<double>::infinity() << qint64(0);
    QTest::newRow("fraction") << 1.5 << qint64(0);
    QTest::newRow("below one") << 0.5 << qint64(0);
    QTest::newRow("tiny") << 1e-300 << qint64(0);
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
}

void TestSizes::numbers() {
    QFETCH(double, value);
    QFETCH(qint64, expected);
    QCOMPARE(sizes::fromNumber(value), expected);
}

// Two of the largest sizes add up to the largest, not to a negative number.
void TestSizes::sums_data() {
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("small") << qint64(2) << qint64(3) << qint64(5);
    QTest::newRow("the largest and nothing") << largest << qint64(0) << largest;
    QTest::newRow("one past the largest") << largest << qint64(1) << largest;
    QTest::newRow("the largest twice") << largest << largest << largest;
}

void TestSizes::sums() {
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(qint64, expected);
    QCOMPARE(sizes::add(a, b), expected);
    QCOMPARE(sizes::add(b, a), expected);
}

QTEST_APPLESS_MAIN(TestSizes)
#include "tst_sizes.moc"
