// The program's export sink: where the chosen file is written, a cancelled panel, a file that is
// replaced whole, and a failure shown with its description.

#include "app/FileExportSink.h"

#include "support/Await.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestExportSink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void save_data();
    void save();
    void failureIsShownWithItsDescription();
};

void TestExportSink::save_data() {
    QTest::addColumn<QString>("chosen"); // relative to a temporary folder; "" = cancelled
    QTest::addColumn<bool>("existing");  // a file is already there
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QByteArray>("expected"); // the file's bytes afterwards; empty = no file
    const QByteArray zoneFile = "example.com.\t3600\tIN\tSOA\tns.é.\n";
    QTest::newRow("new file") << "zone.txt" << false << false << zoneFile;
    QTest::newRow("replaces an existing file") << "zone.txt" << true << false << zoneFile;
    QTest::newRow("cancelled") << "" << false << false << QByteArray();
    QTest::newRow("cancelled, existing file untouched") << "" << true << false << QByteArray("old");
    QTest::newRow("folder missing") << "missing/zone.txt" << false << true << QByteArray();
}

void TestExportSink::save() {
    QFETCH(QString, chosen);
    QFETCH(bool, existing);
    QFETCH(bool, fails);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString target = dir.filePath(chosen.isEmpty() ? QStringLiteral("zone.txt") : chosen);
    if (existing) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    QString suggested;
    FileExportSink sink(
        [&](const QString& name) {
            suggested = name;
            return chosen.isEmpty() ? QString() : target;
        },
        [](const QString&, const QString&) { QFAIL("no alert while saving"); });

    const std::optional<QString> failure =
        await(sink.save(QStringLiteral("example.com.txt"),
                        QString::fromUtf8("example.com.\t3600\tIN\tSOA\tns.é.\n")));
    QCOMPARE(suggested, QStringLiteral("example.com.txt"));
    QCOMPARE(failure.has_value(), fails);
    if (fails)
        QVERIFY(!failure->trimmed().isEmpty());
    QFile file(target);
    if (expected.isEmpty()) {
        QVERIFY(!file.exists());
        return;
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);
    // Nothing but the file itself is left in the folder (no temporary copy).
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestExportSink::failureIsShownWithItsDescription() {
    QString message, description;
    FileExportSink sink([](const QString&) { return QString(); },
                        [&](const QString& m, const QString& d) {
                            message = m;
                            description = d;
                        });
    sink.failed(QStringLiteral("HTTP 500"));
    QCOMPARE(message, QStringLiteral("Couldn't export zone file"));
    QCOMPARE(description, QStringLiteral("HTTP 500"));
}

QTEST_MAIN(TestExportSink)
#include "tst_exportsink.moc"
