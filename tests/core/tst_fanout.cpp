// Bounded fan-outs: never more jobs at once than the width, started in order, results in job
// order; the caller's condition stops further starts; a failure stops them too and is thrown once
// the running jobs have ended.

#include "core/FanOut.h"

#include "support/Await.h"

#include <QCoro/QCoroTimer>
#include <QtTest>

#include <stdexcept>

namespace {

// What the jobs of one test note as they run.
struct Log {
    int running = 0;
    int most = 0; // the most jobs seen running at once
    QList<int> started;
    QList<int> ended;
};

// Runs a while (later jobs less long, so that they would overtake earlier ones if they could),
// then gives its index squared; the job `failing` throws instead.
QCoro::Task<int> job(std::shared_ptr<Log> log, int index, int failing) {
    log->started << index;
    log->most = std::max(log->most, ++log->running);
    co_await QCoro::sleepFor(std::chrono::milliseconds(5 + (index % 3) * 5));
    --log->running;
    log->ended << index;
    if (index == failing)
        throw std::runtime_error("job failed");
    co_return index* index;
}

std::function<QCoro::Task<int>(std::size_t)> jobs(std::shared_ptr<Log> log, int failing = -1) {
    return [log, failing](std::size_t i) { return job(log, int(i), failing); };
}

QList<int> upTo(int count) {
    QList<int> list;
    for (int i = 0; i < count; ++i)
        list << i;
    return list;
}

} // namespace

class TestFanOut : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void boundedAndInOrder_data();
    void boundedAndInOrder();
    void conditionStopsStarts();
    void failureStopsStarts();
};

void TestFanOut::boundedAndInOrder_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("most"); // the most jobs that may run at once

    QTest::newRow("none") << 0 << 3 << 0;
    QTest::newRow("one") << 1 << 3 << 1;
    QTest::newRow("three at a time") << 20 << 3 << 3;
    QTest::newRow("one at a time") << 6 << 1 << 1;
    QTest::newRow("a width of zero runs one at a time") << 4 << 0 << 1;
    QTest::newRow("fewer jobs than places") << 3 << 10 << 3;
}

void TestFanOut::boundedAndInOrder() {
    QFETCH(int, count);
    QFETCH(int, width);
    QFETCH(int, most);

    auto log = std::make_shared<Log>();
    const std::vector<std::optional<int>> results =
        await(fanout::collect<int>(std::size_t(count), std::size_t(width), jobs(log)));

    QCOMPARE(log->most, most);
    QCOMPARE(log->started, upTo(count));
    QCOMPARE(log->running, 0);
    QCOMPARE(results.size(), std::size_t(count));
    for (int i = 0; i < count; ++i)
        QCOMPARE(results[std::size_t(i)], std::optional<int>(i * i));
}

// Once the condition says no, nothing more starts; the jobs that run end, and the results of
// those never started are absent.
void TestFanOut::conditionStopsStarts() {
    auto log = std::make_shared<Log>();
    const std::vector<std::optional<int>> results =
        await(fanout::collect<int>(30, 4, jobs(log), [log] { return log->ended.size() < 5; }));

    QVERIFY(log->started.size() >= 5);
    QVERIFY2(log->started.size() <= 5 + 4, qPrintable(QString::number(log->started.size())));
    QCOMPARE(log->started, upTo(int(log->started.size())));
    QCOMPARE(log->ended.size(), log->started.size());
    for (int i = 0; i < 30; ++i)
        QCOMPARE(results[std::size_t(i)].has_value(), i < log->started.size());
}

// A job that throws: no job starts after it, those already running end, then the run fails.
void TestFanOut::failureStopsStarts() {
    auto log = std::make_shared<Log>();
    const std::optional<std::runtime_error> error =
        awaitError<std::runtime_error>(fanout::collect<int>(20, 2, jobs(log, 3)));

    QVERIFY(error);
    QCOMPARE(QString::fromLatin1(error->what()), QStringLiteral("job failed"));
    QCOMPARE(log->running, 0);
    QCOMPARE(log->ended.size(), log->started.size());
    // Job 3 failed while job 4 ran beside it at most; none started after.
    QVERIFY2(log->started.size() <= 5, qPrintable(QString::number(log->started.size())));
    QCOMPARE(log->started, upTo(int(log->started.size())));
}

QTEST_GUILESS_MAIN(TestFanOut)
#include "tst_fanout.moc"
