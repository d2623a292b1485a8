// The private bus that the tests run on (scripts/with-keyring.sh) starts none of the machine's
// D-Bus services: a desktop installed on the machine, such as a notification daemon that is
// started on demand, must not answer in place of a test's fake or where a test wants no service.
// Each row starts the script with a service file of its own in a folder on XDG_DATA_DIRS, as a
// desktop installs one, and asks the bus which names it could start.

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString probe = QStringLiteral("org.orvex.TestBusProbe");
const QString busName = QStringLiteral("org.freedesktop.DBus");

} // namespace

class TestTestBus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void activatableNames_data();
    void activatableNames();
};

void TestTestBus::activatableNames_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("machineServices");

    QTest::newRow("test bus") << QStringList() << false;
    // The desktop checks' bus, which a desktop started inside it needs.
    QTest::newRow("with the machine's services")
        << QStringList{QStringLiteral("--machine-services")} << true;
}

void TestTestBus::activatableNames() {
    QFETCH(QStringList, options);
    QFETCH(bool, machineServices);

    QTemporaryDir data;
    QVERIFY(data.isValid());
    QVERIFY(QDir(data.path()).mkpath(QStringLiteral("dbus-1/services")));
    QFile service(data.filePath(QStringLiteral("dbus-1/services/%1.service").arg(probe)));
    QVERIFY(service.open(QIODevice::WriteOnly));
    service.write(
        QStringLiteral("[D-BUS Service]\nName=%1\nExec=/bin/false\n").arg(probe).toUtf8());
    service.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString dataDirs =
        env.value(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), data.path() + QLatin1Char(':') + dataDirs);
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(ORVEX_SOURCE_DIR "/scripts/with-keyring.sh"),
              options + QStringList{QStringLiteral("gdbus"), QStringLiteral("call"),
                                    QStringLiteral("--session"), QStringLiteral("--dest"), busName,
                                    QStringLiteral("--object-path"),
                                    QStringLiteral("/org/freedesktop/DBus"),
                                    QStringLiteral("--method"),
                                    busName + QStringLiteral(".ListActivatableNames")});
    QVERIFY2(run.waitForFinished(60000), "the script did not end within a minute");
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
             run.readAllStandardError().constData());

    // gdbus prints the reply as (['name', ...],)
    QStringList activatable;
    const QString reply = QString::fromUtf8(run.readAllStandardOutput());
    for (const QRegularExpressionMatch& name :
         QRegularExpression(QStringLiteral("'([^']*)'")).globalMatch(reply))
        activatable << name.captured(1);
    QVERIFY2(activatable.contains(busName), qPrintable(reply));
    if (machineServices)
        QVERIFY2(activatable.contains(probe), qPrintable(reply));
    else
        QCOMPARE(activatable, QStringList{busName});
}

QTEST_GUILESS_MAIN(TestTestBus)
#include "tst_testbus.moc"
