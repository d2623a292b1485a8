// The store's state: its initial values, the preferences observer (saving, timer, login item),
// a store that persists nothing, the zone lookup and the date forms.

#include "StoreFixture.h"
#include "platform/LoginItem.h"

#include <QRegularExpression>
#include <QSignalSpy>

using namespace fixture;

// Each slot but the date ones builds its own Store fixture, gets an AppStore for it, changes the
// store through updatePrefs or a setter and then compares three things: what the store holds, what
// reached the disk (the preferences file and the autostart folder), and how often changed was
// emitted. Stores made with f.make(false) keep everything in memory. The slots share no state, so
// they can run in any order. The date slots call static functions of AppStore and need no store.
class TestState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initialValues();
    void preferencesAreReadButNotWrittenAtStart();
    void observer();
    void observerRunsForAnUnchangedValue();
    void loginItem();
    void loginItemStartsTheRunningProgram();
    void loginItemFailureIsOnlyLogged();
    void nonPersistingStore();
    void settersAnnounceOnlyChanges();
    void equalModelValuesAreNotAnnounced();
    void zoneLookup();
    void dates_data();
    void dates();
    void datesAreWrittenInUTC();
};

void TestState::initialValues() {
    Store f;
    auto store = f.make();
    QCOMPARE(store->route(), Route(route::Domains{}));
    QCOMPARE(store->settingsReturn(), Route(route::Domains{}));
    QVERIFY(!store->hasToken());
    // tokenValid has a third answer besides true and false; without a token the store must give
    // neither.
    QCOMPARE(store->tokenValid(), std::nullopt);
    QCOMPARE(store->caps().size(), size_t(5));
    // Titles are compared by index, so the order of the rows is fixed as well as their text. The
    // size check above also keeps titles[i] in range, because a failing QCOMPARE leaves the
    // function.
    const QStringList titles{"Zones, DNS, SSL", "DNS editing", "Analytics",
                             "R2, Workers, Pages, Tunnels", "Cache purge"};
    for (size_t i = 0; i < store->caps().size(); ++i) {
        QCOMPARE(store->caps()[i].title, titles[int(i)]);
        QCOMPARE(store->caps()[i].state, CapState::unknown);
    }
    QCOMPARE(store->purgeState(), AppStore::PurgeState::idle());
    QCOMPARE(store->browse(), BrowseState());
    QVERIFY(!store->client());
    QCOMPARE(store->session(), 0);
    // No value means that no timer runs; with a token the same call gives the interval in minutes,
    // as observer() shows.
    QCOMPARE(store->timerMinutes(), std::nullopt);
}

void TestState::preferencesAreReadButNotWrittenAtStart() {
    Store f;
    {
        // The block ends this Defaults before the file's time is noted, so nothing it does at its
        // end can be taken for a write by the store.
        Prefs prefs;
        prefs.refreshMinutes = 7;
        Defaults file(f.prefsPath());
        prefs.save(file);
    }
    // Noted after the test's own save and before the store exists, so a write during construction
    // would show as a later time.
    const QDateTime written = QFileInfo(f.prefsPath()).lastModified();
    auto store = f.make();
    QCOMPARE(store->prefs().refreshMinutes, 7);
    QCOMPARE(QFileInfo(f.prefsPath()).lastModified(), written);
    // Reading the preferences must not run the login item change either, which would have left the
    // folder behind.
    QVERIFY(!QFileInfo::exists(f.autostartDir()));
}

void TestState::observer() {
    Store f;
    f.serve({}, {account("acc-1", "Acme")});
    auto store = f.make();
    // The timer runs only while there is a token, so one is saved first; settle then lets the
    // refresh this starts come to its end.
    QVERIFY(await(store->saveToken(QStringLiteral("tok-aaaa"), QStringLiteral("A"))));
    QVERIFY(settle(*store));
    // Nothing has set refreshMinutes yet, so 2 is the default interval.
    QCOMPARE(store->timerMinutes(), std::optional<qint64>(2));

    // Only purgeConfirm: saved, nothing else happens.
    store->updatePrefs([](Prefs& p) { p.purgeConfirm = false; });
    Defaults file(f.prefsPath());
    QCOMPARE(Prefs::load(file).purgeConfirm, false);
    QVERIFY(!QFileInfo::exists(f.autostartDir()));

    // refreshMinutes restarts the timer with the new interval.
    store->updatePrefs([](Prefs& p) { p.refreshMinutes = 15; });
    QCOMPARE(store->timerMinutes(), std::optional<qint64>(15));
    // This Defaults already read the file before the second change; sync makes it pick up what the
    // store has written since.
    file.sync();
    QCOMPARE(Prefs::load(file).refreshMinutes, 15);
}

void TestState::observerRunsForAnUnchangedValue() {
    Store f;
    auto store = f.make();
    // Making the store writes nothing, so the file found at the end can only come from setPrefs.
    QVERIFY(!QFile::exists(f.prefsPath()));
    QSignalSpy changes(store.get(), &AppStore::changed);
    // Two rules meet here: the signal depends on a comparison with the old value, while saving
    // happens on each call.
    store->setPrefs(store->prefs());
    QCOMPARE(changes.count(), 0);          // nothing to redraw
    QVERIFY(QFile::exists(f.prefsPath())); // but saved
}

void TestState::loginItem() {
    Store f;
    auto store = f.make();
    const QString entry = f.autostartDir() + QStringLiteral("/com.orvex.app.desktop");
    store->updatePrefs([](Prefs& p) { p.openAtLogin = true; });
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    // The line breaks on both sides make this match a whole line, so a longer key ending in Exec
    // or an extra argument would not pass. The path is the one the fixture's environment names.
    QVERIFY(text.contains(QStringLiteral("\nExec=\"/usr/bin/orvex\"\n")));
    QVERIFY(text.contains(QStringLiteral("\nType=Application\n")));

    store->updatePrefs([](Prefs& p) { p.openAtLogin = false; });
    QVERIFY(!QFile::exists(entry));
    // Switching it off again with no entry is fine.
    store->updatePrefs([](Prefs& p) { p.openAtLogin = true; });
    store->updatePrefs([](Prefs& p) { p.openAtLogin = false; });
    QVERIFY(!QFile::exists(entry));
}

// Without a path of its own the entry starts the program that wrote it, where it runs from: the
// installed program once installed, the build folder's when run from there.
void TestState::loginItemStartsTheRunningProgram() {
    Store f;
    StoreEnvironment env = f.env();
    // An empty executable makes the store fall back to the running program, which here is the test
    // binary.
    env.executable.clear();
    AppStore store(true, env);
    store.updatePrefs([](Prefs& p) { p.openAtLogin = true; });
    QFile file(LoginItem::entryPath(f.autostartDir()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Built with LoginItem's own function, so this slot checks which program is named; the quoting
    // itself is checked against literal text in loginItem().
    const QString exec = LoginItem::execLine(QCoreApplication::applicationFilePath());
    QVERIFY2(QString::fromUtf8(file.readAll()).contains(QStringLiteral("\nExec=") + exec + u'\n'),
             qPrintable(exec));
}

void TestState::loginItemFailureIsOnlyLogged() {
    Store f;
    // A file where the folder should be: the entry cannot be written.
    QFile blocker(f.autostartDir());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto store = f.make();
    // Has to stand before the change, since Qt matches the warning as it is logged, and fails the
    // test if it never comes. The reason after the colon comes from the system, so any text will
    // do.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Login item change failed: .+")));
    store->updatePrefs([](Prefs& p) { p.openAtLogin = true; });
    QCOMPARE(store->prefs().openAtLogin, true); // the user's choice stays
    // The failed login item change must not keep the preference from being saved.
    Defaults file(f.prefsPath());
    QCOMPARE(Prefs::load(file).openAtLogin, true);
}

void TestState::nonPersistingStore() {
    Store f;
    auto store = f.make(false);
    QSignalSpy changes(store.get(), &AppStore::changed);
    store->updatePrefs([](Prefs& p) {
        p.refreshMinutes = 30;
        p.openAtLogin = true;
        p.spikeAlerts = true;
        p.activeProfileID = QStringLiteral("x");
    });
    // Four fields changed inside one updatePrefs call make one signal, not four.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(store->prefs().refreshMinutes, 30);
    QVERIFY(!QFile::exists(f.prefsPath()));
    QVERIFY(!QFileInfo::exists(f.autostartDir()));
    QCOMPARE(store->timerMinutes(), std::nullopt);
}

void TestState::settersAnnounceOnlyChanges() {
    Store f;
    auto store = f.make(false);
    QSignalSpy changes(store.get(), &AppStore::changed);
    // These three setters write the values a new store already has, so none of them may emit.
    store->setRoute(route::Domains{});
    store->setLoading(false);
    store->setError(std::nullopt);
    QCOMPARE(changes.count(), 0);
    store->setRoute(route::DNSRecord{QStringLiteral("z"), std::nullopt});
    store->setRoute(route::DNSRecord{QStringLiteral("z"), QString()}); // empty id differs
    store->setError(QStringLiteral("x"));
    // The spy is not cleared in between, so this is a running total: 0 from the first three
    // setters, then two routes and one error.
    QCOMPARE(changes.count(), 3);
}

// Every model value compares by its fields, so writing a value equal to the one held (as an
// unchanged refresh does) announces nothing, and a different one announces once.
void TestState::equalModelValuesAreNotAnnounced() {
    Store f;
    auto store = f.make(false);
    const QDateTime day(QDate(2025, 6, 1), QTime(0, 0), QTimeZone::utc());

    ZoneStats stats;
    stats.points = {SeriesPoint{day, 5}};
    stats.current = Totals{5, 1, 50, 0, 2, 1};
    stats.previous = Totals{4, 1, 40, 0, 2, 0};
    stats.countries = {ZoneStats::Country{QStringLiteral("Germany"), 5}};
    DNSRecord record;
    record.id = QStringLiteral("r1");
    R2Data r2;
    r2.buckets = {R2Bucket{QStringLiteral("media"), 10, 2, true}};
    r2.totalBytes = 10;
    r2.usageError = QStringLiteral("no analytics");
    WorkersData workers;
    workers.workers = {WorkerRow{QStringLiteral("api"), 3, 0, 0.5}};
    workers.pages = {
        PageRow{QStringLiteral("site"), QStringLiteral("main"), true, false, false, day}};
    workers.tunnels = {TunnelRow{QStringLiteral("t1"), QStringLiteral("home"),
                                 QStringLiteral("healthy"), 2, QStringLiteral("2025.1")}};
    ZoneSettings settings;
    settings.ssl = QStringLiteral("strict");

    // Captures by reference and builds new containers on each call, so the second call hands over
    // separate objects with equal contents, and a later edit of stats is seen too.
    auto setAll = [&] {
        store->setCerts({{QStringLiteral("z1"), CertInfo{false, day}}});
        store->setStats(
            {{QStringLiteral("z1|0"), Loadable<ZoneStats>{stats, false, std::nullopt}}});
        store->setDns(
            {{QStringLiteral("z1"),
              Loadable<AppStore::DNSList>{AppStore::DNSList{{record}, 1}, false, std::nullopt}}});
        store->setZoneSettings({{QStringLiteral("z1"), settings}});
        store->setR2(Loadable<R2Data>{r2, false, std::nullopt});
        store->setWorkers(Loadable<WorkersData>{workers, false, std::nullopt});
    };
    // Fills the store before the spy exists; only the second, equal round is counted.
    setAll();
    QSignalSpy changes(store.get(), &AppStore::changed);
    setAll();
    QCOMPARE(changes.count(), 0);

    // One field apart is a change.
    stats.previous.errors5xx = 1;
    store->setStats({{QStringLiteral("z1|0"), Loadable<ZoneStats>{stats, false, std::nullopt}}});
    store->setCerts({{QStringLiteral("z1"), CertInfo{true, day}}});
    QCOMPARE(changes.count(), 2);
}

void TestState::zoneLookup() {
    Store f;
    auto store = f.make(false);
    Zone a;
    a.id = QStringLiteral("z1");
    a.name = QStringLiteral("first");
    // The copy keeps the id, so two zones share z1 and only the name tells which one the lookup
    // returned: the first in the list.
    Zone b = a;
    b.name = QStringLiteral("second");
    store->setZones({a, b});
    QCOMPARE(store->zone(QStringLiteral("z1"))->name, QStringLiteral("first"));
    // Ids are compared with their case, and an empty id finds nothing.
    QCOMPARE(store->zone(QStringLiteral("Z1")), std::nullopt);
    QCOMPARE(store->zone(QString()), std::nullopt);
}

void TestState::dates_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // UTC in ISO form with milliseconds, "" for none
    QTest::newRow("Z") << "2024-05-01T10:00:00Z"
                       << "2024-05-01T10:00:00.000Z";
    QTest::newRow("offset") << "2024-05-01T12:00:00+02:00"
                            << "2024-05-01T10:00:00.000Z";
    // 05:30 at four and a half hours behind UTC is 10:00 UTC, so the offset's minutes count as
    // well.
    QTest::newRow("negative offset") << "2024-05-01T05:30:00-04:30"
                                     << "2024-05-01T10:00:00.000Z";
    QTest::newRow("fraction") << "2024-05-01T10:00:00.123Z"
                              << "2024-05-01T10:00:00.123Z";
    // A day alone is read as midnight in UTC, not in the local zone.
    QTest::newRow("day") << "2024-05-01"
                         << "2024-05-01T00:00:00.000Z";
    // A time without a zone is refused instead of being taken as local, which would give a
    // different instant on each machine.
    QTest::newRow("no zone") << "2024-05-01T10:00:00"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("word") << "yesterday"
                          << "";
    QTest::newRow("month 13") << "2024-13-01"
                              << "";
    // A day that does not exist gives no date; it is not carried over into March.
    QTest::newRow("February 30") << "2024-02-30T10:00:00Z"
                                 << "";
    QTest::newRow("trailing text") << "2024-05-01T10:00:00Zx"
                                   << "";
    // ISO 8601 knows hour 24 as the end of a day; parse refuses it and does not turn it into
    // midnight of 2 May.
    QTest::newRow("hour 24") << "2024-05-01T24:00:00Z"
                             << "";
}

void TestState::dates() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const std::optional<QDateTime> date = AppStore::parse(text);
    // Writing the parsed date back in one form compares instants, whatever form the text had. A
    // null QString equals the row's empty text, so "no date" needs no branch.
    QCOMPARE(date ? AppStore::isoFracFmt(*date) : QString(), expected);
    QCOMPARE(AppStore::parse(std::nullopt), std::nullopt);
}

void TestState::datesAreWrittenInUTC() {
    // 23:30 at five hours behind UTC is 04:30 on the next day in UTC, so a form that used the
    // date's own zone would show 1 May.
    const QDateTime late(QDate(2024, 5, 1), QTime(23, 30), QTimeZone(-5 * 3600));
    QCOMPARE(AppStore::dayFmt(late), QStringLiteral("2024-05-02"));
    QCOMPARE(AppStore::isoFmt(late), QStringLiteral("2024-05-02T04:30:00Z"));
    QCOMPARE(AppStore::isoFracFmt(late.addMSecs(7)), QStringLiteral("2024-05-02T04:30:00.007Z"));
    // Each form reads its own text only.
    QCOMPARE(AppStore::parseIso(QStringLiteral("2024-05-01T10:00:00.123Z")), std::nullopt);
    QCOMPARE(AppStore::parseIsoFrac(QStringLiteral("2024-05-01T10:00:00Z")), std::nullopt);
}

QTEST_GUILESS_MAIN(TestState)
#include "tst_state.moc"
