// The popover: where it opens, what kind of window it is, hiding on focus loss except while a
// window of its own is open (a screen's alert included), Escape, a minimize, the window form
// without a tray, the wait for a tray at start and the window giving way to a tray that starts
// later, and that showing it asks the store to refresh stale data and brings the screen on
// screen.

#include "app/AppDelegate.h"
#include "app/FileExportSink.h"
#include "app/popover/Popover.h"
#include "app/updates/UpdateChecker.h"
#include "core/AppStore.h"
#include "platform/Defaults.h"
#include "platform/Keychain.h"
#include "screens/RootView.h"
#include "support/Await.h"
#include "support/FakeServer.h"
#include "support/FakeWatcher.h"

#include "RecordingPresenter.h"
#include "TrayLaunch.h"

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <optional>

namespace {

const QByteArray emptyPage =
    R"({"success":true,"errors":[],"messages":[],"result":[],)"
    R"("result_info":{"page":1,"per_page":50,"total_pages":1,"count":0,"total_count":0}})";

// The store and the shell, updates off. With `token`, a profile and its token are stored first
// (in the test keyring) so that start-up applies a token and refreshes against the fake server.
struct Shell {
    explicit Shell(bool withToken = false) {
        server.onJson("GET", "/client/v4/zones", 200, emptyPage);
        server.onJson("GET", "/client/v4/accounts", 200, emptyPage);
        StoreEnvironment env;
        env.prefsPath = dir.filePath(QStringLiteral("prefs.conf"));
        env.restBase = server.origin() + QStringLiteral("/client/v4");
        env.now = [this] { return clock; };
        if (withToken) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            Prefs prefs;
            prefs.profiles = {
                TokenProfile{id, QStringLiteral("Work"), QStringLiteral("abcd"), std::nullopt}};
            prefs.activeProfileID = id;
            Defaults file(*env.prefsPath);
            prefs.save(file);
            file.sync();
            account = QString::fromLatin1(Keychain::accountPrefix) + id;
            Keychain::save(QStringLiteral("test-token-abcd"), account);
        }
        store = std::make_unique<AppStore>(false, env);
        UpdateChecker::Environment off;
        off.presenter = std::make_shared<RecordingPresenter>();
        updates = std::make_unique<UpdateChecker>(off);
        delegate = std::make_unique<AppDelegate>(*store, *updates);
    }
    // Launches as the program does beside a tray (a watcher on the bus, made first) and waits
    // until the tray holds the icon and the popover is the tray's.
    bool launchInTray() {
        watcher.emplace();
        return TrayLaunch::launchIntoTray(*delegate);
    }
    // Launches in a tray and opens the popover with a click; it is active when this returns. A
    // launch that did not reach the tray fails the test.
    Popover* openFromTray() {
        const bool inTray = launchInTray();
        QTest::qVerify(inTray, "launchInTray()", "", __FILE__, __LINE__);
        delegate->togglePopover();
        (void)QTest::qWaitFor([this] { return delegate->popover()->isActiveWindow(); });
        return delegate->popover();
    }
    ~Shell() {
        delegate.reset();
        if (!account.isEmpty())
            Keychain::remove(account);
    }

    QTemporaryDir dir;
    FakeServer server;
    QDateTime clock = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    QString account;
    std::unique_ptr<AppStore> store;
    std::unique_ptr<UpdateChecker> updates;
    std::unique_ptr<AppDelegate> delegate;
    std::optional<FakeWatcher> watcher;
};

bool keyringAvailable() {
    try {
        const QString probe =
            QString::fromLatin1(Keychain::accountPrefix) + QStringLiteral("probe");
        Keychain::save(QStringLiteral("x"), probe);
        Keychain::remove(probe);
        return true;
    } catch (const KeychainError&) {
        return false;
    }
}

// Shows another window of the program and gives it the focus.
void focus(QWidget& window) {
    window.show();
    window.activateWindow();
    (void)QTest::qWaitFor([&window] { return window.isActiveWindow(); });
}

// Lets queued calls (the popover's look at the focus) run.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestPopover : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placement_data();
    void placement();
    void trayForm();
    void hidesWhenFocusGoesElsewhere();
    void staysWhileItsOwnDialogIsOpen();
    void staysWhileItsOwnMenuIsOpen();
    void staysWhileAScreensAlertIsOpen();
    void staysWhileTheExportPanelIsOpen();
    void escapeHides();
    void escapeFromAFieldHides();
    void showingBringsTheScreenOnScreen();
    void minimizingClosesIt_data();
    void minimizingClosesIt();
    void windowFormWithoutTray();
    void waitsForATrayAtStart_data();
    void waitsForATrayAtStart();
    void windowGivesWayToATrayThatStartsLater();
    void showingRefreshesStaleData();
};

void TestPopover::placement_data() {
    QTest::addColumn<QRect>("anchor"); // the icon, or the point a tray gave as one pixel
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    const QSize s(380, 604);
    const QRect full(0, 0, 1920, 1080);
    auto point = [](int x, int y) { return QRect(x, y, 1, 1); };

    QTest::newRow("icon in a top panel, right corner")
        << QRect(1850, 4, 24, 24) << full << QRect(0, 32, 1920, 1048) << QRect(QPoint(1540, 32), s);
    QTest::newRow("icon in a top panel, middle")
        << QRect(949, 4, 24, 24) << full << QRect(0, 32, 1920, 1048) << QRect(QPoint(770, 32), s);
    QTest::newRow("icon in a bottom panel")
        << QRect(1800, 1052, 24, 24) << full << QRect(0, 0, 1920, 1048)
        << QRect(QPoint(1540, 444), s);
    QTest::newRow("icon in a left panel: beside it")
        << QRect(0, 500, 32, 32) << full << QRect(32, 0, 1888, 1080) << QRect(QPoint(36, 213), s);
    QTest::newRow("point in a top panel")
        << point(1800, 12) << full << QRect(0, 32, 1920, 1048) << QRect(QPoint(1540, 32), s);
    QTest::newRow("point in a bottom panel")
        << point(1000, 1060) << full << QRect(0, 0, 1920, 1040) << QRect(QPoint(810, 436), s);
    QTest::newRow("point in a left panel")
        << point(20, 500) << full << QRect(48, 0, 1872, 1080) << QRect(QPoint(48, 198), s);
    QTest::newRow("point in a right panel, near the top")
        << point(1900, 300) << full << QRect(0, 0, 1872, 1080) << QRect(QPoint(1492, 0), s);
    QTest::newRow("panel that leaves the area whole: nearest edge")
        << point(960, 1070) << full << full << QRect(QPoint(770, 462), s);
    QTest::newRow("cursor in a corner: a tie goes to the top")
        << point(10, 10) << full << full << QRect(QPoint(0, 15), s);
    QTest::newRow("cursor at the bottom")
        << point(960, 1079) << full << full << QRect(QPoint(770, 471), s);
    QTest::newRow("screen left of the primary one")
        << point(-100, 500) << QRect(-1920, 0, 1920, 1080) << QRect(-1920, 0, 1920, 1080)
        << QRect(QPoint(-484, 198), s);
    QTest::newRow("screen lower than the popover: its top shows")
        << point(400, 250) << QRect(0, 0, 800, 500) << QRect(0, 0, 800, 500)
        << QRect(QPoint(210, 0), s);
}

void TestPopover::placement() {
    QFETCH(QRect, anchor);
    QFETCH(QRect, screen);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    const QRect frame = Popover::placement(Popover::panelSize, anchor, screen, available);
    QCOMPARE(frame, expected);
    if (available.height() >= frame.height()) {
        QVERIFY(available.contains(frame));
        QVERIFY(!frame.intersects(anchor));
    }
}

void TestPopover::trayForm() {
    Shell shell;
    QVERIFY(shell.launchInTray());
    Popover* popover = shell.delegate->popover();
    QCOMPARE(popover->kind(), Popover::Kind::tray);
    const Qt::WindowFlags flags = popover->windowFlags();
    // Not a tool window: on X11 that would name a window the window manager refuses as the one
    // it belongs to.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(qobject_cast<RootView*>(popover->content()));
    QCOMPARE(popover->content()->parentWidget(), popover);

    shell.delegate->togglePopover();
    QVERIFY(popover->isVisible());
    QCOMPARE(popover->size(), QSize(380, 604));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(screen.contains(popover->geometry()));
}

void TestPopover::hidesWhenFocusGoesElsewhere() {
    Shell shell;
    Popover* popover = shell.openFromTray();
    QVERIFY(popover->isActiveWindow());

    QWidget other;
    focus(other);
    QTRY_VERIFY(other.isActiveWindow());
    QTRY_VERIFY(!popover->isVisible());
    // The click on the icon that took the focus away does not reopen it at once; the next one
    // does.
    QVERIFY(popover->closedByAClick());
    shell.delegate->togglePopover();
    QVERIFY(!popover->isVisible());
    shell.delegate->togglePopover();
    QVERIFY(popover->isVisible());
}

void TestPopover::staysWhileItsOwnDialogIsOpen() {
    Shell shell;
    Popover* popover = shell.openFromTray();
    QVERIFY(popover->isActiveWindow());

    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Delete record?"),
                                QStringLiteral("Delete?"), QMessageBox::Yes | QMessageBox::No,
                                popover->content());
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QMessageBox> guard(box);
    box->open();
    box->activateWindow();
    QTRY_VERIFY(box->isActiveWindow());
    settle();
    QVERIFY(popover->isVisible());

    // Once the dialog is gone, focus elsewhere hides the popover again.
    box->done(QMessageBox::No);
    QTRY_VERIFY(!guard);
    popover->activateWindow();
    QTRY_VERIFY(popover->isActiveWindow());
    QWidget other;
    focus(other);
    QTRY_VERIFY(!popover->isVisible());
}

void TestPopover::staysWhileItsOwnMenuIsOpen() {
    Shell shell;
    Popover* popover = shell.openFromTray();
    QVERIFY(popover->isActiveWindow());

    // A window of its own that takes the focus, like a menu or a drop-down list of a screen.
    QWidget own(popover->content(), Qt::Window);
    own.show();
    own.activateWindow();
    QTRY_VERIFY(own.isActiveWindow());
    settle();
    QVERIFY(popover->isVisible());
}

void TestPopover::staysWhileAScreensAlertIsOpen() {
    Shell shell;
    Popover* popover = shell.openFromTray();
    QVERIFY(popover->isActiveWindow());

    // The alert of a screen, as the program shows it: over the popover, window-modal.
    bool visibleWhileOpen = false;
    bool windowModal = false;
    QTimer::singleShot(0, popover, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget* box = QApplication::activeModalWidget();
        windowModal = box->windowModality() == Qt::WindowModal && box->parentWidget() == popover;
        box->activateWindow();
        QTRY_VERIFY(box->isActiveWindow());
        settle();
        visibleWhileOpen = popover->isVisible();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    const Alert alert{QStringLiteral("Remove all 2 tokens?"),
                      QString(),
                      {QStringLiteral("Remove"), QStringLiteral("Cancel")},
                      1,
                      0};
    QCOMPARE(Seams::live().ask(popover->content(), alert), 1); // Escape: Cancel
    QVERIFY(windowModal);
    QVERIFY(visibleWhileOpen);
}

void TestPopover::staysWhileTheExportPanelIsOpen() {
    Shell shell;
    Popover* popover = shell.openFromTray();
    QVERIFY(popover->isActiveWindow());

    bool ownedByThePopover = false;
    bool visibleWhileOpen = false;
    QTimer::singleShot(0, popover, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        auto* panel = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(panel);
        ownedByThePopover = panel->parentWidget() == popover;
        panel->activateWindow();
        QTRY_VERIFY(panel->isActiveWindow());
        settle();
        visibleWhileOpen = popover->isVisible();
        panel->reject();
    });
    QCOMPARE(FileExportSink::savePanel(QStringLiteral("example.com.txt")), QString());
    QVERIFY(ownedByThePopover);
    QVERIFY(visibleWhileOpen);
}

void TestPopover::escapeHides() {
    Shell shell;
    QVERIFY(shell.launchInTray());
    shell.delegate->togglePopover();
    QTest::keyClick(shell.delegate->popover(), Qt::Key_Escape);
    QVERIFY(!shell.delegate->popover()->isVisible());
}

void TestPopover::escapeFromAFieldHides() {
    Shell shell;
    Popover* popover = shell.openFromTray();
    auto* field = new QLineEdit(popover->content());
    field->show();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!popover->isVisible());
}

void TestPopover::showingBringsTheScreenOnScreen() {
    Shell shell;
    QVERIFY(shell.launchInTray());
    auto* root = qobject_cast<RootView*>(shell.delegate->popover()->content());
    QVERIFY(root);
    QVERIFY(!root->screen()->onScreen()); // built while the popover was hidden
    shell.delegate->togglePopover();
    QVERIFY(root->screen()->onScreen());
    shell.delegate->togglePopover();
    QVERIFY(!root->screen()->onScreen());
}

void TestPopover::minimizingClosesIt_data() {
    QTest::addColumn<bool>("focusLossFirst"); // the focus it loses is heard before the minimize
    QTest::newRow("minimized") << false;
    QTest::newRow("its focus loss heard first") << true;
}

void TestPopover::minimizingClosesIt() {
    QFETCH(bool, focusLossFirst);
    Shell shell;
    Popover* popover = shell.openFromTray();
    QWidget other;
    if (focusLossFirst) {
        focus(other);
        QTRY_VERIFY(!popover->isVisible());
    }
    // What a window manager's minimize does; there is no task bar button to bring it back. The
    // next click on the icon opens it, however soon.
    popover->setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(!popover->isVisible());
    QVERIFY(!popover->isOpen());
    shell.delegate->togglePopover();
    QVERIFY(popover->isOpen());
    QVERIFY(!popover->isMinimized());
    shell.delegate->togglePopover();
    QVERIFY(!popover->isVisible());
}

void TestPopover::windowFormWithoutTray() {
    Shell shell;
    QSignalSpy quit(shell.delegate.get(), &AppDelegate::quitRequested);
    shell.delegate->launchWhenTrayKnown(std::chrono::milliseconds(0));
    Popover* popover = shell.delegate->popover();
    QCOMPARE(shell.delegate->trayIcon(), nullptr);
    QCOMPARE(popover->kind(), Popover::Kind::window);
    QVERIFY(popover->isVisible()); // opens at start-up
    const Qt::WindowFlags flags = popover->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
    QVERIFY(!flags.testFlag(Qt::FramelessWindowHint));
    QCOMPARE(popover->size(), QSize(380, 604));
    QCOMPARE(popover->windowTitle(), QStringLiteral("Orvex"));

    // An ordinary window: losing the focus does not hide it.
    QTRY_VERIFY(popover->isActiveWindow());
    QWidget other;
    focus(other);
    QTRY_VERIFY(other.isActiveWindow());
    settle();
    QVERIFY(popover->isVisible());
    QCOMPARE(quit.size(), 0);

    // Closing it ends the program.
    QVERIFY(popover->close());
    QCOMPARE(quit.size(), 1);
}

void TestPopover::waitsForATrayAtStart_data() {
    QTest::addColumn<bool>("watcherFirst");  // a tray runs before the program starts
    QTest::addColumn<bool>("watcherDuring"); // one starts while the program waits
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<bool>("tray"); // the program ends up in the tray
    QTest::newRow("a tray already there") << true << false << 60000 << true;
    QTest::newRow("a tray that starts with the program") << false << true << 60000 << true;
    QTest::newRow("no tray within the wait") << false << false << 200 << false;
    QTest::newRow("no wait") << false << false << 0 << false;
}

void TestPopover::waitsForATrayAtStart() {
    QFETCH(bool, watcherFirst);
    QFETCH(bool, watcherDuring);
    QFETCH(int, waitMs);
    QFETCH(bool, tray);
    std::optional<FakeWatcher> watcher;
    if (watcherFirst)
        watcher.emplace();
    Shell shell;
    QSignalSpy quit(shell.delegate.get(), &AppDelegate::quitRequested);
    shell.delegate->launchWhenTrayKnown(std::chrono::milliseconds(waitMs));
    Popover* popover = shell.delegate->popover();
    QSignalSpy shown(popover, &Popover::shown);
    if (waitMs > 0)
        QVERIFY(!popover->isVisible()); // no window yet, whatever comes
    if (watcherDuring)
        watcher.emplace();
    if (tray) {
        QTRY_VERIFY(shell.delegate->tray() && shell.delegate->tray()->item());
        QCOMPARE(popover->kind(), Popover::Kind::tray);
        QCOMPARE(watcher->items().size(), 1);
        QCOMPARE(shown.size(), 0); // the window never showed
        QVERIFY(!popover->isVisible());
    } else {
        QTRY_VERIFY(popover->isVisible());
        QCOMPARE(popover->kind(), Popover::Kind::window);
        QCOMPARE(shell.delegate->tray(), nullptr);
    }
    QCOMPARE(quit.size(), 0);
}

void TestPopover::windowGivesWayToATrayThatStartsLater() {
    Shell shell;
    QSignalSpy quit(shell.delegate.get(), &AppDelegate::quitRequested);
    shell.delegate->launchWhenTrayKnown(std::chrono::milliseconds(0));
    Popover* popover = shell.delegate->popover();
    QVERIFY(popover->isVisible());
    QCOMPARE(shell.delegate->tray(), nullptr);

    FakeWatcher watcher; // the panel starts
    QTRY_COMPARE(watcher.items().size(), 1);
    QTRY_VERIFY(shell.delegate->tray()->item());
    QVERIFY(!popover->isVisible());
    QCOMPARE(popover->kind(), Popover::Kind::tray);
    QVERIFY(popover->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(quit.size(), 0); // hiding the window does not end the program

    // The icon opens it now, as the tray's panel, and a second click closes it.
    watcher.callItem(QStringLiteral("Activate"), {100, 5});
    QTRY_VERIFY(popover->isVisible());
    watcher.callItem(QStringLiteral("Activate"), {100, 5});
    QVERIFY(!popover->isVisible());
    QCOMPARE(quit.size(), 0);
}

void TestPopover::showingRefreshesStaleData() {
    if (!keyringAvailable())
        QSKIP("needs the test keyring (run through ./test.sh)");
    for (const bool tray : {true, false}) {
        Shell shell(true);
        await(shell.store->bootstrap());
        QVERIFY(shell.store->hasToken());
        QTRY_VERIFY(shell.store->lastUpdated());
        QTRY_VERIFY(!shell.store->loading());

        // Data younger than half a minute: showing refreshes nothing.
        shell.server.clearRequests();
        shell.clock = shell.clock.addSecs(10);
        if (tray) {
            QVERIFY(shell.launchInTray());
            shell.delegate->togglePopover();
        } else {
            shell.delegate->launchWhenTrayKnown(std::chrono::milliseconds(0));
        }
        QVERIFY(shell.delegate->popover()->isVisible());
        settle();
        QCOMPARE(shell.server.count("GET", "/client/v4/zones"), 0);

        // Older data: showing the popover refreshes.
        shell.delegate->popover()->hide();
        shell.clock = shell.clock.addSecs(60);
        shell.delegate->popover()->show();
        QTRY_COMPARE(shell.server.count("GET", "/client/v4/zones"), 1);
        QTRY_VERIFY(!shell.store->loading());
    }
}

QTEST_MAIN(TestPopover)
#include "tst_popover.moc"
