// Every test program fails a test function on a Qt warning it did not announce with
// QTest::ignoreMessage. A warning nobody reads is a fault nobody fixes: this way it fails the
// test function where it starts, and the log names the warning.
//
// QTEST_MAIN ends in QTest::qExec. The test programs are linked with the linker's --wrap for that
// function (tests/CMakeLists.txt), which sends the call here: the tests run as qExec runs them,
// with a message handler put in front of the one QTest installs.

#include <QMutex>
#include <QRegularExpression>
#include <QtTest>

namespace {

QtMessageHandler testlibHandler = nullptr;
QMutex patternsLock;

// The offscreen platform's word that it lacks a window-system feature (raising a window, size
// hints, grabbing the keyboard, the tray window of Qt's own tray icon): a fact of the platform
// the tests run on, not of the program.
bool platformLimit(const QString& message) {
    return message.startsWith(QLatin1String("This plugin does not support ")) ||
           message == QLatin1String("QObject::connect: No such signal "
                                    "QPlatformNativeInterface::systemTrayWindowChanged(QScreen*)");
}

// QTest looks a message up in the announced ones first, and only then in its fail-on-warning
// patterns; so a pattern that takes exactly the message's text, added just before QTest sees
// it, fails the test on it unless it was announced. (QTest drops its patterns after each test
// row.)
void failUnannounced(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && QTest::currentTestFunction() != nullptr &&
        !platformLimit(message)) {
        const QRegularExpression exactly(
            QStringLiteral("\\A") + QRegularExpression::escape(message) + QStringLiteral("\\z"));
        const QMutexLocker lock(&patternsLock);
        QTest::failOnWarning(exactly);
    }
    testlibHandler(type, context, message);
}

int runTests(QObject* testObject, int argc, char** argv) {
    // QTest::qExec's own three steps, the handler put in place once qInit installed QTest's.
    QTest::qInit(testObject, argc, argv);
    testlibHandler = qInstallMessageHandler(failUnannounced);
    const int failures = QTest::qRun();
    qInstallMessageHandler(testlibHandler);
    QTest::qCleanup();
    return failures;
}

} // namespace

// QTest::qExec(QObject*, int, char**) as the wrapped test programs call it.
extern "C" int __wrap__ZN5QTest5qExecEP7QObjectiPPc(QObject* testObject, int argc, char** argv) {
    return runTests(testObject, argc, argv);
}
