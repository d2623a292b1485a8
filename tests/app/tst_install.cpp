// `cmake --install` into a staging folder whose path has a space in it: the program (which runs
// from there), a desktop entry that desktop-file-validate accepts and that shows in the
// applications menu, the icon it names as a scalable SVG in the hicolor theme, and an autostart
// entry for the installed program that the validator accepts as well. Every name agrees with the
// id the program gives itself on the desktop. The network module lands where the installed
// program looks for it, and loads from there.

#include "access/NetworkModule.h"
#include "platform/DesktopId.h"
#include "platform/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct Run {
    int status = -1;   // -1: did not start or did not end
    QByteArray output; // standard output and error together
};

Run run(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(60000) ||
        process.exitStatus() != QProcess::NormalExit)
        return {-1, process.readAll() + process.errorString().toUtf8()};
    return {process.exitCode(), process.readAll()};
}

// desktop-file-validate on the file: it must be there (the test fails without it) and say nothing,
// not even a hint.
void validate(const QString& path) {
    const Run result = run(QStringLiteral("desktop-file-validate"), {path});
    QVERIFY2(result.status == 0 && result.output.isEmpty(),
             qPrintable(QStringLiteral("desktop-file-validate %1 (%2): %3")
                            .arg(path)
                            .arg(result.status)
                            .arg(QString::fromUtf8(result.output))));
}

// The keys of the [Desktop Entry] group.
QMap<QString, QString> entryKeys(const QString& path) {
    QFile file(path);
    QMap<QString, QString> keys;
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    bool inGroup = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u'['))
            inGroup = line == u"[Desktop Entry]";
        else if (inGroup && line.contains(u'='))
            keys.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    }
    return keys;
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void program();
    void networkModule();
    void desktopEntry();
    void icon();
    void loginItem();

private:
    QString staged(const QString& path) const { return m_prefix + u'/' + path; }

    QTemporaryDir m_root;
    QString m_prefix;
};

void TestInstall::initTestCase() {
    QVERIFY(m_root.isValid());
    m_prefix = m_root.filePath(QStringLiteral("staging area"));
    const Run install = run(QStringLiteral(ORVEX_CMAKE_COMMAND),
                            {QStringLiteral("--install"), QStringLiteral(ORVEX_BUILD_DIR),
                             QStringLiteral("--prefix"), m_prefix});
    QVERIFY2(install.status == 0, install.output.constData());
}

void TestInstall::program() {
    const QFileInfo program(staged(QStringLiteral("bin/orvex")));
    QVERIFY(program.isFile() && program.isExecutable());
    // It runs from where it was put: the screenshot mode with an empty value draws nothing and
    // ends at once.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVEX_SNAPSHOT"), QString());
    const Run result = run(program.filePath(), {}, environment);
    QVERIFY2(result.status == 0 && result.output.isEmpty(), result.output.constData());
}

void TestInstall::networkModule() {
    const QStringList paths = http::modulePaths(staged(QStringLiteral("bin")));
    // An installed program never looks in the build tree.
    QVERIFY(std::none_of(paths.begin(), paths.end(), [](const QString& path) {
        return path.startsWith(QFileInfo(QStringLiteral(ORVEX_BUILD_DIR)).canonicalFilePath());
    }));
    const http::LoadedModule module = http::loadModule(paths);
    QVERIFY2(module.functions, qPrintable(module.error));
    QVERIFY(QFileInfo::exists(
        staged(QStringLiteral("%1/orvex/%2")
                   .arg(QLatin1String(ORVEX_INSTALL_LIBDIR), QLatin1String(http::kModuleFile)))));
}

void TestInstall::desktopEntry() {
    const QString path =
        staged(QStringLiteral("share/applications/") + desktopId() + QStringLiteral(".desktop"));
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    validate(path);
    const QMap<QString, QString> keys = entryKeys(path);
    QCOMPARE(keys.value(QStringLiteral("Type")), QStringLiteral("Application"));
    QCOMPARE(keys.value(QStringLiteral("Name")), QStringLiteral("Orvex"));
    // The installed program, found on the PATH by its name.
    QCOMPARE(keys.value(QStringLiteral("Exec")), QStringLiteral("orvex"));
    QCOMPARE(keys.value(QStringLiteral("Icon")), desktopId());
    // In the applications menu: that is where the program is started again after Quit.
    QVERIFY(!keys.contains(QStringLiteral("NoDisplay")));
    QVERIFY(!keys.contains(QStringLiteral("Hidden")));
}

void TestInstall::icon() {
    const QString apps = staged(QStringLiteral("share/icons/hicolor/scalable/apps"));
    QCOMPARE(QDir(apps).entryList(QDir::Files), QStringList{desktopId() + QStringLiteral(".svg")});
    QFile file(apps + u'/' + desktopId() + QStringLiteral(".svg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader svg(&file);
    QVERIFY(svg.readNextStartElement());
    QCOMPARE(svg.name(), QStringLiteral("svg"));
    QCOMPARE(svg.namespaceUri(), QStringLiteral("http://www.w3.org/2000/svg"));
    const QStringList box =
        svg.attributes().value(QStringLiteral("viewBox")).toString().split(u' ');
    QCOMPARE(box.size(), 4);
    QVERIFY2(box.at(2) == box.at(3), "the icon is square");
    int paths = 0;
    while (!svg.atEnd()) {
        if (svg.readNext() == QXmlStreamReader::StartElement && svg.name() == u"path")
            ++paths;
    }
    QVERIFY2(!svg.hasError(), qPrintable(svg.errorString()));
    QCOMPARE(paths, 1); // the cloud
}

void TestInstall::loginItem() {
    const QString program = staged(QStringLiteral("bin/orvex"));
    const QString folder = m_root.filePath(QStringLiteral("autostart"));
    LoginItem::install(folder, program);
    const QString entry = LoginItem::entryPath(folder);
    // The same file name as the installed entry, so the session sees one program.
    QCOMPARE(QFileInfo(entry).fileName(), desktopId() + QStringLiteral(".desktop"));
    validate(entry);
    const QMap<QString, QString> keys = entryKeys(entry);
    QCOMPARE(keys.value(QStringLiteral("Exec")), LoginItem::execLine(program));
    QCOMPARE(keys.value(QStringLiteral("Icon")), desktopId());
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
