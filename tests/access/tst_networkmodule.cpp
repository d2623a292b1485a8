// The network module is found beside the program, in the folder the build installs it in
// (relative to the program's folder, or absolute), or (for a program inside the build tree) at
// the top of that tree; a module that is missing, is no
// module, or is not this version's is refused with a message that says what to do.

#include "access/NetworkModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

namespace {

QString thisProgramsDir() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

// A shared object that is loaded already and is not the module: Qt's core library.
QString otherLibrary() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&qVersion), &info) || !info.dli_fname)
        return {};
    return QString::fromLocal8Bit(info.dli_fname);
}

} // namespace

class TestNetworkModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsFromTheBuildTree();
    void paths_data();
    void paths();
    void refused_data();
    void refused();
};

void TestNetworkModule::loadsFromTheBuildTree() {
    const QStringList paths = http::modulePaths(thisProgramsDir());
    const http::LoadedModule module = http::loadModule(paths);
    QVERIFY2(module.functions, qPrintable(module.error));
    QCOMPARE(module.functions->version, http::kModuleVersion);
    QVERIFY(module.error.isEmpty());
    // The test programs sit in folders of their own, so the tree's top is the one that served.
    QVERIFY(!QFileInfo::exists(paths.front()));
    QVERIFY(QFileInfo::exists(paths.back()));
}

void TestNetworkModule::paths_data() {
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<QString>("moduleDir"); // as the build installs it
    QTest::addColumn<QStringList>("expected");
    const QString file = QLatin1String(http::kModuleFile);
    QTest::newRow("installed") << "/opt/orvex/bin"
                               << "../lib/orvex"
                               << QStringList{QStringLiteral("/opt/orvex/bin/") + file,
                                              QStringLiteral("/opt/orvex/lib/orvex/") + file};
    QTest::newRow("multiarch library folder")
        << "/usr/bin"
        << "../lib/x86_64-linux-gnu/orvex"
        << QStringList{QStringLiteral("/usr/bin/") + file,
                       QStringLiteral("/usr/lib/x86_64-linux-gnu/orvex/") + file};
    QTest::newRow("program folder three deep")
        << "/usr/libexec/orvex/bin"
        << "../../../lib/orvex"
        << QStringList{QStringLiteral("/usr/libexec/orvex/bin/") + file,
                       QStringLiteral("/usr/lib/orvex/") + file};
    QTest::newRow("absolute module folder")
        << "/opt/orvex/bin"
        << "/usr/lib64/orvex"
        << QStringList{QStringLiteral("/opt/orvex/bin/") + file,
                       QStringLiteral("/usr/lib64/orvex/") + file};
    const QString tree = QFileInfo(QStringLiteral(ORVEX_BUILD_TREE)).canonicalFilePath();
    QTest::newRow("inside the build tree")
        << tree + QStringLiteral("/tests") << "../lib/orvex"
        << QStringList{tree + QStringLiteral("/tests/") + file,
                       tree + QStringLiteral("/lib/orvex/") + file, tree + u'/' + file};
    QTest::newRow("unknown") << QString() << "../lib/orvex" << QStringList{};
}

void TestNetworkModule::paths() {
    QFETCH(QString, programDir);
    QFETCH(QString, moduleDir);
    QFETCH(QStringList, expected);
    QCOMPARE(http::modulePaths(programDir, moduleDir), expected);
}

void TestNetworkModule::refused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("missing") << "missing"
                             << "is missing: it was looked for at ";
    QTest::newRow("not a shared object") << "text"
                                         << "invalid ELF header";
    QTest::newRow("another library") << "other"
                                     << "is not the module of this version.";
}

void TestNetworkModule::refused() {
    QFETCH(QString, kind);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = QLatin1String(http::kModuleFile);
    QStringList paths{dir.filePath(file)};
    if (kind == QLatin1String("missing")) {
        // Every place it was looked for is named, the last one too.
        paths << dir.filePath(QStringLiteral("lib/orvex/") + file)
              << dir.filePath(QStringLiteral("build/") + file);
    } else if (kind == QLatin1String("text")) {
        QFile module(paths.front());
        QVERIFY(module.open(QIODevice::WriteOnly));
        module.write(QByteArray("not a module\n").repeated(400)); // longer than an ELF header
    } else if (kind == QLatin1String("other")) {
        paths = QStringList{otherLibrary()};
        QVERIFY(!paths.front().isEmpty());
    }
    const http::LoadedModule module = http::loadModule(paths);
    QVERIFY(!module.functions);
    for (const QString& path : paths)
        QVERIFY2(module.error.contains(path), qPrintable(module.error));
    QVERIFY2(module.error.contains(said), qPrintable(module.error));
    QVERIFY2(module.error.endsWith(QLatin1String("Reinstalling Orvex puts it back in place.")),
             qPrintable(module.error));
}

QTEST_GUILESS_MAIN(TestNetworkModule)
#include "tst_networkmodule.moc"
