// The autostart entry: the Exec line for awkward paths, writing and removing the entry.

#include "platform/Failure.h"
#include "platform/LoginItem.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestLoginItem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void execLine_data();
    void execLine();
    void installAndUninstall();
    void pathWithALineBreakIsRefused();
};

void TestLoginItem::execLine_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/usr/bin/orvex"
                           << R"("/usr/bin/orvex")";
    QTest::newRow("space") << "/opt/my apps/orvex"
                           << R"("/opt/my apps/orvex")";
    // Two layers of escaping add up: quoting turns `"` into `\"`, then the desktop entry's string
    // rules double that backslash, giving `\\"`.
    QTest::newRow("quote") << R"(/a"b/orvex)"
                           << R"("/a\\"b/orvex")";
    QTest::newRow("dollar and backtick") << "/a$b`c/orvex"
                                         << R"("/a\\$b\\`c/orvex")";
    // By the same two layers, one backslash becomes two, then four.
    QTest::newRow("backslash") << R"(/a\b/orvex)"
                               << R"("/a\\\\b/orvex")";
    // In an Exec line `%f` is a field code that the launcher replaces, so a literal percent sign
    // has to be written `%%`.
    QTest::newRow("percent") << "/a%fb/orvex"
                             << R"("/a%%fb/orvex")";
}

void TestLoginItem::execLine() {
    QFETCH(QString, path);
    QFETCH(QString, exec);
    QCOMPARE(LoginItem::execLine(path), exec);
}

void TestLoginItem::installAndUninstall() {
    QTemporaryDir dir;
    // Neither level exists yet, so install has to create the whole path.
    const QString folder = dir.filePath(QStringLiteral("deep/autostart"));
    LoginItem::install(folder, QStringLiteral("/usr/bin/orvex"));
    QFile file(LoginItem::entryPath(folder));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The line breaks on both sides pin the whole line, so anything added after the path fails the
    // check.
    QVERIFY(file.readAll().contains("\nExec=\"/usr/bin/orvex\"\n"));
    file.close();
    LoginItem::install(folder, QStringLiteral("/usr/local/bin/orvex")); // replaced
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("\nExec=\"/usr/local/bin/orvex\"\n"));
    file.close();
    LoginItem::uninstall(folder);
    QVERIFY(!file.exists());
    // An exception here would fail the test: removing an absent entry has to be quiet.
    LoginItem::uninstall(folder); // nothing to remove
}

void TestLoginItem::pathWithALineBreakIsRefused() {
    QTemporaryDir dir;
    // Written as is, the text after the break would become an Exec line of its own.
    QVERIFY_THROWS_EXCEPTION(Failure,
                             LoginItem::install(dir.path(), QStringLiteral("/tmp/x\nExec=evil")));
    QVERIFY(!QFile::exists(LoginItem::entryPath(dir.path())));
}

QTEST_GUILESS_MAIN(TestLoginItem)
#include "tst_loginitem.moc"
