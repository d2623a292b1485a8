// The rule for sizes: sums that stop at the largest qint64. (Sizes read from text are tested with
// the listing reader.)

#include "access/Sizes.h"

#include <QtTest>

#include <limits>

namespace {

constexpr qint64 largest = std::numeric_limits<qint64>::max();

} // namespace

class TestSizes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sums_data();
    void sums();
};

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
