// What the popover hears of GNOME Shell in a Wayland session (run on a virtual display of its own,
// with a private session bus): the window under all others that takes the presses on the bare
// desktop, made only where the window manager is GNOME Shell and the session Wayland; the presses
// it hears; the overview opening, as the shell says on the bus; and the popover closing on either,
// unless a dialog of its own is open.

#include "app/X11.h"
#include "app/popover/DesktopClicks.h"
#include "app/popover/Popover.h"

#include "support/FakeWatcher.h"

#include "MenuShell.h"
#include "TrayLaunch.h"
#include "X11Probe.h"

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDialog>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

using namespace X11Probe;

xcb_connection_t* qtConnection() {
    return X11::display()->connection;
}

// Another client that says which window manager runs, as a window manager does: a window of its
// own named on the root as _NET_SUPPORTING_WM_CHECK, with the manager's _NET_WM_NAME.
class FakeWindowManager {
public:
    explicit FakeWindowManager(const QByteArray& name) {
        m_c = xcb_connect(nullptr, nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const xcb_window_t check = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, check, m_root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, check, X11::atom(m_c, "_NET_WM_NAME"),
                            X11::atom(m_c, "UTF8_STRING"), 8, uint32_t(name.size()),
                            name.constData());
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_root,
                            X11::atom(m_c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 32, 1,
                            &check);
        sync();
    }
    ~FakeWindowManager() {
        xcb_delete_property(m_c, m_root, X11::atom(m_c, "_NET_SUPPORTING_WM_CHECK"));
        sync();
        xcb_disconnect(m_c);
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    xcb_connection_t* m_c;
    xcb_window_t m_root;
};

// A Wayland session (for the program's checks) while it lives.
struct WaylandSession {
    explicit WaylandSession(bool on) {
        if (on)
            qputenv("WAYLAND_DISPLAY", "wayland-0");
        else
            qunsetenv("WAYLAND_DISPLAY");
    }
    ~WaylandSession() { qunsetenv("WAYLAND_DISPLAY"); }
};

// The shell's object as far as the overview goes: whether it is shown (as a session starts), and
// how often a caller set that.
class Overview : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Shell")
    Q_PROPERTY(bool OverviewActive READ isShown WRITE setShown)
public:
    bool isShown() const { return shown; }
    void setShown(bool value) {
        shown = value;
        ++sets;
    }
    bool shown = true;
    int sets = 0;
};

// GNOME Shell on the test's bus, as far as the overview goes: it owns org.gnome.Shell on a
// connection of its own, holds OverviewActive and says when it changes.
class FakeShell {
public:
    FakeShell()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                              QStringLiteral("fake-shell"))) {
        m_bus.registerObject(QStringLiteral("/org/gnome/Shell"), &overview,
                             QDBusConnection::ExportAllProperties);
        m_bus.registerService(QStringLiteral("org.gnome.Shell"));
    }
    ~FakeShell() {
        m_bus.unregisterService(QStringLiteral("org.gnome.Shell"));
        m_bus.unregisterObject(QStringLiteral("/org/gnome/Shell"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-shell"));
    }
    // Returns once the shell has handled what the program sent it so far: the bus keeps the
    // order of one connection's messages, so the answer to a later call comes after them.
    bool heardTheProgram() {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.gnome.Shell") << QStringLiteral("OverviewActive");
        // Asynchronously: the shell answers on this thread.
        const QDBusPendingCall answer = QDBusConnection::sessionBus().asyncCall(get);
        return QTest::qWaitFor([&] { return answer.isFinished(); }) && !answer.isError();
    }
    Overview overview;
    void changed(const QString& interface, const QString& name, bool value) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/gnome/Shell"), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        signal << interface << QVariantMap{{name, value}} << QStringList();
        m_bus.send(signal);
    }

private:
    QDBusConnection m_bus;
};

// Tells when a press on a window has reached the program: the filters that come after it have
// handled it once the event loop has turned.
class PressSeen : public QAbstractNativeEventFilter {
public:
    explicit PressSeen(xcb_window_t window)
        : m_window(window) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~PressSeen() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
        const auto* event = static_cast<const xcb_button_press_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS && event->event == m_window)
            seen = true;
        return false;
    }
    bool seen = false;

private:
    xcb_window_t m_window;
};

// Counts the shell's PropertiesChanged signals as they reach the program's bus connection.
class Arrivals : public QObject {
    Q_OBJECT
public:
    Arrivals() {
        QDBusConnection::sessionBus().connect(
            QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
            this, SLOT(arrived()));
    }
    int count = 0;
public Q_SLOTS:
    void arrived() { ++count; }
};

bool isViewable(xcb_window_t window) {
    xcb_connection_t* c = qtConnection();
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

// The viewable windows of the desktop type right under the root.
QList<xcb_window_t> desktopWindows() {
    xcb_connection_t* c = qtConnection();
    const xcb_window_t root = X11::display()->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    QList<xcb_window_t> found;
    if (!tree)
        return found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
        if (isViewable(children[i]) &&
            atomNames(children[i], "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_DESKTOP"))
            found.append(children[i]);
    std::free(tree);
    return found;
}

// The pointer moves to a point of the bare desktop, and the left button goes down there as the
// server would report it to the window under it: heard by that window alone, not by the input
// extension's listeners, as on a Wayland compositor's desktop.
void pressOn(xcb_window_t window, QPoint at) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, X11::display()->root,
                        int16_t(at.x()), int16_t(at.y()), 0);
    char buffer[32] = {};
    auto* press = reinterpret_cast<xcb_button_press_event_t*>(buffer);
    press->response_type = XCB_BUTTON_PRESS;
    press->detail = 1;
    press->event = window;
    press->root = X11::display()->root;
    press->same_screen = 1;
    press->event_x = press->root_x = int16_t(at.x());
    press->event_y = press->root_y = int16_t(at.y());
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_BUTTON_PRESS, buffer);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

} // namespace

class TestX11DesktopClicks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void desktopWindowWhereTheShellRunsOverWayland_data();
    void desktopWindowWhereTheShellRunsOverWayland();
    void hearsPressesOnTheDesktop_data();
    void hearsPressesOnTheDesktop();
    void hearsTheOverviewOpen_data();
    void hearsTheOverviewOpen();
    void leavesTheOverview_data();
    void leavesTheOverview();
    void popoverCloses_data();
    void popoverCloses();
};

void TestX11DesktopClicks::initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(X11::display());
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TestX11DesktopClicks::desktopWindowWhereTheShellRunsOverWayland_data() {
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<QByteArray>("manager"); // empty: no window manager says its name
    QTest::addColumn<bool>("window");
    QTest::newRow("GNOME Shell, Wayland") << true << QByteArray("GNOME Shell") << true;
    QTest::newRow("GNOME Shell, X11") << false << QByteArray("GNOME Shell") << false;
    QTest::newRow("another window manager, Wayland") << true << QByteArray("KWin") << false;
    QTest::newRow("no window manager, Wayland") << true << QByteArray() << false;
}

void TestX11DesktopClicks::desktopWindowWhereTheShellRunsOverWayland() {
    QFETCH(bool, wayland);
    QFETCH(QByteArray, manager);
    QFETCH(bool, window);
    WaylandSession session(wayland);
    std::optional<FakeWindowManager> wm;
    if (!manager.isEmpty())
        wm.emplace(manager);
    DesktopClicks clicks;
    QCOMPARE(clicks.window(), xcb_window_t(0));
    for (int round = 0; round < 2; ++round) { // and again after it was off
        clicks.setActive(true);
        QCOMPARE(clicks.window() != 0, window);
        QCOMPARE(desktopWindows().size(), window ? 1 : 0);
        if (window) {
            const xcb_window_t shown = clicks.window();
            QCOMPARE(desktopWindows().first(), shown);
            xcb_connection_t* c = qtConnection();
            // The whole screen, and nothing of it drawn: every pixel fully transparent.
            xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(c, xcb_get_geometry(c, shown), nullptr);
            QVERIFY(geometry);
            const QRect area(geometry->x, geometry->y, geometry->width, geometry->height);
            const int depth = geometry->depth;
            std::free(geometry);
            QCOMPARE(area, QGuiApplication::primaryScreen()->geometry());
            QCOMPARE(depth, 32);
            xcb_get_image_reply_t* image = xcb_get_image_reply(
                c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, shown, 600, 300, 8, 8, ~0u),
                nullptr);
            QVERIFY(image);
            const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
            const int count = xcb_get_image_data_length(image) / 4;
            const bool clear = count == 64 && std::all_of(pixels, pixels + count,
                                                          [](uint32_t p) { return p == 0; });
            std::free(image);
            QVERIFY(clear);
            // Out of task bars and pagers; the focus stays where it is when it is clicked.
            const QList<QByteArray> states = atomNames(shown, "_NET_WM_STATE");
            QVERIFY(states.contains("_NET_WM_STATE_SKIP_TASKBAR"));
            QVERIFY(states.contains("_NET_WM_STATE_SKIP_PAGER"));
            xcb_get_property_reply_t* hints = xcb_get_property_reply(
                c, xcb_get_property(c, 0, shown, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9),
                nullptr);
            QVERIFY(hints && xcb_get_property_value_length(hints) >= 8);
            const uint32_t input = static_cast<const uint32_t*>(xcb_get_property_value(hints))[1];
            std::free(hints);
            QCOMPARE(input, 0u);
        }
        clicks.setActive(false);
        QCOMPARE(clicks.window(), xcb_window_t(0));
        QVERIFY(desktopWindows().isEmpty());
    }
}

void TestX11DesktopClicks::hearsPressesOnTheDesktop_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("heard");
    QTest::newRow("left") << 1 << true;
    QTest::newRow("middle") << 2 << true;
    QTest::newRow("right") << 3 << true;
    QTest::newRow("the wheel") << 4 << false;
}

void TestX11DesktopClicks::hearsPressesOnTheDesktop() {
    QFETCH(int, button);
    QFETCH(bool, heard);
    WaylandSession session(true);
    FakeWindowManager wm("GNOME Shell");
    DesktopClicks clicks;
    QSignalSpy pressed(&clicks, &DesktopClicks::pressed);
    clicks.setActive(true);
    QVERIFY(clicks.window());
    click(QPoint(300, 400), uint8_t(button));
    // A left click after it tells when the first has been handled.
    click(QPoint(310, 400));
    QTRY_COMPARE(pressed.size(), heard ? 2 : 1);
}

void TestX11DesktopClicks::hearsTheOverviewOpen_data() {
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<bool>("value"); // OverviewActive
    QTest::addColumn<bool>("heard");
    const QString shell = QStringLiteral("org.gnome.Shell");
    QTest::newRow("opened") << true << shell << true << true;
    QTest::newRow("closed") << true << shell << false << false;
    QTest::newRow("opened while off") << false << shell << true << false;
    QTest::newRow("another interface's property")
        << true << QStringLiteral("org.gnome.Shell.Extensions") << true << false;
}

void TestX11DesktopClicks::hearsTheOverviewOpen() {
    QFETCH(bool, active);
    QFETCH(QString, interface);
    QFETCH(bool, value);
    QFETCH(bool, heard);
    FakeShell shell;
    DesktopClicks clicks;
    QSignalSpy shown(&clicks, &DesktopClicks::overviewShown);
    clicks.setActive(true); // it listens from its first use on
    clicks.setActive(active);
    Arrivals arrivals; // told after it
    shell.changed(interface, QStringLiteral("OverviewActive"), value);
    QTRY_COMPARE(arrivals.count, 1);
    QCOMPARE(shown.size(), heard ? 1 : 0);
}

void TestX11DesktopClicks::leavesTheOverview_data() {
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<QByteArray>("manager");
    QTest::addColumn<bool>("left");
    QTest::newRow("GNOME Shell, Wayland") << true << QByteArray("GNOME Shell") << true;
    QTest::newRow("GNOME Shell, X11") << false << QByteArray("GNOME Shell") << false;
    QTest::newRow("another window manager, Wayland") << true << QByteArray("KWin") << false;
}

void TestX11DesktopClicks::leavesTheOverview() {
    QFETCH(bool, wayland);
    QFETCH(QByteArray, manager);
    QFETCH(bool, left);
    WaylandSession session(wayland);
    FakeWindowManager wm(manager);
    FakeShell shell; // in the overview, as a session starts
    DesktopClicks clicks;
    for (int round = 1; round <= 2; ++round) { // and again once the overview came back
        clicks.setActive(true);
        QVERIFY(shell.heardTheProgram());
        QCOMPARE(shell.overview.shown, !left);
        QCOMPARE(shell.overview.sets, left ? round : 0);
        clicks.setActive(false);
        shell.overview.shown = true;
    }
    // Off, it leaves the overview alone.
    QVERIFY(shell.heardTheProgram());
    QVERIFY(shell.overview.shown);
    QCOMPARE(shell.overview.sets, left ? 2 : 0);
}

void TestX11DesktopClicks::popoverCloses_data() {
    QTest::addColumn<bool>("overview"); // else a press on the desktop
    QTest::addColumn<bool>("dialog");   // a dialog of its own is open
    QTest::newRow("a press on the desktop") << false << false;
    QTest::newRow("the overview") << true << false;
    QTest::newRow("a press on the desktop, with its own dialog open") << false << true;
    QTest::newRow("the overview, with its own dialog open") << true << true;
}

void TestX11DesktopClicks::popoverCloses() {
    QFETCH(bool, overview);
    QFETCH(bool, dialog);
    WaylandSession session(true);
    FakeWindowManager wm("GNOME Shell");
    FakeShell shell;
    FakeWatcher watcher; // the shell's extension hosts the item
    MenuShell tray;
    QVERIFY(TrayLaunch::launchIntoTray(*tray.delegate));
    Popover* popover = tray.delegate->popover();
    tray.delegate->togglePopover(QRect(900, 0, 24, 24));
    QVERIFY(QTest::qWaitForWindowExposed(popover));
    QCOMPARE(desktopWindows().size(), 1);
    Arrivals arrivals; // told after the popover
    std::optional<QDialog> own;
    if (dialog) {
        own.emplace(popover->content());
        own->setGeometry(popover->geometry().left() - 300, 500, 200, 100);
        own->show();
        QVERIFY(QTest::qWaitForWindowExposed(&*own));
    }

    if (overview) {
        shell.changed(QStringLiteral("org.gnome.Shell"), QStringLiteral("OverviewActive"), true);
        QTRY_COMPARE(arrivals.count, 1);
    } else {
        PressSeen seen(desktopWindows().first());
        pressOn(desktopWindows().first(), QPoint(100, 300));
        QTRY_VERIFY(seen.seen);
    }
    QCOMPARE(popover->isVisible(), dialog);
    QCOMPARE(desktopWindows().isEmpty(), !dialog); // it goes with the popover
}

QTEST_MAIN(TestX11DesktopClicks)
#include "tst_x11desktopclicks.moc"
