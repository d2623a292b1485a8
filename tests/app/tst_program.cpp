// The built program: ORVEX_SNAPSHOT hands over to the screenshot mode before anything else runs
// (the twelve pictures and nothing else: no preferences read or written, nothing left in the
// temporary folder even without a runtime folder, the session bus and the network never reached,
// off screen without being told), and a quit ends the program cleanly, with no sanitizer report.

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLocalServer>
#include <QProcess>
#include <QTcpServer>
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

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file and folder under the path with its bytes, leaving out the font caches that
// fontconfig may write under the home's cache folder.
QMap<QString, QByteArray> tree(const QString& path) {
    QMap<QString, QByteArray> found;
    for (const QString& entry : contents(path))
        if (!entry.contains(QStringLiteral("/.cache/fontconfig")))
            found.insert(entry, QFileInfo(entry).isFile() ? bytesOf(entry) : QByteArray());
    return found;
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
    QTest::addColumn<QString>("folder"); // under the test's folder; "" is the empty value
    QTest::addColumn<bool>("writes");
    QTest::addColumn<bool>("runtimeDir"); // XDG_RUNTIME_DIR set, as in a desktop session
    QTest::newRow("empty value") << QString() << false << true;
    QTest::newRow("missing folder") << QStringLiteral("missing") << false << true;
    QTest::newRow("output folder") << QStringLiteral("shots") << true << true;
    // Without a runtime folder Qt would make one under the temporary folder, and say so.
    QTest::newRow("output folder, no runtime folder") << QStringLiteral("shots") << true << false;
}

void TestProgram::snapshotRunsFirst() {
    QFETCH(QString, folder);
    QFETCH(bool, writes);
    QFETCH(bool, runtimeDir);
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.config/orvex")));
    const QString runtime = root.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkdir(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString temporary = root.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkdir(temporary));
    const QString output = folder.isEmpty() ? QString() : root.filePath(folder);
    if (writes)
        QVERIFY(QDir().mkdir(output));
    // Preferences that cannot be read: reading them would keep a copy beside them.
    const QByteArray unreadable = "\xff\xfe[General]\nprefs=@ByteArray(\x01\x02\n";
    QFile prefs(home + QStringLiteral("/.config/orvex/orvex.conf"));
    QVERIFY(prefs.open(QIODevice::WriteOnly) && prefs.write(unreadable) == unreadable.size());
    prefs.close();
    const QMap<QString, QByteArray> homeBefore = tree(home);

    // A listener where the session bus should be, and one as every proxy: any use of the bus
    // (keyring, notifications, a platform theme) or of the network shows here.
    QLocalServer bus;
    QVERIFY(bus.listen(root.filePath(QStringLiteral("bus"))));
    QTcpServer proxy;
    QVERIFY(proxy.listen(QHostAddress::LocalHost, 0));
    const QString proxyUrl = QStringLiteral("http://127.0.0.1:%1").arg(proxy.serverPort());

    QProcess program;
    QProcessEnvironment env = environment(home, bus.fullServerName());
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // no display: it goes off screen by itself
    if (runtimeDir)
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    else
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), temporary);
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy"})
        env.insert(QString::fromLatin1(name), proxyUrl);
    env.insert(QStringLiteral("ORVEX_SNAPSHOT"), output);
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(root.path());
    program.start(QStringLiteral(ORVEX_BINARY), {});
    QVERIFY(program.waitForStarted());
    QVERIFY(program.waitForFinished(120000));

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardError(), QByteArray());
    QVERIFY(!bus.waitForNewConnection(0));
    QVERIFY(!proxy.waitForNewConnection(0));
    QCOMPARE(tree(home), homeBefore);
    QCOMPARE(bytesOf(prefs.fileName()), unreadable);
    QCOMPARE(contents(temporary), QStringList());
    QCOMPARE(contents(runtime), QStringList());
    QVERIFY(!QFileInfo::exists(QStringLiteral("/domains.png")) || !folder.isEmpty());

    QStringList expected{bus.fullServerName(), home, runtime, temporary};
    if (writes)
        expected.append(output);
    QStringList top =
        QDir(root.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (QString& name : top)
        name = root.filePath(name);
    top.sort();
    expected.sort();
    QCOMPARE(top, expected);
    if (!writes)
        return;

    const QStringList names{"dns-add.png", "dns-edit.png",   "dns-readonly.png", "dns.png",
                            "domains.png", "onboarding.png", "overview.png",     "purge.png",
                            "r2.png",      "settings.png",   "traffic.png",      "workers.png"};
    QCOMPARE(QDir(output).entryList(
                 QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name),
             names);
    QSet<QByteArray> hashes;
    for (const QString& name : names) {
        const QByteArray bytes = bytesOf(output + QLatin1Char('/') + name);
        const QImage image = QImage::fromData(bytes, "PNG");
        QCOMPARE(image.size(), QSize(760, 1208));
        QVERIFY2(!image.hasAlphaChannel(), qPrintable(name));
        hashes.insert(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    }
    QCOMPARE(hashes.size(), names.size());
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
