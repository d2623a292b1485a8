// The tray icon as today's panels host it: a status notifier item registered with the watcher,
// the popover opening beside the panel at the point the tray gives (top, bottom, side, on the
// screen that holds the point, with the pointer elsewhere), the context menu at that point, the
// menu exported for trays that show it themselves, the window icon while no watcher runs, and a
// watcher that refuses the item (offered again, the window meanwhile) or takes it late (the
// window icon that stood in withdrawn).
// Two screens side by side: 1920 × 1080 and, right of it, 1280 × 1024.

#include "app/AppDelegate.h"
#include "app/popover/Popover.h"
#include "app/tray/MenuExport.h"
#include "app/tray/TrayIcon.h"
#include "app/updates/UpdateChecker.h"
#include "core/AppStore.h"
#include "platform/DBusTypes.h"
#include "support/FakeWatcher.h"

#include "MenuShell.h"
#include "RecordingPresenter.h"
#include "TrayLaunch.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QMenu>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <optional>

namespace {

using Shell = MenuShell;

// A shell launched while the watcher runs; the watcher holds the item and the popover is the
// tray's when it returns.
struct HostedShell : Shell {
    HostedShell() { QVERIFY(TrayLaunch::launchIntoTray(*delegate)); }
    ~HostedShell() { delegate.reset(); } // before the watcher: no tray ends under it
    FakeWatcher watcher;                 // made before the shell launches
};

// The exported layout's items: the root's children.
QList<MenuLayout> exportedItems(FakeWatcher& watcher) {
    const QDBusMessage reply =
        watcher.call(QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                     QStringLiteral("GetLayout"), {0, -1, QStringList()});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return {};
    return qdbus_cast<MenuLayout>(reply.arguments().at(1).value<QDBusArgument>()).children;
}

// An item as text: "-" for a separator, "[x] " or "[ ] " before a checkmark item, "(off) "
// before a disabled one.
QStringList rows(const QList<MenuLayout>& items) {
    QStringList out;
    for (const MenuLayout& item : items) {
        const QVariantMap& p = item.properties;
        if (p.value(QStringLiteral("type")) == QStringLiteral("separator")) {
            out << QStringLiteral("-");
            continue;
        }
        QString row = p.value(QStringLiteral("label")).toString();
        if (p.value(QStringLiteral("toggle-type")) == QStringLiteral("checkmark"))
            row.prepend(p.value(QStringLiteral("toggle-state")).toInt() == 1 ? "[x] " : "[ ] ");
        if (!p.value(QStringLiteral("enabled"), true).toBool())
            row.prepend(QStringLiteral("(off) "));
        out << row;
    }
    return out;
}

int idOf(const QList<MenuLayout>& items, const QString& label) {
    for (const MenuLayout& item : items)
        if (item.properties.value(QStringLiteral("label")) == label)
            return item.id;
    return -1;
}

void click(FakeWatcher& watcher, int id) {
    watcher.call(QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                 QStringLiteral("Event"),
                 {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
}

int visibleMenus() {
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu*>(window) && window->isVisible())
            ++count;
    return count;
}

// Records the exported menu's signals.
class MenuSignals : public QObject {
    Q_OBJECT
public:
    explicit MenuSignals(FakeWatcher& watcher) {
        const QDBusConnection bus = watcher.connection();
        const QString service = watcher.items().value(0);
        const QString path = QStringLiteral("/MenuBar");
        const QString interface = QStringLiteral("com.canonical.dbusmenu");
        ok = QDBusConnection(bus).connect(service, path, interface, QStringLiteral("LayoutUpdated"),
                                          this, SLOT(layoutUpdated(uint, int))) &&
             QDBusConnection(bus).connect(service, path, interface,
                                          QStringLiteral("ItemsPropertiesUpdated"), this,
                                          SLOT(propertiesUpdated(QDBusMessage)));
    }
    bool ok = false;
    QList<uint> revisions;
    int propertyUpdates = 0;

public Q_SLOTS:
    void layoutUpdated(uint revision, int) { revisions.append(revision); }
    void propertiesUpdated(const QDBusMessage&) { ++propertyUpdates; }
};

} // namespace

class TestTrayItem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void registersWithTheWatcher();
    void activateOpensBesideThePanel_data();
    void activateOpensBesideThePanel();
    void windowIconGeometryOnTheSecondScreen();
    void contextMenuPopsOneMenuAtThePoint();
    void exportedMenu();
    void clickingAnExportedItemTriggersIt();
    void exportedMenuFollowsTheStore();
    void followsTheWatcher();
    void registersAgainWhenTheWatcherDropsIt_data();
    void registersAgainWhenTheWatcherDropsIt();
    void anotherItemsDropChangesNothing();
    void keepsOfferingARefusedItem_data();
    void keepsOfferingARefusedItem();
    void aLateTakeWithdrawsTheStandIn_data();
    void aLateTakeWithdrawsTheStandIn();
};

void TestTrayItem::initTestCase() {
    QCOMPARE(QGuiApplication::screens().size(), 2);
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TestTrayItem::registersWithTheWatcher() {
    HostedShell shell;
    QVERIFY(shell.watcher.isRunning());
    QTRY_COMPARE(shell.watcher.items().size(), 1);
    // By the connection's own name, not a well-known one: the watcher has nothing to look up.
    QCOMPARE(shell.watcher.items().first(), QDBusConnection::sessionBus().baseService());
    QVERIFY(shell.delegate->tray()->item());
    QCOMPARE(shell.delegate->trayIcon(), nullptr); // no second icon in a tray window

    FakeWatcher& w = shell.watcher;
    QCOMPARE(w.itemProperty(QStringLiteral("Category")),
             QVariant(QStringLiteral("ApplicationStatus")));
    QCOMPARE(w.itemProperty(QStringLiteral("Id")), QVariant(QStringLiteral("orvex")));
    QCOMPARE(w.itemProperty(QStringLiteral("Title")), QVariant(QStringLiteral("Orvex")));
    QCOMPARE(w.itemProperty(QStringLiteral("Status")), QVariant(QStringLiteral("Active")));
    QCOMPARE(w.itemProperty(QStringLiteral("ItemIsMenu")), QVariant(false));
    QCOMPARE(w.itemProperty(QStringLiteral("Menu")).value<QDBusObjectPath>().path(),
             QStringLiteral("/MenuBar"));
    const auto tip =
        qdbus_cast<SniToolTip>(w.itemProperty(QStringLiteral("ToolTip")).value<QDBusArgument>());
    QCOMPARE(tip.title, QStringLiteral("Cloudflare"));

    // The cloud at several sizes: an eighth of each at least is opaque orange (A, R, G, B in
    // that byte order).
    const auto pixmaps =
        qdbus_cast<SniPixmaps>(w.itemProperty(QStringLiteral("IconPixmap")).value<QDBusArgument>());
    QVERIFY(pixmaps.size() >= 3);
    for (const SniPixmap& pixmap : pixmaps) {
        QCOMPARE(pixmap.argb.size(), pixmap.width * pixmap.height * 4);
        int orange = 0;
        const auto* px = reinterpret_cast<const uchar*>(pixmap.argb.constData());
        for (qsizetype i = 0; i < pixmap.argb.size(); i += 4)
            if (px[i] == 0xFF && px[i + 1] > 0xE0 && px[i + 2] > 0x60 && px[i + 2] < 0xA0 &&
                px[i + 3] < 0x40)
                ++orange;
        QVERIFY2(orange * 8 > pixmap.width * pixmap.height,
                 qPrintable(QStringLiteral("%1 px").arg(pixmap.width)));
    }
}

void TestTrayItem::activateOpensBesideThePanel_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QRect>("expected");
    const QSize s(380, 604);
    QTest::newRow("top panel") << QPoint(1800, 12) << QRect(QPoint(1540, 17), s);
    QTest::newRow("bottom panel") << QPoint(1000, 1068) << QRect(QPoint(810, 460), s);
    QTest::newRow("left panel") << QPoint(12, 500) << QRect(QPoint(17, 198), s);
    QTest::newRow("right panel, second screen") << QPoint(3190, 400) << QRect(QPoint(2806, 98), s);
    QTest::newRow("bottom panel, second screen")
        << QPoint(2000, 1015) << QRect(QPoint(1920, 407), s);
}

void TestTrayItem::activateOpensBesideThePanel() {
    QFETCH(QPoint, point);
    QFETCH(QRect, expected);
    HostedShell shell;
    QTRY_COMPARE(shell.watcher.items().size(), 1);
    QCursor::setPos(QPoint(960, 540)); // the pointer is elsewhere
    Popover* popover = shell.delegate->popover();

    QCOMPARE(shell.watcher.callItem(QStringLiteral("Activate"), {point.x(), point.y()}).type(),
             QDBusMessage::ReplyMessage);
    QVERIFY(popover->isVisible());
    QCOMPARE(popover->geometry(), expected);

    // A second click closes it.
    shell.watcher.callItem(QStringLiteral("Activate"), {point.x(), point.y()});
    QVERIFY(!popover->isVisible());
}

void TestTrayItem::windowIconGeometryOnTheSecondScreen() {
    // The X tray form says where its icon is, as a rectangle: the popover opens under it, on its
    // screen.
    HostedShell shell;
    QCursor::setPos(QPoint(960, 540));
    shell.delegate->togglePopover(QRect(3100, 0, 24, 24));
    QCOMPARE(shell.delegate->popover()->geometry(), QRect(2820, 28, 380, 604));
}

void TestTrayItem::contextMenuPopsOneMenuAtThePoint() {
    HostedShell shell;
    QTRY_COMPARE(shell.watcher.items().size(), 1);
    QCursor::setPos(QPoint(960, 540));
    QCOMPARE(shell.watcher.callItem(QStringLiteral("ContextMenu"), {1000, 12}).type(),
             QDBusMessage::ReplyMessage);
    QMenu* menu = shell.delegate->menu();
    QVERIFY(menu->isVisible());
    QCOMPARE(menu->pos(), QPoint(1000, 12));
    QCOMPARE(visibleMenus(), 1);
    QVERIFY(!shell.delegate->popover()->isVisible());
    menu->hide();

    // What a middle click or a scroll asks for: nothing opens.
    shell.watcher.callItem(QStringLiteral("SecondaryActivate"), {1000, 12});
    shell.watcher.callItem(QStringLiteral("Scroll"), {120, QStringLiteral("vertical")});
    QCOMPARE(visibleMenus(), 0);
    QVERIFY(!shell.delegate->popover()->isVisible());
}

void TestTrayItem::exportedMenu() {
    HostedShell shell;
    shell.setProfiles({{QStringLiteral("a"), QStringLiteral("R&D_1"), QStringLiteral("abcd"), {}},
                       {QStringLiteral("b"), QStringLiteral("Home"), QStringLiteral("wxyz"), {}}},
                      QStringLiteral("b"));
    QTRY_COMPARE(shell.watcher.items().size(), 1);
    const QList<MenuLayout> items = exportedItems(shell.watcher);
    const QString updates = shell.updates->canCheck() ? QStringLiteral("Check for Updates…")
                                                      : QStringLiteral("(off) Check for Updates…");
    QCOMPARE(rows(items), (QStringList{"Refresh", "-", "[ ] R&D__1", "[x] Home", "-", updates, "-",
                                       "Quit Orvex"}));
    // The ids are distinct and not the root's.
    QSet<int> ids;
    for (const MenuLayout& item : items)
        ids.insert(item.id);
    QCOMPARE(ids.size(), items.size());
    QVERIFY(!ids.contains(0));

    const QDBusMessage refresh =
        shell.watcher.call(QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                           QStringLiteral("GetGroupProperties"),
                           {QVariant::fromValue(QList<int>{idOf(items, "Refresh")}),
                            QStringList{QStringLiteral("shortcut")}});
    const auto props =
        qdbus_cast<MenuItemPropertiesList>(refresh.arguments().value(0).value<QDBusArgument>());
    QCOMPARE(props.size(), 1);
    QCOMPARE(props.first().properties.keys(), QStringList{QStringLiteral("shortcut")});
    const auto shortcut = qdbus_cast<QList<QStringList>>(
        props.first().properties.value(QStringLiteral("shortcut")).value<QDBusArgument>());
    QCOMPARE(shortcut, (QList<QStringList>{{QStringLiteral("Control"), QStringLiteral("R")}}));

    // Nothing changed since: a tray about to show the menu need not read it again.
    const QDBusMessage about =
        shell.watcher.call(QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                           QStringLiteral("AboutToShow"), {0});
    QCOMPARE(about.arguments().value(0), QVariant(false));
}

void TestTrayItem::clickingAnExportedItemTriggersIt() {
    HostedShell shell;
    QTRY_COMPARE(shell.watcher.items().size(), 1);
    QSignalSpy quit(shell.delegate.get(), &AppDelegate::quitRequested);
    QList<MenuLayout> items = exportedItems(shell.watcher);

    // A disabled item does nothing.
    QAction* refresh = shell.delegate->menu()->actions().first();
    QSignalSpy refreshed(refresh, &QAction::triggered);
    refresh->setEnabled(false);
    click(shell.watcher, idOf(items, "Refresh"));
    click(shell.watcher, 999); // no such item
    QTest::qWait(50);
    QCOMPARE(refreshed.size(), 0);
    QCOMPARE(quit.size(), 0);

    click(shell.watcher, idOf(items, "Quit Orvex"));
    QTRY_COMPARE(quit.size(), 1);
    QCOMPARE(visibleMenus(), 0); // the tray's menu, not a second one
}

void TestTrayItem::exportedMenuFollowsTheStore() {
    HostedShell shell;
    QTRY_COMPARE(shell.watcher.items().size(), 1);
    MenuSignals heard(shell.watcher);
    QVERIFY(heard.ok);
    const uint before = shell.delegate->tray()->menuExport()->dbusMenu().revision();

    // Profiles added: a new layout.
    const std::vector<TokenProfile> two{
        {QStringLiteral("a"), QStringLiteral("Work"), QStringLiteral("abcd"), {}},
        {QStringLiteral("b"), QStringLiteral("Home"), QStringLiteral("wxyz"), {}}};
    shell.setProfiles(two, QStringLiteral("a"));
    QTRY_COMPARE(heard.revisions.size(), 1);
    QVERIFY(heard.revisions.first() > before);
    QCOMPARE(rows(exportedItems(shell.watcher)).mid(2, 2), (QStringList{"[x] Work", "[ ] Home"}));

    // Another profile active: the same items, their properties updated.
    shell.setProfiles(two, QStringLiteral("b"));
    QTRY_COMPARE(heard.propertyUpdates, 1);
    QCOMPARE(heard.revisions.size(), 1);
    QCOMPARE(rows(exportedItems(shell.watcher)).mid(2, 2), (QStringList{"[ ] Work", "[x] Home"}));
}

void TestTrayItem::followsTheWatcher() {
    Shell shell;
    shell.delegate->launchWhenTrayKnown(std::chrono::milliseconds(0));
    Popover* popover = shell.delegate->popover();
    QCOMPARE(shell.delegate->tray(), nullptr); // no tray: no icon, the window
    QVERIFY(popover->isVisible());

    {
        FakeWatcher watcher; // a tray that hosts items starts
        QTRY_COMPARE(watcher.items().size(), 1);
        QTRY_VERIFY(shell.delegate->tray()->item());
        QCOMPARE(shell.delegate->trayIcon(), nullptr);
        QTRY_VERIFY(TrayLaunch::inTray(*shell.delegate)); // the window gave way
        QVERIFY(!popover->isVisible());
        QCursor::setPos(QPoint(960, 540));
        watcher.callItem(QStringLiteral("Activate"), {1000, 1068});
        QCOMPARE(popover->geometry(), QRect(810, 460, 380, 604));
        popover->hide();
    }
    // It ended: the window icon is back, and the window, since no X tray holds that icon.
    QTRY_VERIFY(shell.delegate->trayIcon());
    QCOMPARE(shell.delegate->tray()->item(), nullptr);
    QTRY_VERIFY(popover->isVisible());
    QCOMPARE(popover->kind(), Popover::Kind::window);

    // It starts again: the item registers again, and the window gives way.
    FakeWatcher again;
    QTRY_COMPARE(again.items().size(), 1);
    QTRY_COMPARE(shell.delegate->trayIcon(), nullptr);
    QTRY_VERIFY(TrayLaunch::inTray(*shell.delegate));
    QVERIFY(!popover->isVisible());
}

void TestTrayItem::registersAgainWhenTheWatcherDropsIt_data() {
    QTest::addColumn<QString>("suffix"); // after the bus name, as the watcher names the item
    QTest::newRow("bus name") << QString();
    QTest::newRow("bus name and path") << QStringLiteral("/StatusNotifierItem");
    QTest::newRow("bus name at path") << QStringLiteral("@/StatusNotifierItem");
}

void TestTrayItem::registersAgainWhenTheWatcherDropsIt() {
    QFETCH(QString, suffix);
    HostedShell shell;
    QTRY_COMPARE(shell.watcher.items().size(), 1);
    const QString name = shell.watcher.items().first();
    QCOMPARE(shell.watcher.registrations(), 1);

    // The tray gave up on the item while both run: it comes back, once.
    shell.watcher.dropItem(name + suffix);
    QTRY_COMPARE(shell.delegate->tray()->item(), nullptr);
    QTRY_VERIFY(shell.delegate->tray()->item());
    QCOMPARE(shell.watcher.items(), QStringList{name});
    QCOMPARE(shell.watcher.registrations(), 2);
    QCOMPARE(shell.delegate->trayIcon(), nullptr); // no second icon meanwhile
}

void TestTrayItem::anotherItemsDropChangesNothing() {
    HostedShell shell;
    QTRY_COMPARE(shell.watcher.items().size(), 1);
    const QString name = shell.watcher.items().first();
    // A name that only begins like ours (":1.4" and ":1.42"), and a well-known one.
    shell.watcher.dropItem(name + QStringLiteral("2/StatusNotifierItem"));
    shell.watcher.dropItem(QStringLiteral("org.kde.StatusNotifierItem-1-1"));
    // A call through the item's connection arrives after the signals it follows.
    QCOMPARE(shell.watcher.itemProperty(QStringLiteral("Id")), QVariant(QStringLiteral("orvex")));
    QVERIFY(shell.delegate->tray()->item());
    QCOMPARE(shell.watcher.registrations(), 1);
}

void TestTrayItem::keepsOfferingARefusedItem_data() {
    QTest::addColumn<QString>("when");
    QTest::newRow("refused at start") << QStringLiteral("start");
    QTest::newRow("refused after a drop") << QStringLiteral("drop");
    QTest::newRow("refused by a watcher that starts after the window") << QStringLiteral("later");
}

void TestTrayItem::keepsOfferingARefusedItem() {
    QFETCH(QString, when);
    using namespace std::chrono_literals;
    std::optional<FakeWatcher> watcher;
    if (when != QStringLiteral("later"))
        watcher.emplace();
    if (when == QStringLiteral("start"))
        watcher->setAnswer(FakeWatcher::Answer::refuse);
    Shell shell;
    shell.delegate->launchWhenTrayKnown(300ms);
    Popover* popover = shell.delegate->popover();
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^The tray did not take the icon: .*")));
    if (when == QStringLiteral("drop")) {
        QTRY_VERIFY(shell.delegate->tray() && shell.delegate->tray()->isHeld());
        QVERIFY(!popover->isVisible());
        watcher->setAnswer(FakeWatcher::Answer::refuse);
        watcher->dropItem(watcher->items().value(0));
    } else if (when == QStringLiteral("later")) {
        QTRY_VERIFY(popover->isVisible());
        watcher.emplace();
        watcher->setAnswer(FakeWatcher::Answer::refuse);
    }
    const int before = watcher->registrations();

    // No tray holds an icon of ours: the window shows, and stays.
    QTRY_VERIFY(popover->isVisible());
    QCOMPARE(popover->kind(), Popover::Kind::window);
    // The item is offered again and again (a second, then a third time, a little later each).
    QTRY_VERIFY_WITH_TIMEOUT(watcher->registrations() >= before + 2, 10000);
    QVERIFY(popover->isVisible());
    QVERIFY(!shell.delegate->tray()->isHeld());

    // Once the watcher takes it, the window gives way to it.
    watcher->setAnswer(FakeWatcher::Answer::take);
    QTRY_VERIFY_WITH_TIMEOUT(shell.delegate->tray()->item(), 10000);
    QTRY_VERIFY(!popover->isVisible());
    QCOMPARE(popover->kind(), Popover::Kind::tray);
    QCOMPARE(watcher->items().size(), 1);
    QCOMPARE(shell.delegate->trayIcon(), nullptr); // the X tray's stand-in went
}

void TestTrayItem::aLateTakeWithdrawsTheStandIn_data() {
    QTest::addColumn<bool>("listedFirst"); // the watcher lists the item before it answers
    QTest::addColumn<bool>("thenRefused"); // and then answers with an error
    QTest::newRow("answered late") << false << false;
    QTest::newRow("listed, still unanswered") << true << false;
    QTest::newRow("listed, then answered with an error") << true << true;
}

void TestTrayItem::aLateTakeWithdrawsTheStandIn() {
    QFETCH(bool, listedFirst);
    QFETCH(bool, thenRefused);
    FakeWatcher watcher;
    watcher.setAnswer(FakeWatcher::Answer::hold);
    Shell shell;
    shell.delegate->launchWhenTrayKnown(AppDelegate::trayWait);
    Popover* popover = shell.delegate->popover();
    // No answer within the wait: the X tray's icon stands in, and the item is not offered twice.
    QTRY_VERIFY_WITH_TIMEOUT(shell.delegate->trayIcon(), 10000);
    // No X tray holds that icon either (there is none off screen): once the program has waited
    // for a tray as long as it does, the window shows.
    QTRY_VERIFY_WITH_TIMEOUT(popover->isVisible(), 10000);
    QCOMPARE(popover->kind(), Popover::Kind::window);
    QCOMPARE(watcher.registrations(), 1);
    QCOMPARE(watcher.heldAnswers(), 1);

    if (listedFirst)
        watcher.listHeld();
    else
        watcher.answerHeld();
    QTRY_VERIFY(shell.delegate->tray()->item());
    QCOMPARE(shell.delegate->trayIcon(), nullptr);    // one icon, not two
    QTRY_VERIFY(shell.delegate->tray()->isHeld());    // told a turn of the event loop later
    QTRY_VERIFY(TrayLaunch::inTray(*shell.delegate)); // the window gives way
    QVERIFY(!popover->isVisible());
    QCOMPARE(watcher.items(), QStringList{QDBusConnection::sessionBus().baseService()});
    QCOMPARE(watcher.registrations(), 1);

    if (thenRefused) {
        // What the watcher shows counts: the item stays, alone, and is not offered again.
        watcher.answerHeld(FakeWatcher::Answer::refuse);
        // A call from the watcher arrives after its answer: the program has read that by now.
        QCOMPARE(watcher.itemProperty(QStringLiteral("Id")), QVariant(QStringLiteral("orvex")));
        QTest::qWait(int(TrayIcon::firstRetry.count()) + 500); // when it would offer it again
        QVERIFY(shell.delegate->tray()->item());
        QCOMPARE(shell.delegate->trayIcon(), nullptr);
        QCOMPARE(watcher.registrations(), 1);
    }
}

// Two screens, through the off-screen platform's configuration file.
int main(int argc, char* argv[]) {
    QTemporaryFile config;
    if (!config.open())
        return 1;
    config.write(R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96},
        {"name": "right", "x": 1920, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96}
    ]})");
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    TestTrayItem test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_trayitem.moc"
