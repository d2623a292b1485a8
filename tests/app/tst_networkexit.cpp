// A program that ends while TLS connections to a server are open, idle or with a request still
// waiting on the server, ends as Orvex does without a word on standard error: no warning from
// Qt's network thread as it closes them, no sanitizer report. Qt prints such warnings while the
// application object goes, after any test function, so the program runs as a process of its own
// (tests/app/NetworkExitProgram.cpp) against this test's HTTPS server.

#include "support/FakeServer.h"
#include "support/TestCerts.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestNetworkExit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void silentExit_data();
    void silentExit();

private:
    std::unique_ptr<TestCerts> m_certs;
    QTemporaryDir m_dir;
    QString m_authority; // the file of the authority's certificate
};

void TestNetworkExit::initTestCase() {
    m_certs = std::make_unique<TestCerts>();
    QVERIFY2(m_certs->valid(), qPrintable(m_certs->error()));
    QVERIFY(m_dir.isValid());
    m_authority = m_dir.filePath(QStringLiteral("authority.pem"));
    QFile file(m_authority);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (const QByteArray& pem : m_certs->authority())
        QVERIFY(file.write(pem) == pem.size());
}

void TestNetworkExit::silentExit_data() {
    QTest::addColumn<bool>("running"); // a request still waits on the server at the end
    QTest::newRow("idle connection") << false;
    QTest::newRow("request under way") << true;
}

void TestNetworkExit::silentExit() {
    QFETCH(bool, running);
    FakeServer server(m_certs->serverConfiguration());
    server.on("GET", "/ping", ScriptedReply::text(200, "pong", "text/plain"));
    ScriptedReply held = ScriptedReply::text(200, "late", "text/plain");
    held.hold = true;
    server.on("GET", "/held", held);

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ORVEX_NETWORK_EXIT_PROGRAM),
                  {server.origin(), m_authority,
                   running ? QStringLiteral("running") : QStringLiteral("idle")});
    QVERIFY(program.waitForStarted());
    // It closes nothing before its standard input closes; the server answers meanwhile.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return program.state() == QProcess::NotRunning ||
                   (server.count("GET", "/ping") == 1 && server.heldCount() == (running ? 1 : 0));
        },
        60000));
    program.closeWriteChannel();
    QVERIFY(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 60000));

    const QByteArray errors = program.readAllStandardError();
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
             errors.constData());
    QCOMPARE(errors, QByteArray());
    QCOMPARE(server.count("GET", "/ping"), 1);
}

QTEST_GUILESS_MAIN(TestNetworkExit)
#include "tst_networkexit.moc"
