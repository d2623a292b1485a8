// `cmake --install` into a staging folder whose path has a space in it: the program (which runs
// from there), a desktop entry that desktop-file-validate accepts and that shows in the
// applications menu, the icon it names as a scalable SVG in the hicolor theme, and an autostart
// entry for the installed program that the validator accepts as well. Every name agrees with the
// id the program gives itself on the desktop. The network module lands where the installed
// program looks for it, and loads from there: also for the folder layouts distributions choose
// (another library folder, an absolute one, a program folder deeper down), installed under
// another prefix or staged under DESTDIR.

#include "access/NetworkModule.h"
#include "platform/DesktopId.h"
#include "platform/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

QJsonObject readJson(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                          : QJsonObject();
}

// The folder of the network module that a configured build compiles into the program, as its
// build system reports it (CMake's file API, asked for before the build was configured).
QString bakedModuleDir(const QString& build) {
    const QDir reply(build + QStringLiteral("/.cmake/api/v1/reply"));
    const QStringList indexes = reply.entryList({QStringLiteral("index-*.json")}, QDir::Files);
    if (indexes.isEmpty())
        return {};
    const QJsonObject index = readJson(reply.filePath(indexes.last()));
    const QJsonObject model =
        readJson(reply.filePath(index["reply"]["codemodel-v2"]["jsonFile"].toString()));
    const QString name = QStringLiteral("ORVEX_MODULE_DIR=");
    for (const QJsonValue target : model["configurations"][0]["targets"].toArray()) {
        if (target["name"] != QLatin1String("orvex_access"))
            continue;
        const QJsonObject access = readJson(reply.filePath(target["jsonFile"].toString()));
        for (const QJsonValue group : access["compileGroups"].toArray())
            for (const QJsonValue define : group["defines"].toArray()) {
                const QString text = define["define"].toString();
                if (text.startsWith(name))
                    return text.mid(name.size() + 1).chopped(1); // inside its quotes
            }
    }
    return {};
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void program();
    void networkModule();
    void layouts_data();
    void layouts();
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
}

void TestInstall::layouts_data() {
    QTest::addColumn<QString>("prefix"); // configured; "" leaves CMake's default
    QTest::addColumn<QString>("bindir");
    QTest::addColumn<QString>("libdir");
    QTest::addColumn<bool>("staged"); // installed under DESTDIR, else with --prefix
    // Absolute folders under "@" are in the test's folder, so that they can be installed to.
    QTest::newRow("multiarch library folder") << QString() << "bin"
                                              << "lib/x86_64-linux-gnu" << false;
    QTest::newRow("program folder three deep") << QString() << "libexec/orvex/bin"
                                               << "lib" << false;
    QTest::newRow("absolute library folder") << QString() << "bin"
                                             << "@/usr/lib64" << false;
    QTest::newRow("absolute library folder, staged") << "/usr"
                                                     << "bin"
                                                     << "/usr/lib64" << true;
    QTest::newRow("absolute program folder, staged") << "/usr"
                                                     << "/usr/libexec/orvex/bin"
                                                     << "lib" << true;
}

// A build configured with the layout installs the files this build made (the layout changes
// nothing in them but the module folder compiled into the program, which its configuration
// reports); the installed program's way to its module, from where it ends up, finds the module
// and loads it. The first layout configures a fresh build folder and the others configure that
// folder again with their own folders, as a packager trying layouts does: a fresh configure
// (compiler, Qt, pkg-config) takes 10-14 s on a busy machine, configuring again about 1 s.
void TestInstall::layouts() {
    QFETCH(QString, prefix);
    QFETCH(QString, bindir);
    QFETCH(QString, libdir);
    QFETCH(bool, staged);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString here = root.filePath(QStringLiteral("a place"));
    for (QString* dir : {&prefix, &bindir, &libdir})
        dir->replace(u'@', here);

    const QString build = m_root.filePath(QStringLiteral("layout build"));
    const QString query = build + QStringLiteral("/.cmake/api/v1/query");
    QVERIFY(QDir().mkpath(query));
    QVERIFY(QFile(query + QStringLiteral("/codemodel-v2")).open(QIODevice::WriteOnly));
    QStringList configure{QStringLiteral("-S"),
                          QStringLiteral(ORVEX_SOURCE_DIR),
                          QStringLiteral("-B"),
                          build,
                          QStringLiteral("-G"),
                          QStringLiteral(ORVEX_CMAKE_GENERATOR),
                          QStringLiteral("-DORVEX_TESTS=OFF"),
                          QStringLiteral("-DCMAKE_INSTALL_BINDIR=") + bindir,
                          QStringLiteral("-DCMAKE_INSTALL_LIBDIR=") + libdir};
    // Without a prefix of its own the layout gets CMake's default, not the last layout's.
    configure << (prefix.isEmpty() ? QStringLiteral("-UCMAKE_INSTALL_PREFIX")
                                   : QStringLiteral("-DCMAKE_INSTALL_PREFIX=") + prefix);
    const Run configured = run(QStringLiteral(ORVEX_CMAKE_COMMAND), configure);
    QVERIFY2(configured.status == 0, configured.output.constData());
    const QString moduleDir = bakedModuleDir(build);
    QVERIFY(!moduleDir.isEmpty());
    const QDir made(QStringLiteral(ORVEX_BUILD_DIR));
    for (const QString& file : {QStringLiteral(ORVEX_PROGRAM), QStringLiteral(ORVEX_MODULE)}) {
        const QString copy = build + u'/' + made.relativeFilePath(file);
        QVERIFY(QFileInfo::exists(copy) || QFile::copy(file, copy));
    }

    // Staged under DESTDIR, the tree is where the configured prefix says, inside the staging
    // folder; else the prefix is given at install time, in place of the configured one.
    const QString destdir = staged ? root.filePath(QStringLiteral("stage")) : QString();
    if (!staged)
        prefix = root.filePath(QStringLiteral("other prefix"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), destdir);
    QStringList install{QStringLiteral("--install"), build};
    if (!staged)
        install << QStringLiteral("--prefix") << prefix;
    const Run installed = run(QStringLiteral(ORVEX_CMAKE_COMMAND), install, environment);
    QVERIFY2(installed.status == 0, installed.output.constData());

    // Where the program is once the tree is in place, and where it looks from there.
    const QString programDir = QDir(prefix).filePath(bindir);
    QVERIFY(QFileInfo(destdir + programDir + QStringLiteral("/orvex")).isExecutable());
    QStringList paths = http::modulePaths(programDir, moduleDir);
    for (QString& path : paths) {
        QVERIFY2(!path.startsWith(build) && !path.startsWith(made.canonicalPath()),
                 qPrintable(path));
        path.prepend(destdir);
    }
    const http::LoadedModule module = http::loadModule(paths);
    QVERIFY2(module.functions, qPrintable(module.error));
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
