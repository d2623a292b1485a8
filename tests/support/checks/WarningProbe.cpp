// A test program whose functions warn in the ways a test can: run function by function by
// tst_warnings, which reads its verdicts. Not a test of its own.

#include <QObject>
#include <QThread>
#include <QtTest>

class WarningProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unannounced() { qWarning("a stray warning"); }
    void announced() {
        QTest::ignoreMessage(QtWarningMsg, "an expected warning");
        qWarning("an expected warning");
    }
    void announcedByPattern() {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^expected: \\d+$")));
        qWarning("expected: 42");
    }
    void fromQt() {
        // Qt's own complaint about a connection to nothing.
        QObject* nothing = nullptr;
        QObject::connect(nothing, &QObject::destroyed, nothing, [] {});
    }
    void debugAndInfo() {
        qDebug("a debug line");
        qInfo("an info line");
    }
    void secondRowWarns_data() {
        QTest::addColumn<bool>("warn");
        QTest::newRow("quiet") << false;
        QTest::newRow("warns") << true;
    }
    void secondRowWarns() {
        QFETCH(bool, warn);
        if (warn)
            qWarning("a warning in the second row");
    }
    void platformLimits() {
        // After an announced warning too: only the text that came unannounced fails a test.
        QTest::ignoreMessage(QtWarningMsg, "an expected warning");
        qWarning("an expected warning");
        qWarning("This plugin does not support raise()");
    }
    void fromAnotherThread() {
        QThread* thread = QThread::create([] { qWarning("a warning from a worker thread"); });
        thread->start();
        thread->wait();
        delete thread;
    }
};

QTEST_GUILESS_MAIN(WarningProbe)
#include "WarningProbe.moc"
