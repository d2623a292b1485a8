// The tray at scale 2, as a 200 % session runs Qt programs: a tray gives its points in the
// screen's pixels and the X server its presses too, while the popover is placed in pixels twice
// that size. The popover opens next to the icon, a second click on the icon closes it for good,
// and the menu opens where the tray says.

#include "app/AppDelegate.h"
#include "app/popover/Popover.h"
#include "app/tray/XEmbedIcon.h"

#include "support/FakeWatcher.h"

#include "FakeXTray.h"
#include "MenuShell.h"
#include "TrayLaunch.h"
#include "X11Probe.h"

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QtTest>

namespace {

using namespace X11Probe;

// The icon in a top panel, in the screen's pixels and in the popover's.
const QPoint iconOnScreen(1800, 20);
const QPoint icon(900, 10);

QRect placedUnder(const QRect& anchor) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return Popover::placement(Popover::panelSize, anchor, screen->geometry(),
                              screen->availableGeometry());
}

} // namespace

class TestX11Scale : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void theTraysPointMeetsThePresses_data();
    void theTraysPointMeetsThePresses();
    void theMenuOpensAtTheTraysPoint();
    void theXTrayIconIsWhereTheTrayPutIt();
};

void TestX11Scale::initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1280, 800));
}

void TestX11Scale::theTraysPointMeetsThePresses_data() {
    QTest::addColumn<QPoint>("given"); // the point the panel gives for the icon
    // Whether the first report comes as the pointer is on the icon (else it is elsewhere).
    QTest::addColumn<bool>("pointerOnIcon");
    QTest::newRow("a panel in the screen's pixels") << iconOnScreen << false;
    QTest::newRow("a panel in the screen's pixels, the pointer on the icon")
        << iconOnScreen << true;
    // A Qt panel at scale 2 gives the pointer's place in its own pixels, half the screen's.
    QTest::newRow("a panel scaled on its own") << icon << true;
}

void TestX11Scale::theTraysPointMeetsThePresses() {
    QFETCH(QPoint, given);
    QFETCH(bool, pointerOnIcon);
    FakeWatcher watcher;
    MenuShell shell;
    QVERIFY(TrayLaunch::launchIntoTray(*shell.delegate));
    Popover* popover = shell.delegate->popover();
    const auto activate = [&] {
        return watcher.callItem(QStringLiteral("Activate"), {given.x(), given.y()}).type() ==
               QDBusMessage::ReplyMessage;
    };
    if (pointerOnIcon)
        click(iconOnScreen);
    else
        click(QPoint(400, 1200));
    QVERIFY(activate());
    QVERIFY(QTest::qWaitForWindowExposed(popover));
    QCOMPARE(popover->geometry(), placedUnder(QRect(icon, QSize(1, 1))));

    // The second click on the icon closes it: its report is of that click.
    click(iconOnScreen);
    QTRY_VERIFY(!popover->isVisible());
    QVERIFY(activate());
    QTest::qWait(300);
    QVERIFY2(!popover->isVisible(), "the click that closed the popover opened it again");
    // The next click opens it.
    click(iconOnScreen);
    QVERIFY(activate());
    QTRY_VERIFY(popover->isVisible());
}

void TestX11Scale::theMenuOpensAtTheTraysPoint() {
    FakeWatcher watcher;
    MenuShell shell;
    QVERIFY(TrayLaunch::launchIntoTray(*shell.delegate));
    QVERIFY(watcher.callItem(QStringLiteral("ContextMenu"), {iconOnScreen.x(), iconOnScreen.y()})
                .type() == QDBusMessage::ReplyMessage);
    QMenu* menu = shell.delegate->menu();
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->pos(), icon);
    menu->hide();
}

void TestX11Scale::theXTrayIconIsWhereTheTrayPutIt() {
    FakeXTray tray;
    MenuShell shell;
    QVERIFY(TrayLaunch::launchIntoTray(*shell.delegate, [&] { tray.pump(); }));
    XEmbedIcon* xIcon = shell.delegate->trayIcon();
    QVERIFY(xIcon);
    // The tray's 24-pixel slot, in the popover's pixels.
    QCOMPARE(xIcon->geometry(), QRect(FakeXTray::slot / 2, QSize(12, 12)));
    Popover* popover = shell.delegate->popover();
    const QPoint onScreen = FakeXTray::slot + QPoint(12, 12);
    click(onScreen);
    QTRY_VERIFY(popover->isVisible());
    QCOMPARE(popover->geometry(), placedUnder(xIcon->geometry()));
    click(onScreen);
    QTRY_VERIFY(!popover->isVisible());
    QTest::qWait(300);
    QVERIFY2(!popover->isVisible(), "the click that closed the popover opened it again");
}

int main(int argc, char** argv) {
    // As a 200 % session scales every Qt program.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestX11Scale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11scale.moc"
