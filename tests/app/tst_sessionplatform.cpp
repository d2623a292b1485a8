// The window system chosen before the application exists: X (XWayland) in a Wayland session that
// also runs it, unless the user chose a platform; otherwise what Qt would choose.

#include "app/SessionPlatform.h"

#include <QtTest>

// Each row describes a session as plain strings. choice() turns them into an environment and a
// command line, passes both to SessionPlatform::extraArguments and compares the returned list with
// the expected one. The environment is built from the row alone, so the session in which the test
// runs cannot change a result.
class TestSessionPlatform : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choice_data();
    void choice();
};

void TestSessionPlatform::choice_data() {
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<QStringList>("arguments");   // after the program
    // True expects exactly "-platform xcb" back, false an empty list.
    QTest::addColumn<bool>("xcb");

    const QStringList none;
    const QStringList wayland{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"};
    QTest::newRow("Wayland with XWayland") << wayland << none << true;
    // WAYLAND_DISPLAY is absent here, so XDG_SESSION_TYPE alone has to reveal the Wayland session.
    QTest::newRow("Wayland told by the session type")
        << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:1"} << none << true;
    QTest::newRow("Wayland without XWayland")
        << QStringList{"WAYLAND_DISPLAY=wayland-0"} << none << false;
    QTest::newRow("empty display")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY="} << none << false;
    QTest::newRow("X11 session") << QStringList{"DISPLAY=:0", "XDG_SESSION_TYPE=x11"} << none
                                 << false;
    QTest::newRow("nothing") << none << none << false;
    QTest::newRow("platform in the environment")
        << wayland + QStringList{"QT_QPA_PLATFORM=wayland"} << none << false;
    QTest::newRow("empty platform variable: not a choice")
        << wayland + QStringList{"QT_QPA_PLATFORM="} << none << true;
    QTest::newRow("-platform given") << wayland << QStringList{"-platform", "wayland"} << false;
    QTest::newRow("--platform given") << wayland << QStringList{"--platform", "wayland"} << false;
    QTest::newRow("other arguments") << wayland << QStringList{"-style", "fusion"} << true;
}

void TestSessionPlatform::choice() {
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(bool, xcb);
    QProcessEnvironment env;
    // Only the first "=" splits an entry: "DISPLAY=" becomes DISPLAY set to an empty value, which
    // differs from DISPLAY missing and is what the two empty-value rows rely on.
    for (const QString& entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    // A program named like an option does not count.
    const QStringList line = QStringList{QStringLiteral("-platform")} + arguments;
    const QStringList expected =
        xcb ? QStringList{QStringLiteral("-platform"), QStringLiteral("xcb")} : QStringList();
    QCOMPARE(SessionPlatform::extraArguments(env, line), expected);
}

// The guiless main creates no QGuiApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestSessionPlatform)
#include "tst_sessionplatform.moc"
