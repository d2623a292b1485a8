// Every test program fails a test function on a Qt warning it did not announce with
// QTest::ignoreMessage, and only then: the probe program's functions, run one at a time.

#include <QProcess>
#include <QtTest>

// Each row runs one probe function in a process of its own, so a failure that is wanted there
// shows up as an exit code and text to compare, not as a failure of this test.
class TestWarnings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void verdicts_data();
    void verdicts();
};

void TestWarnings::verdicts_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("passes");
    // Read only for rows that must fail; passing rows leave it empty.
    QTest::addColumn<QString>("shown");
    QTest::newRow("unannounced") << "unannounced" << false << "a stray warning";
    QTest::newRow("announced") << "announced" << true << QString();
    QTest::newRow("announced by pattern") << "announcedByPattern" << true << QString();
    QTest::newRow("Qt's own") << "fromQt" << false << "invalid nullptr parameter";
    QTest::newRow("debug and info") << "debugAndInfo" << true << QString();
    // Naming the function runs both of its data rows, so the expected text carries the tag of the
    // row that warns.
    QTest::newRow("one row of several") << "secondRowWarns" << false << "secondRowWarns(warns)";
    QTest::newRow("another thread")
        << "fromAnotherThread" << false << "a warning from a worker thread";
    // Passes although its last warning, about raise(), is not announced.
    QTest::newRow("the test platform's limits") << "platformLimits" << true << QString();
}

void TestWarnings::verdicts() {
    QFETCH(QString, function);
    QFETCH(bool, passes);
    QFETCH(QString, shown);
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral(ORVEX_WARNING_PROBE), {function});
    QVERIFY(probe.waitForFinished(30000));
    const QString output = QString::fromUtf8(probe.readAll());
    // A crash must not count as the failure that a row expects.
    QVERIFY2(probe.exitStatus() == QProcess::NormalExit, qPrintable(output));
    // Qt Test exits with the number of failures, so 0 means passed: "unannounced" needs a nonzero
    // code.
    QVERIFY2((probe.exitCode() == 0) == passes, qPrintable(output));
    if (!passes) {
        QVERIFY2(output.contains(QStringLiteral("FAIL!")), qPrintable(output));
        QVERIFY2(output.contains(shown), qPrintable(output));
    }
}

QTEST_GUILESS_MAIN(TestWarnings)
#include "tst_warnings.moc"
