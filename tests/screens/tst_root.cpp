// The root view: a screen is built once per key and synced in place after store changes
// (typed text, focus and cursor survive), changes in one turn are coalesced into one pass, a new
// key replaces the screen and deletes the old one later, screens that write the store while
// they are built, shown or synced do not re-enter the root, appearance and keyed tasks, the
// light palette and the fixed size.

#include "ProbeView.h"
#include "ScreenHarness.h"

#include "kit/Buttons.h"
#include "kit/Palette.h"
#include "kit/Titles.h"
#include "screens/account/R2View.h"
#include "screens/zone/DNSRecordView.h"
#include "screens/zone/DomainsView.h"

#include <QApplication>
#include <QtTest>

namespace {

// A harness whose domain list is a probe made with `hooks` (which must outlive it).
struct ProbeHarness {
    explicit ProbeHarness(const ProbeView::Hooks* hooks)
        : h(options(hooks)) {
        h.sampleAccount();
    }

    static screentest::Harness::Options options(const ProbeView::Hooks* hooks) {
        screentest::Harness::Options o;
        o.factory = probeFactory(hooks);
        return o;
    }
    ProbeView* probe() const { return h.screen<ProbeView>(); }

    screentest::Harness h;
};

} // namespace

class TestRoot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typedTextSurvivesStoreChanges();
    void changesAreCoalesced();
    void newKeyReplacesTheScreen();
    void recordEditorIdentity();
    void writesWhileBuiltAndShown();
    void writesInsideSyncAreReported();
    void nestedPassWaits();
    void appearance();
    void keyedTasks();
    void updaterChangesSync();
    void factoriesUseTheStoreAndSeams();
    void lightPaletteAndSize();
};

void TestRoot::typedTextSurvivesStoreChanges() {
    const ProbeView::Hooks hooks;
    ProbeHarness p(&hooks);
    p.h.show();
    ProbeView* probe = p.probe();
    QVERIFY(probe);
    const QPointer<QLineEdit> edit = probe->edit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("acme"));
    edit->setCursorPosition(2);
    QVERIFY(edit->hasFocus());
    const int built = p.h.root().built();
    const int syncs = probe->syncs();

    AppStore& store = p.h.store();
    store.setLoading(true);
    p.h.settle();
    store.setError(QStringLiteral("Network down"));
    p.h.settle();
    store.setLastUpdated(screentest::sampleNow());
    p.h.settle();
    store.setZones({});
    p.h.settle();
    store.setLoading(false);
    p.h.settle();

    QCOMPARE(p.probe(), probe);
    QVERIFY(edit);
    QCOMPARE(edit->text(), QStringLiteral("acme"));
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->cursorPosition(), 2);
    QCOMPARE(p.h.root().built(), built);
    QCOMPARE(probe->syncs(), syncs + 5);
    QCOMPARE(probe->seenError(), std::optional<QString>(QStringLiteral("Network down")));
}

void TestRoot::changesAreCoalesced() {
    const ProbeView::Hooks hooks;
    ProbeHarness p(&hooks);
    p.h.settle();
    ProbeView* probe = p.probe();
    const int syncs = probe->syncs();
    p.h.store().setLoading(true);
    p.h.store().setError(QStringLiteral("x"));
    p.h.store().setLastUpdated(screentest::sampleNow());
    QCOMPARE(probe->syncs(), syncs); // not before the next turn of the event loop
    p.h.settle();
    QCOMPARE(probe->syncs(), syncs + 1);
    p.h.settle();
    QCOMPARE(probe->syncs(), syncs + 1);
}

void TestRoot::newKeyReplacesTheScreen() {
    screentest::Harness h;
    h.sampleAccount();
    h.show();
    const QPointer<ScreenView> domains = h.screen<DomainsView>();
    QVERIFY(domains);

    h.store().setRoute(route::R2{});
    h.root().flush();
    // The new screen is in place and shown; the old one is hidden and deleted a turn later.
    QVERIFY(h.screen<R2View>());
    QVERIFY(h.root().screen()->isVisible());
    QVERIFY(h.root().screen()->onScreen());
    QVERIFY(domains);
    QVERIFY(domains->isHidden());
    QVERIFY(!domains->onScreen());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!domains);

    // The same route again keeps the screen.
    const QPointer<ScreenView> r2 = h.root().screen();
    h.store().setRoute(route::Domains{});
    h.store().setRoute(route::R2{});
    h.settle();
    QCOMPARE(h.root().screen(), r2.data());
}

void TestRoot::recordEditorIdentity() {
    screentest::Harness h;
    h.sampleAccount();
    h.store().setRoute(route::DNSRecord{QStringLiteral("1"), QStringLiteral("2")});
    h.settle();
    auto* editor = h.screen<DNSRecordView>();
    QVERIFY(editor);
    QCOMPARE(editor->record()->id, QStringLiteral("2"));
    const QPointer<ScreenView> first = editor;

    // Another record, then a new one: a fresh editor each time.
    h.store().setRoute(route::DNSRecord{QStringLiteral("1"), QStringLiteral("3")});
    h.settle();
    QVERIFY(!first);
    QCOMPARE(h.screen<DNSRecordView>()->record()->id, QStringLiteral("3"));
    const QPointer<ScreenView> second = h.root().screen();
    h.store().setRoute(route::DNSRecord{QStringLiteral("1"), std::nullopt});
    h.settle();
    QVERIFY(!second);
    QVERIFY(!h.screen<DNSRecordView>()->record());

    // The record deleted meanwhile: the zone's DNS list, and the route follows.
    h.store().setRoute(route::DNSRecord{QStringLiteral("1"), QStringLiteral("2")});
    h.settle();
    h.store().setDns({{QStringLiteral("1"), screentest::loadedDns({})}});
    h.settle();
    QCOMPARE(describe(h.root().key()), QStringLiteral("dns(1)"));
    QCOMPARE(h.store().route(), Route(route::DNS{QStringLiteral("1")}));
}

void TestRoot::writesWhileBuiltAndShown() {
    ProbeView::Hooks hooks;
    int built = 0;
    hooks.built = [&built](ProbeView& view) {
        ++built;
        view.writableStore().setError(QStringLiteral("written while built"));
    };
    hooks.appeared = [](ProbeView& view) {
        view.writableStore().setLoading(true);
        view.writableStore().setRoute(route::Domains{}); // the same route: no new screen
    };
    ProbeHarness p(&hooks);
    p.h.show();
    QCOMPARE(built, 1);
    QVERIFY(p.probe());
    QVERIFY(p.h.store().loading());
    // The writes reached the screen through a later pass, not a nested one.
    QCOMPARE(p.probe()->seenError(), std::optional<QString>(QStringLiteral("written while built")));
    QCOMPARE(p.probe()->appearances(), 1);
}

void TestRoot::writesInsideSyncAreReported() {
    ProbeView::Hooks hooks;
    hooks.synced = [](ProbeView& view) {
        view.writableStore().setTokenTail(QStringLiteral("zzzz"));
    };
    ProbeHarness p(&hooks);
    QTest::ignoreMessage(QtWarningMsg,
                         "Orvex: the screen domains changed the store while it synced");
    p.h.settle();
    QVERIFY(p.probe());
}

void TestRoot::nestedPassWaits() {
    ProbeView::Hooks hooks;
    RootView* root = nullptr;
    bool armed = false;
    bool replacedInside = false;
    hooks.synced = [&](ProbeView& view) {
        if (!armed)
            return;
        armed = false;
        view.writableStore().setRoute(route::R2{});
        root->flush(); // as if the screen ran the event loop while it synced
        replacedInside = root->screen() != &view;
    };
    ProbeHarness p(&hooks);
    root = &p.h.root();
    p.h.settle();
    armed = true;
    QTest::ignoreMessage(QtWarningMsg,
                         "Orvex: the screen domains changed the store while it synced");
    p.h.store().setLoading(true);
    p.h.settle();
    QVERIFY(!replacedInside);
    QVERIFY(p.h.screen<R2View>());
}

void TestRoot::appearance() {
    const ProbeView::Hooks hooks;
    ProbeHarness p(&hooks);
    p.h.settle();
    ProbeView* probe = p.probe();
    QCOMPARE(probe->appearances(), 0); // the popover has not been shown
    QVERIFY(!probe->onScreen());

    p.h.show();
    QCOMPARE(probe->appearances(), 1);
    QVERIFY(probe->onScreen());
    p.h.root().popoverShown(); // told again while still shown
    QCOMPARE(probe->appearances(), 1);
    p.h.store().setLoading(true);
    p.h.settle();
    QCOMPARE(probe->appearances(), 1); // store changes are no appearance

    // Hiding the popover destroys nothing; showing it again is an appearance.
    p.h.root().hide();
    QVERIFY(!probe->onScreen());
    p.h.root().show();
    p.h.root().popoverShown();
    QCOMPARE(p.probe(), probe);
    QCOMPARE(probe->appearances(), 2);

    // A screen installed while the popover is shown appears once.
    p.h.store().setRoute(route::R2{});
    p.h.settle();
    p.h.store().setRoute(route::Domains{});
    p.h.root().popoverShown(); // the pass is still pending: it runs first
    QCOMPARE(p.probe()->appearances(), 1);
}

void TestRoot::keyedTasks() {
    ProbeView::Hooks hooks;
    QString key = QStringLiteral("1|0");
    QStringList started;
    const auto start = [&](ProbeView& view) {
        const QString now = key;
        view.startKeyed(QStringLiteral("stats"), now, [&started, now] { started.append(now); });
    };
    hooks.appeared = start;
    hooks.synced = start;
    ProbeHarness p(&hooks);
    p.h.settle();
    QVERIFY(started.isEmpty()); // not on screen: nothing starts

    p.h.show();
    QCOMPARE(started, QStringList{QStringLiteral("1|0")}); // once, though synced as well
    p.h.store().setLoading(true);
    p.h.settle();
    QCOMPARE(started.size(), 1);

    key = QStringLiteral("1|1");
    p.h.store().setLoading(false);
    p.h.settle();
    QCOMPARE(started, (QStringList{QStringLiteral("1|0"), QStringLiteral("1|1")}));

    // Every appearance starts it again.
    p.h.root().hide();
    p.h.root().show();
    p.h.root().popoverShown();
    p.h.settle();
    QCOMPARE(started.size(), 3);

    // A start still queued when the popover hides does not run.
    key = QStringLiteral("2|0");
    p.h.store().setLoading(true);
    p.h.root().flush();
    p.h.root().hide();
    p.h.settle();
    QCOMPARE(started.size(), 3);
}

void TestRoot::updaterChangesSync() {
    const ProbeView::Hooks hooks;
    ProbeHarness p(&hooks);
    p.h.settle();
    const int syncs = p.probe()->syncs();
    Q_EMIT p.h.updater().changed();
    p.h.settle();
    QCOMPARE(p.probe()->syncs(), syncs + 1);
}

void TestRoot::factoriesUseTheStoreAndSeams() {
    const ProbeView::Hooks hooks;
    ProbeHarness p(&hooks);
    p.h.show();
    ProbeView* probe = p.probe();
    // "Updated …" on the seams' clock, following the store's last refresh through the root.
    QCOMPARE(probe->updated()->text(), QStringLiteral("Updated 12s ago"));
    p.h.store().setLastUpdated(screentest::sampleNow().addSecs(-3600));
    p.h.settle();
    QCOMPARE(probe->updated()->text(), QStringLiteral("Updated 1h ago"));
    QTest::mouseClick(probe->link(), Qt::LeftButton);
    QCOMPARE(p.h.fake().opened,
             QList<QUrl>{QUrl(QStringLiteral("https://dash.cloudflare.com/a/acmestudio.dev"))});
}

void TestRoot::lightPaletteAndSize() {
    // A dark desktop theme.
    const QPalette desktop = QApplication::palette();
    QPalette dark = desktop;
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        dark.setColor(role, QColor(30, 30, 30));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(0, 90, 200));
    QApplication::setPalette(dark);

    {
        const ProbeView::Hooks hooks;
        ProbeHarness p(&hooks);
        p.h.show();
        QCOMPARE(p.h.root().size(), QSize(380, 604));
        QCOMPARE(p.probe()->size(), QSize(380, 604));
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            const QPalette palette = p.probe()->edit()->palette();
            QCOMPARE(palette.color(group, QPalette::Base), HL::white);
            QCOMPARE(palette.color(group, QPalette::Text), HL::ink);
            QCOMPARE(palette.color(group, QPalette::Highlight), HL::ink);
            QCOMPARE(p.h.root().palette().color(group, QPalette::Window), HL::white);
        }
        const QImage image = p.h.render();
        QCOMPARE(image.size(), QSize(760, 1208));
        // The body under the probe's controls is white, not the desktop's dark grey.
        QCOMPARE(image.pixelColor(760 / 2, 1208 - 260), QColor(Qt::white));
    }
    QApplication::setPalette(desktop);
}

QTEST_MAIN(TestRoot)
#include "tst_root.moc"
