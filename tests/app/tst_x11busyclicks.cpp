// Clicks told late: the program, or the tray, busy while the user clicks. What the popover does
// follows what the X server said of each press (where, when) and the order in which the tray
// reports its clicks, not the moment the program reads them: a click on the desktop and then on
// the icon opens the popover however late both are read, and a busy tray's late reports of the
// click that closed it and of the next one leave it open.

#include "app/AppDelegate.h"
#include "app/Popover.h"
#include "app/X11.h"
#include "app/XEmbedIcon.h"

#include "support/FakeWatcher.h"

#include "FakeXTray.h"
#include "MenuShell.h"
#include "TrayLaunch.h"
#include "X11Probe.h"

#include <QSignalSpy>
#include <QtTest>

#include <chrono>
#include <optional>
#include <thread>

namespace {

using namespace X11Probe;

// Where a D-Bus tray's icon sits, and the point its reports give.
const QPoint itemIcon(900, 10);
const QRect itemAnchor(itemIcon, QSize(1, 1));
// A point of the bare desktop, away from the popover under either icon.
const QPoint desktop(200, 500);

// A window of another program, where a click lands.
class OtherWindow {
public:
    explicit OtherWindow(const QRect& at) {
        m_c = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        const uint32_t values[] = {screen->white_pixel, 1, XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, int16_t(at.x()),
                          int16_t(at.y()), uint16_t(at.width()), uint16_t(at.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(m_c, m_window);
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }
    ~OtherWindow() { xcb_disconnect(m_c); }
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;

private:
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_window = 0;
};

// Blocks the program's thread, as a busy program does: nothing it hears is read meanwhile.
void busyFor(std::chrono::milliseconds time) {
    std::this_thread::sleep_for(time);
}

} // namespace

class TestX11BusyClicks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void aBusyProgramKeepsTheOrderOfClicks_data();
    void aBusyProgramKeepsTheOrderOfClicks();
    void aBusyTraysReportsPairInOrder_data();
    void aBusyTraysReportsPairInOrder();
};

void TestX11BusyClicks::initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(X11::display());
}

void TestX11BusyClicks::aBusyProgramKeepsTheOrderOfClicks_data() {
    QTest::addColumn<bool>("xTray");    // the icon in an X tray, else a D-Bus item
    QTest::addColumn<bool>("window");   // the first click on another program's window
    QTest::addColumn<int>("betweenMs"); // from the first click to the click on the icon
    QTest::newRow("the desktop, then the X tray's icon 0.6 s later") << true << false << 600;
    QTest::newRow("the desktop, then the item 0.6 s later") << false << false << 600;
    QTest::newRow("another window, then the item 0.2 s later") << false << true << 200;
}

void TestX11BusyClicks::aBusyProgramKeepsTheOrderOfClicks() {
    QFETCH(bool, xTray);
    QFETCH(bool, window);
    QFETCH(int, betweenMs);
    std::optional<FakeXTray> tray;
    std::optional<FakeWatcher> watcher;
    if (xTray)
        tray.emplace();
    else
        watcher.emplace();
    MenuShell shell;
    QVERIFY(TrayLaunch::launchIntoTray(*shell.delegate, [&] {
        if (tray)
            tray->pump();
    }));
    const QRect anchor = xTray ? shell.delegate->trayIcon()->geometry() : itemAnchor;
    const QPoint icon = anchor.center();
    Popover* popover = shell.delegate->popover();
    shell.delegate->togglePopover(anchor);
    QVERIFY(QTest::qWaitForWindowExposed(popover));
    std::optional<OtherWindow> other;
    const QPoint first = window ? QPoint(450, 650) : desktop;
    if (window)
        other.emplace(QRect(first - QPoint(50, 50), QSize(100, 100)));

    // The user closes it with a click away from it and opens it again with a click on the icon,
    // while the program is busy.
    click(first);
    busyFor(std::chrono::milliseconds(betweenMs));
    click(icon);
    busyFor(std::chrono::milliseconds(100));
    // The X tray's report is the press on the icon's own window, read in turn; a D-Bus tray's
    // comes another way and may well be read before the presses.
    if (!xTray)
        shell.delegate->trayActivated(QSystemTrayIcon::Trigger, Qt::NoModifier, anchor);
    QTest::qWait(300);
    QVERIFY2(popover->isVisible(), "the click on the icon did not open the popover again");
}

void TestX11BusyClicks::aBusyTraysReportsPairInOrder_data() {
    // Each list is a click on the icon: how many presses it has (two: a double click).
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<int>("betweenMs"); // between the clicks
    QTest::addColumn<int>("reports");   // how many the tray makes, once it goes on
    QTest::newRow("two clicks 0.6 s apart") << QList<int>{1, 1} << 600 << 2;
    QTest::newRow("two clicks 1 s apart") << QList<int>{1, 1} << 1000 << 2;
    QTest::newRow("a click, then a double click that the tray reports alone")
        << QList<int>{1, 2} << 800 << 1;
}

void TestX11BusyClicks::aBusyTraysReportsPairInOrder() {
    QFETCH(QList<int>, clicks);
    QFETCH(int, betweenMs);
    QFETCH(int, reports);
    FakeWatcher watcher;
    MenuShell shell;
    QVERIFY(TrayLaunch::launchIntoTray(*shell.delegate));
    Popover* popover = shell.delegate->popover();
    QVERIFY(watcher.callItem(QStringLiteral("Activate"), {itemIcon.x(), itemIcon.y()}).type() ==
            QDBusMessage::ReplyMessage);
    QVERIFY(QTest::qWaitForWindowExposed(popover));
    QSignalSpy shown(popover, &Popover::shown);

    // The program reads every press as it comes; the tray reports none until it goes on.
    for (qsizetype i = 0; i < clicks.size(); ++i) {
        if (i > 0)
            QTest::qWait(betweenMs);
        for (int press = 0; press < clicks[i]; ++press) {
            if (press > 0)
                QTest::qWait(100);
            click(itemIcon);
        }
    }
    QTest::qWait(100);
    QVERIFY(!popover->isVisible());
    for (int report = 0; report < reports; ++report)
        QVERIFY(watcher.callItem(QStringLiteral("Activate"), {itemIcon.x(), itemIcon.y()}).type() ==
                QDBusMessage::ReplyMessage);
    QTest::qWait(100);
    QVERIFY2(popover->isVisible(), "the click after the one that closed it did not open it");
    QCOMPARE(shown.size(), 1); // opened once, not opened, closed and opened
}

QTEST_MAIN(TestX11BusyClicks)
#include "tst_x11busyclicks.moc"
