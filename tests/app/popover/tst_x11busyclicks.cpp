// Clicks told late: the program, or the tray, busy while the user clicks. What the popover does
// follows what the X server said of each press (where, when) and the order in which the tray
// reports its clicks, not the moment the program reads them: a click on the desktop and then on
// the icon opens the popover however late both are read, and a busy tray's late reports of the
// click that closed it and of the next one leave it open.

#include "app/AppDelegate.h"
#include "app/X11.h"
#include "app/popover/OutsideClicks.h"
#include "app/popover/Popover.h"
#include "app/tray/XEmbedIcon.h"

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

// Where the pointer is.
QPoint pointerNow() {
    xcb_connection_t* c = X11::display()->connection;
    xcb_query_pointer_reply_t* now =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, X11::display()->root), nullptr);
    const QPoint at = now ? QPoint(now->root_x, now->root_y) : QPoint();
    std::free(now);
    return at;
}

// Moves the pointer from one point to another in that many small moves, as a hand does with a
// fast mouse: most of the way in a few, then the rest as it comes to rest on the point; with none
// it stays.
void glide(QPoint from, QPoint to, int moves) {
    if (moves <= 0)
        return;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const int quick = std::min(moves, 20);
    for (int i = 1; i <= moves; ++i) {
        const QPoint at = i < quick    ? from + (to - from) * i / quick
                          : i == moves ? to
                                       : to + QPoint(i % 5 - 2, i % 3 - 1);
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(at.x()),
                            int16_t(at.y()), 0);
    }
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // all sent
    xcb_disconnect(c);
}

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
    void aPressTheRecordNoLongerReachesHasNoPlace_data();
    void aPressTheRecordNoLongerReachesHasNoPlace();
    void aBusyTraysReportsPairInOrder_data();
    void aBusyTraysReportsPairInOrder();
};

void TestX11BusyClicks::initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(X11::display());
}

void TestX11BusyClicks::aBusyProgramKeepsTheOrderOfClicks_data() {
    QTest::addColumn<bool>("xTray"); // the icon in an X tray, else a D-Bus item
    // Where the user clicks, in turn: "desktop", "window" (another program's) or "icon".
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("betweenMs"); // from one click to the next
    // How many small moves take the pointer to each click; none: it jumps there.
    QTest::addColumn<int>("motions");
    const QStringList desktopThenIcon{QStringLiteral("desktop"), QStringLiteral("icon")};
    const QStringList twice = desktopThenIcon + desktopThenIcon;
    QTest::newRow("the desktop, then the X tray's icon 0.6 s later")
        << true << desktopThenIcon << 600 << 0;
    QTest::newRow("the desktop, then the item 0.6 s later") << false << desktopThenIcon << 600 << 0;
    QTest::newRow("another window, then the item 0.2 s later")
        << false << QStringList{QStringLiteral("window"), QStringLiteral("icon")} << 200 << 0;
    QTest::newRow("desktop, X tray's icon, desktop, icon 0.7 s apart") << true << twice << 700 << 0;
    QTest::newRow("desktop, item, desktop, item 0.7 s apart") << false << twice << 700 << 0;
    // More moves than the X server's record of the pointer holds: where the desktop's press was
    // is no longer known.
    QTest::newRow("the desktop, then the X tray's icon after 300 moves")
        << true << desktopThenIcon << 300 << 300;
    QTest::newRow("the desktop, then the item after 300 moves")
        << false << desktopThenIcon << 300 << 300;
}

void TestX11BusyClicks::aBusyProgramKeepsTheOrderOfClicks() {
    QFETCH(bool, xTray);
    QFETCH(QStringList, clicks);
    QFETCH(int, betweenMs);
    QFETCH(int, motions);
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
    QSignalSpy shown(popover, &Popover::shown);
    const QPoint window(450, 650);
    std::optional<OtherWindow> other;
    if (clicks.contains(QStringLiteral("window")))
        other.emplace(QRect(window - QPoint(50, 50), QSize(100, 100)));

    // The user clicks away from the popover to close it and on the icon to open it again, while
    // the program is busy.
    QPoint pointer = pointerNow();
    for (qsizetype i = 0; i < clicks.size(); ++i) {
        if (i > 0)
            busyFor(std::chrono::milliseconds(betweenMs));
        const QPoint at = clicks[i] == QStringLiteral("icon")     ? icon
                          : clicks[i] == QStringLiteral("window") ? window
                                                                  : desktop;
        glide(pointer, at, motions);
        click(at);
        pointer = at;
    }
    busyFor(std::chrono::milliseconds(100));
    // The X tray's reports are the presses on the icon's own window, read in turn; a D-Bus tray's
    // come another way and may well be read before the presses.
    if (!xTray)
        for (const QString& where : clicks)
            if (where == QStringLiteral("icon"))
                shell.delegate->trayActivated(QSystemTrayIcon::Trigger, Qt::NoModifier, anchor);
    QTest::qWait(300);
    QVERIFY2(popover->isVisible(), "the last click on the icon did not open the popover again");
    QCOMPARE(shown.size(), 1); // shown once, at the end: not opened and closed meanwhile
}

void TestX11BusyClicks::aPressTheRecordNoLongerReachesHasNoPlace_data() {
    QTest::addColumn<int>("motions"); // moves of the pointer after the press, before it is read
    QTest::addColumn<bool>("known");
    QTest::newRow("100 moves") << 100 << true;
    QTest::newRow("300 moves") << 300 << false;
}

void TestX11BusyClicks::aPressTheRecordNoLongerReachesHasNoPlace() {
    // Read late, a press's place comes from the X server's record of the pointer's moves, which
    // keeps the latest few hundred: beyond them it is unknown, not where the pointer went later.
    QFETCH(int, motions);
    QFETCH(bool, known);
    OutsideClicks listener;
    listener.setActive(true);
    QList<PointerPress> heard;
    connect(&listener, &OutsideClicks::pressed, this,
            [&heard](const PointerPress& press) { heard << press; });
    const QPoint at(300, 400);
    click(at);
    glide(at, QPoint(900, 12), motions);
    listener.catchUp();
    QCOMPARE(heard.size(), 1);
    QCOMPARE(heard.first().at.has_value(), known);
    if (known)
        QCOMPARE(*heard.first().at, at);
}

void TestX11BusyClicks::aBusyTraysReportsPairInOrder_data() {
    // Each list is a click on the icon: how many presses it has (two: a double click).
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<int>("betweenMs"); // between the clicks
    // What the tray does once it goes on: reports a click ("Activate"), or answers one of its
    // presses with its own menu ("menu").
    QTest::addColumn<QStringList>("calls");
    const QString activate = QStringLiteral("Activate");
    const QString menu = QStringLiteral("menu");
    QTest::newRow("two clicks 0.6 s apart")
        << QList<int>{1, 1} << 600 << QStringList{activate, activate};
    QTest::newRow("two clicks 1 s apart")
        << QList<int>{1, 1} << 1000 << QStringList{activate, activate};
    // As GNOME's tray does: its menu for a single click, and for a double click's first half.
    QTest::newRow("a click, then a double click that the tray reports alone")
        << QList<int>{1, 2} << 800 << QStringList{menu, menu, activate};
}

void TestX11BusyClicks::aBusyTraysReportsPairInOrder() {
    QFETCH(QList<int>, clicks);
    QFETCH(int, betweenMs);
    QFETCH(QStringList, calls);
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
    for (const QString& call : calls) {
        const QDBusMessage answer =
            call == QStringLiteral("menu")
                ? watcher.call(
                      QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                      QStringLiteral("Event"),
                      {0, QStringLiteral("opened"), QVariant::fromValue(QDBusVariant(0)), 0u})
                : watcher.callItem(call, {itemIcon.x(), itemIcon.y()});
        QVERIFY(answer.type() == QDBusMessage::ReplyMessage);
    }
    QTest::qWait(100);
    QVERIFY2(popover->isVisible(), "the click after the one that closed it did not open it");
    QCOMPARE(shown.size(), 1); // opened once, not opened, closed and opened
}

QTEST_MAIN(TestX11BusyClicks)
#include "tst_x11busyclicks.moc"
