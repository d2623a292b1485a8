// A screen's work that outlives it: a task started from a click handler that also sets the
// route, the screen replaced and deleted while the task awaits; and a dialog opened by a
// handler while the route changes underneath, the screen kept until the dialog is closed.

#include "ProbeView.h"
#include "ScreenHarness.h"

#include "screens/account/R2View.h"

#include <QCoro/QCoroSignal>
#include <QtTest>

class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

namespace {

struct Outcome {
    int resumed = 0;
    int foundGone = 0;
};

// Waits for the gate, then writes into the screen if it is still there.
QCoro::Task<> waitThenWrite(TaskGuard<ProbeView> self, Gate* gate, Outcome* outcome) {
    co_await qCoro(gate, &Gate::opened);
    ++outcome->resumed;
    if (!self) {
        ++outcome->foundGone;
        co_return;
    }
    self->edit()->setText(QStringLiteral("written after the wait"));
}

screentest::Harness::Options probeOptions(const ProbeView::Hooks* hooks) {
    screentest::Harness::Options o;
    o.factory = probeFactory(hooks);
    return o;
}

} // namespace

class TestTasks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void screenGoneWhileTaskAwaits();
    void taskOnALiveScreen();
    void screenKeptWhileItsDialogIsOpen();
};

void TestTasks::screenGoneWhileTaskAwaits() {
    Gate gate;
    Outcome outcome;
    ProbeView::Hooks hooks;
    hooks.clicked = [&](ProbeView& view) {
        view.run(waitThenWrite(ProbeView::guardOf(&view), &gate, &outcome),
                 QStringLiteral("Waiting"));
        view.writableStore().setRoute(route::R2{}); // from inside the handler
    };
    screentest::Harness h(probeOptions(&hooks));
    h.sampleAccount();
    h.show();
    const QPointer<ProbeView> probe = h.screen<ProbeView>();
    QVERIFY(probe);
    QTest::mouseClick(probe->button(), Qt::LeftButton);
    QVERIFY(probe); // the handler returned through a live screen
    h.settle();
    QVERIFY(h.screen<R2View>());
    QVERIFY(!probe); // replaced and deleted while the task waits

    Q_EMIT gate.opened();
    QTRY_COMPARE(outcome.resumed, 1); // the awaiting task resumes a turn later
    QCOMPARE(outcome.foundGone, 1);
}

void TestTasks::taskOnALiveScreen() {
    Gate gate;
    Outcome outcome;
    ProbeView::Hooks hooks;
    hooks.clicked = [&](ProbeView& view) {
        view.run(waitThenWrite(ProbeView::guardOf(&view), &gate, &outcome),
                 QStringLiteral("Waiting"));
    };
    screentest::Harness h(probeOptions(&hooks));
    h.sampleAccount();
    h.show();
    QTest::mouseClick(h.screen<ProbeView>()->button(), Qt::LeftButton);
    Q_EMIT gate.opened();
    QTRY_COMPARE(outcome.resumed, 1); // the awaiting task resumes a turn later
    QCOMPARE(outcome.foundGone, 0);
    QCOMPARE(h.screen<ProbeView>()->edit()->text(), QStringLiteral("written after the wait"));
}

void TestTasks::screenKeptWhileItsDialogIsOpen() {
    int answer = -2;
    bool aliveAfter = false;
    ProbeView::Hooks hooks;
    hooks.clicked = [&](ProbeView& view) {
        const QPointer<ProbeView> self(&view);
        answer = view.ask(Alert{QStringLiteral("Delete A record www.example.com?"),
                                QString(),
                                {QStringLiteral("Delete"), QStringLiteral("Cancel")}});
        aliveAfter = bool(self);
    };
    screentest::Harness h(probeOptions(&hooks));
    h.sampleAccount();
    h.show();
    const QPointer<ProbeView> probe = h.screen<ProbeView>();
    bool modalSeen = false;
    // While the alert is open, a refresh moves the route elsewhere and the root replaces the
    // screen, deferred deletions included.
    h.fake().whileAsking = [&] {
        modalSeen = h.root().modalOpen();
        h.store().setRoute(route::R2{});
        h.settle();
    };
    h.fake().answers = {0};
    QTest::mouseClick(probe->button(), Qt::LeftButton);
    QVERIFY(modalSeen);
    QCOMPARE(answer, 0);
    QVERIFY(aliveAfter);
    QVERIFY(h.screen<R2View>());
    QVERIFY(!h.root().modalOpen());
    h.settle();
    QVERIFY(!probe); // deleted once the dialog had closed
    QCOMPARE(h.fake().alerts.size(), std::size_t(1));
    QCOMPARE(h.fake().alerts.front().cancelIndex(), 1);
}

QTEST_MAIN(TestTasks)
#include "tst_tasks.moc"
