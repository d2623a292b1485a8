// The built program: ORVEX_SNAPSHOT hands over to the screenshot mode before anything else runs
// (nothing is written, the session bus is never reached), and a quit ends the program cleanly,
// with no sanitizer report.

#include <QDirIterator>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Every file and folder under the path.
QStringList contents(const QString& path) {
    QStringList found;
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// The program's environment: an empty home of its own, no display, and a session bus address
// of the test's choosing.
QProcessEnvironment environment(const QString& home, const QString& bus) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + bus);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("ORVEX_SNAPSHOT"));
    return env;
}

// True once the process has a handler for the signal (Linux: the SigCgt mask in its status).
bool catches(qint64 pid, int signal) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask & (1ULL << (signal - 1)));
        }
    }
    return false;
}

} // namespace

class TestProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void snapshotRunsFirst_data();
    void snapshotRunsFirst();
    void quitsCleanly();
};

void TestProgram::snapshotRunsFirst_data() {
    QTest::addColumn<bool>("empty");
    QTest::newRow("empty value") << true;
    QTest::newRow("output folder") << false;
}

void TestProgram::snapshotRunsFirst() {
    QFETCH(bool, empty);
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    const QString output = root.filePath(QStringLiteral("shots"));

    // A listener where the session bus should be: any use of the bus (the keyring) shows here.
    QLocalServer bus;
    QVERIFY(bus.listen(root.filePath(QStringLiteral("bus"))));

    QProcess program;
    QProcessEnvironment env = environment(home, bus.fullServerName());
    env.insert(QStringLiteral("ORVEX_SNAPSHOT"), empty ? QString() : output);
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(root.path());
    program.start(QStringLiteral(ORVEX_BINARY), {});
    QVERIFY(program.waitForStarted());
    QVERIFY(program.waitForFinished(60000));

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardError(), QByteArray());
    QCOMPARE(contents(home), QStringList());
    QVERIFY(!QFileInfo::exists(output));
    QVERIFY(!bus.waitForNewConnection(0));
    QCOMPARE(contents(root.path()), QStringList{bus.fullServerName()} + QStringList{home});
}

void TestProgram::quitsCleanly() {
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));

    QProcess program;
    // No session bus at all: the keyring fails at once, as on a desktop without one.
    program.setProcessEnvironment(environment(home, root.filePath(QStringLiteral("no-bus"))));
    program.start(QStringLiteral(ORVEX_BINARY), {});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(catches(program.processId(), SIGTERM), 60000);

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(60000));
    const QByteArray errors = program.readAllStandardError();
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
             errors.constData());
    QVERIFY2(!errors.contains("Sanitizer"), errors.constData());
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
