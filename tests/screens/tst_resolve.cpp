// Which screen a state of the store resolves to: the table of routes, the onboarding screen
// while no token is applied, view identity of the record editor, and the two fallbacks with the
// route they reset to.

#include "ScreenHarness.h"

#include "screens/Resolve.h"

#include <QtTest>

namespace {

// Writes a route for comparison. The fallbacks under test lead to the domain list or a zone's DNS
// list, so those two are spelled out; a reset to anywhere else reads "other" and fails the row.
QString text(const Route& route) {
    return std::visit(
        [](const auto& r) -> QString {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, route::Domains>)
                return QStringLiteral("domains");
            else if constexpr (std::is_same_v<R, route::DNS>)
                return QStringLiteral("dns(") + r.zone + QLatin1Char(')');
            else
                return QStringLiteral("other");
        },
        route);
}

// "none": no entry; "loading", "failed": an entry without a value; otherwise the ids of the
// loaded records, comma-separated ("" for a loaded, empty list). An id may repeat; the records
// are told apart by their content, "content-" and their position.
void setDns(AppStore& store, const QString& zone, const QString& dns) {
    // Returns before touching the store: having no entry is a state of its own, apart from an
    // entry without a value.
    if (dns == QLatin1String("none"))
        return;
    // A fresh entry has no value, no error and isn't loading; each branch below changes just what
    // its word stands for.
    Loadable<AppStore::DNSList> entry;
    if (dns == QLatin1String("loading")) {
        entry.loading = true;
    } else if (dns == QLatin1String("failed")) {
        entry.error = QStringLiteral("Network down");
    } else {
        std::vector<DNSRecord> records;
        // SkipEmptyParts turns "" into no ids at all. Without it the split would give one empty
        // id, and the list would hold a record instead of being empty.
        const QStringList ids = dns.split(QLatin1Char(','), Qt::SkipEmptyParts);
        // Positions count from 0: "r2,r3" gives r2 the content "content-0" and r3 "content-1".
        for (int i = 0; i < ids.size(); ++i)
            records.push_back(screentest::sampleRecord(ids[i], QStringLiteral("A"),
                                                       QStringLiteral("www.example.com"),
                                                       QStringLiteral("content-%1").arg(i)));
        entry = screentest::loadedDns(records);
    }
    store.setDns({{zone, entry}});
}

} // namespace

class TestResolve : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void table_data();
    void table();
    void reloadingKeepsTheEditor();
    void resetOnlyWhileUnresolved_data();
    void resetOnlyWhileUnresolved();
};

// Each row sets the token, the route and the DNS entry, then names the screen, the reset and the
// record content expected from them. An empty text in the last two means that resolve() returns
// none.
void TestResolve::table_data() {
    QTest::addColumn<bool>("token");
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("dns");     // the DNS entry of zone "1", as setDns reads it
    QTest::addColumn<QString>("screen");  // the key, as describe() writes it
    QTest::addColumn<QString>("reset");   // the route the fallback resets to; "" for none
    QTest::addColumn<QString>("content"); // the edited record's content; "" for none

    // The one zone that table() puts in the store; the id below it is of a zone that isn't there.
    const QString z = QStringLiteral("1");
    const QString gone = QStringLiteral("9");
    // Without an id the route asks for a new record; with one it asks to edit that record.
    const auto record = [](const QString& zone, std::optional<QString> id) {
        return Route(route::DNSRecord{zone, std::move(id)});
    };

    // No token: onboarding, whatever the route.
    QTest::newRow("no token, domains") << false << Route(route::Domains{}) << "none"
                                       << "onboarding"
                                       << ""
                                       << "";
    QTest::newRow("no token, settings") << false << Route(route::Settings{}) << "none"
                                        << "onboarding"
                                        << ""
                                        << "";
    // The token is checked before the zone, so a route that would fall back is left as it is, with
    // no reset.
    QTest::newRow("no token, missing zone") << false << Route(route::Overview{gone}) << "none"
                                            << "onboarding"
                                            << ""
                                            << "";
    // The record is in the loaded list, yet none is returned: onboarding carries no record.
    QTest::newRow("no token, record editor") << false << record(z, QStringLiteral("r1")) << "r1"
                                             << "onboarding"
                                             << ""
                                             << "";

    // The table of routes.
    QTest::newRow("domains") << true << Route(route::Domains{}) << "none"
                             << "domains"
                             << ""
                             << "";
    QTest::newRow("r2") << true << Route(route::R2{}) << "none"
                        << "r2"
                        << ""
                        << "";
    QTest::newRow("workers") << true << Route(route::Workers{}) << "none"
                             << "workers"
                             << ""
                             << "";
    QTest::newRow("settings") << true << Route(route::Settings{}) << "none"
                              << "settings"
                              << ""
                              << "";
    // table() adds no bucket to the store, so the name in the route is enough to open this screen.
    QTest::newRow("bucket") << true << Route(route::Bucket{QStringLiteral("media")}) << "none"
                            << "bucket(media)"
                            << ""
                            << "";
    QTest::newRow("overview") << true << Route(route::Overview{z}) << "none"
                              << "overview(1)"
                              << ""
                              << "";
    // The DNS screen doesn't need an entry to be shown; only editing an existing record depends on
    // the loaded list.
    QTest::newRow("dns") << true << Route(route::DNS{z}) << "none"
                         << "dns(1)"
                         << ""
                         << "";
    QTest::newRow("traffic") << true << Route(route::Traffic{z}) << "none"
                             << "traffic(1)"
                             << ""
                             << "";
    QTest::newRow("purge") << true << Route(route::Purge{z}) << "none"
                           << "purge(1)"
                           << ""
                           << "";

    // A zone that is not in the store: the domain list, and the route goes back to it.
    QTest::newRow("overview, missing zone") << true << Route(route::Overview{gone}) << "none"
                                            << "domains"
                                            << "domains"
                                            << "";
    QTest::newRow("dns, missing zone") << true << Route(route::DNS{gone}) << "none"
                                       << "domains"
                                       << "domains"
                                       << "";
    QTest::newRow("traffic, missing zone") << true << Route(route::Traffic{gone}) << "none"
                                           << "domains"
                                           << "domains"
                                           << "";
    QTest::newRow("purge, missing zone") << true << Route(route::Purge{gone}) << "none"
                                         << "domains"
                                         << "domains"
                                         << "";
    // Even a new record, which needs no list, needs its zone.
    QTest::newRow("new record, missing zone") << true << record(gone, std::nullopt) << "none"
                                              << "domains"
                                              << "domains"
                                              << "";
    // Zone 1 does hold a record r1, but the route names zone 9. The missing zone decides, so the
    // fallback is the domain list and not a DNS list.
    QTest::newRow("record, missing zone") << true << record(gone, QStringLiteral("r1")) << "r1"
                                          << "domains"
                                          << "domains"
                                          << "";

    // The record editor.
    QTest::newRow("new record, DNS never loaded") << true << record(z, std::nullopt) << "none"
                                                  << "recordEditor(1, new)"
                                                  << ""
                                                  << "";
    // A new record looks nothing up, so a list still on its way doesn't hold the editor back.
    QTest::newRow("new record, DNS loading") << true << record(z, std::nullopt) << "loading"
                                             << "recordEditor(1, new)"
                                             << ""
                                             << "";
    // With nothing to look the record up in, the screen falls back to the zone's DNS list, and the
    // route is reset to it. The zone exists, so the fallback goes no further than that.
    QTest::newRow("record, DNS never loaded") << true << record(z, QStringLiteral("r1")) << "none"
                                              << "dns(1)"
                                              << "dns(1)"
                                              << "";
    // Loading without an older value counts as no list. A reload that keeps its old value is
    // another case, tested in reloadingKeepsTheEditor().
    QTest::newRow("record, DNS loading the first time")
        << true << record(z, QStringLiteral("r1")) << "loading"
        << "dns(1)"
        << "dns(1)"
        << "";
    QTest::newRow("record, DNS failed") << true << record(z, QStringLiteral("r1")) << "failed"
                                        << "dns(1)"
                                        << "dns(1)"
                                        << "";
    QTest::newRow("record not in the list") << true << record(z, QStringLiteral("r1")) << "r2,r3"
                                            << "dns(1)"
                                            << "dns(1)"
                                            << "";
    // An empty text here is a loaded list without records, not a missing entry; the result is the
    // same fallback.
    QTest::newRow("record, empty list") << true << record(z, QStringLiteral("r1")) << ""
                                        << "dns(1)"
                                        << "dns(1)"
                                        << "";
    // r3 is second in "r2,r3", so the content shows that the right record came back and not just
    // the right id.
    QTest::newRow("record in the list") << true << record(z, QStringLiteral("r3")) << "r2,r3"
                                        << "recordEditor(1, r3)"
                                        << ""
                                        << "content-1";
    // r2 stands at positions 1 and 2 of "r1,r2,r2"; the first match has "content-1", a search from
    // the end would give "content-2".
    QTest::newRow("duplicate ids: the first")
        << true << record(z, QStringLiteral("r2")) << "r1,r2,r2"
        << "recordEditor(1, r2)"
        << ""
        << "content-1";
    // An empty id must not be taken for a missing one, which would open the editor for a new
    // record. It is looked up like any other id, isn't found, and falls back.
    QTest::newRow("an empty record id is an id") << true << record(z, QString()) << "r1"
                                                 << "dns(1)"
                                                 << "dns(1)"
                                                 << "";
}

void TestResolve::table() {
    QFETCH(bool, token);
    QFETCH(Route, route);
    QFETCH(QString, dns);
    QFETCH(QString, screen);
    QFETCH(QString, reset);
    QFETCH(QString, content);

    screentest::Harness h;
    AppStore& store = h.store();
    store.setZones(
        {screentest::sampleZone(QStringLiteral("1"), QStringLiteral("example.com"),
                                QStringLiteral("Pro"), QStringLiteral("active"), false)});
    setDns(store, QStringLiteral("1"), dns);
    store.setHasToken(token);
    store.setRoute(route);

    // Called directly on the store before the root gets its turn, so the result and the untouched
    // route can be checked before any reset is applied.
    const Resolution resolved = resolve(store);
    QCOMPARE(describe(resolved.key), screen);
    QCOMPARE(resolved.reset ? text(*resolved.reset) : QString(), reset);
    QCOMPARE(resolved.record ? resolved.record->content : QString(), content);
    // A zone must come with exactly those screens whose key has a zone as its subject. A bucket's
    // key has a subject too, but it is the bucket's name; the domain list and onboarding have
    // none.
    const bool zoned = !resolved.key.subject.isEmpty() && resolved.key.kind != ScreenKind::bucket;
    QCOMPARE(resolved.zone.has_value(), zoned);
    QCOMPARE(store.route(), route); // resolving changes nothing

    // The root shows that screen, and resets the route a turn later (never without a token).
    h.settle();
    // This holds after the reset as well: the route it leads to resolves to the same screen as the
    // fallback, so the key doesn't change.
    QCOMPARE(describe(h.root().key()), screen);
    // Without a reset the route must be just the one that was set, which also covers the rows
    // without a token, whose route is kept.
    if (reset.isEmpty())
        QCOMPARE(store.route(), route);
    else
        QCOMPARE(text(store.route()), reset);
}

void TestResolve::reloadingKeepsTheEditor() {
    screentest::Harness h;
    h.sampleAccount();
    h.store().setRoute(route::DNSRecord{QStringLiteral("1"), QStringLiteral("2")});
    h.settle();
    // QPointer turns null when its object is deleted, so it shows later whether this very editor
    // is still alive.
    const QPointer<ScreenView> editor = h.root().screen();
    // How many screens the root has built so far; compared at the end, it also reveals a screen
    // that was built and dropped in between.
    const int built = h.root().built();
    QCOMPARE(describe(h.root().key()), QStringLiteral("recordEditor(1, 2)"));

    // A forced reload: the entry loads with its old value, then holds the new list.
    Loadable<AppStore::DNSList> entry = h.store().dns().value(QStringLiteral("1"));
    // The old value stays in the entry while it loads, so the record can still be found. Without
    // that value the route would fall back to the DNS list and the editor would be lost.
    entry.loading = true;
    h.store().setDns({{QStringLiteral("1"), entry}});
    h.settle();
    entry.loading = false;
    // The new record goes in front and moves the others down one place, so an editor tied to a
    // position instead of the id would now have another record.
    entry.value->records.insert(entry.value->records.begin(),
                                screentest::sampleRecord(QStringLiteral("9"), QStringLiteral("TXT"),
                                                         QStringLiteral("acmestudio.dev"),
                                                         QStringLiteral("v=spf1 -all")));
    h.store().setDns({{QStringLiteral("1"), entry}});
    h.settle();
    // Checked in this order: the first editor wasn't deleted, it is still the one shown, and no
    // other was built on the way.
    QVERIFY(editor);
    QCOMPARE(h.root().screen(), editor.data());
    QCOMPARE(h.root().built(), built);
}

// Each row names what happens between queueing the reset and running it, and the route that must
// be left afterwards.
void TestResolve::resetOnlyWhileUnresolved_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<Route>("route");
    // No branch in the test matches the empty word, so the reset goes ahead as queued.
    QTest::newRow("nothing") << "" << Route(route::Domains{});
    QTest::newRow("another route") << "route" << Route(route::R2{});
    // The route now has its zone, so the reset no longer applies and zone 9's overview stays.
    QTest::newRow("the zone arrived") << "zone" << Route(route::Overview{QStringLiteral("9")});
    // Without a token onboarding is shown, which has no reset, so the route to the missing zone is
    // kept.
    QTest::newRow("the token went") << "token" << Route(route::Overview{QStringLiteral("9")});
}

void TestResolve::resetOnlyWhileUnresolved() {
    QFETCH(QString, meanwhile);
    QFETCH(Route, route);
    screentest::Harness h;
    h.sampleAccount();
    // The sample account has no zone 9, so this route can't be resolved at first.
    h.store().setRoute(route::Overview{QStringLiteral("9")});
    h.root().flush(); // the domain list is shown and the reset is queued
    QCOMPARE(describe(h.root().key()), QStringLiteral("domains"));
    // The flush shows the fallback but leaves the route alone; that gap is where the changes below
    // are made. A settle here would already have run the reset.
    QCOMPARE(h.store().route(), Route(route::Overview{QStringLiteral("9")}));

    if (meanwhile == QLatin1String("route")) {
        h.store().setRoute(route::R2{});
    } else if (meanwhile == QLatin1String("zone")) {
        // A copy of the present zones with the late one added, so the others stay in the store.
        std::vector<Zone> zones = h.store().zones();
        zones.push_back(screentest::sampleZone(QStringLiteral("9"), QStringLiteral("late.example"),
                                               QStringLiteral("Free"), QStringLiteral("active"),
                                               false));
        h.store().setZones(zones);
    } else if (meanwhile == QLatin1String("token")) {
        h.store().setHasToken(false);
    }
    // The queued reset gets its turn here and has to look at the store again. If it went by what
    // it saw when queued, it would replace the new route, or the one whose zone has arrived, with
    // the domain list.
    h.settle();
    QCOMPARE(h.store().route(), route);
}

// Supplies main() with the application object and runs the slots. The .moc include below it is
// needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestResolve)
#include "tst_resolve.moc"
