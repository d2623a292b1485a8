// The alert rules (certificate expiry and traffic spikes) with a clock the test sets, the
// once-per-UTC-day memory in the preferences file, and the desktop notifications they post: a
// fake org.freedesktop.Notifications service on the test's private bus receives them.

#include "ZoneFixture.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>

using namespace zonefix;

namespace {

const QString notifications = QStringLiteral("org.freedesktop.Notifications");

QVariant alerted(const QString& prefsPath) {
    Defaults defaults(prefsPath);
    return defaults.value(QStringLiteral("alerted")).value_or(QVariant());
}

} // namespace

// The desktop's notification service as the store sees it, on a connection of its own.
class FakeNotifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString app;
        uint replaces;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };
    QList<Call> calls;

public Q_SLOTS:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeout) {
        calls.append({app, replaces, icon, summary, body, actions, hints, timeout});
        return uint(calls.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

class TestAlerts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void certificateRule_data();
    void certificateRule();
    void spikeRule_data();
    void spikeRule();
    void rulesRunInOrderOverAllZones();
    void oncePerUtcDay();
    void unreadableMemory_data();
    void unreadableMemory();
    void noServiceLeavesTheDayOpen();
    void desktopService();
    void firstAlertAfterSignIn();

private:
    // Every notification the store's connection sent before this call has reached the fake.
    static bool delivered();
    // Everything the bus sent the session connection before this call has been handled.
    static bool busAnswered();
    // A fake service registered under the notification service's name on that connection;
    // nothing when the name could not be taken.
    static FakeNotifications* registerFake(QDBusConnection& bus);
};

void TestAlerts::certificateRule_data() {
    QTest::addColumn<qint64>("secondsLeft");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("body"); // empty: no alert

    const qint64 hour = 3600, day = 86400;
    QTest::newRow("14 days 23 hours: 14")
        << 14 * day + 23 * hour << true << "shop.example certificate expires in 14 days.";
    QTest::newRow("15 days: none") << 15 * day << true << "";
    QTest::newRow("expired 10 hours ago: 0 days")
        << -10 * hour << true << "shop.example certificate expires in 0 days.";
    QTest::newRow("expired 26 hours ago: none") << -26 * hour << true << "";
    QTest::newRow("exactly one day: singular")
        << day << true << "shop.example certificate expires in 1 day.";
    QTest::newRow("1.9 days: 1") << day + 21 * hour << true
                                 << "shop.example certificate expires in 1 day.";
    QTest::newRow("two days: plural")
        << 2 * day << true << "shop.example certificate expires in 2 days.";
    QTest::newRow("certificate alerts off") << 3 * day << false << "";
}

void TestAlerts::certificateRule() {
    QFETCH(qint64, secondsLeft);
    QFETCH(bool, enabled);
    QFETCH(QString, body);

    Fixture f;
    AppStore store(true, f.env());
    store.updatePrefs([enabled](Prefs& p) { p.sslAlerts = enabled; });
    store.setZones({zone("z1", "shop.example")});
    store.setCerts({{"z1", CertInfo{false, f.clock.addSecs(secondsLeft)}}});

    store.runAlerts();

    if (body.isEmpty()) {
        QVERIFY(f.notifier->posts.isEmpty());
        QVERIFY(!alerted(f.prefsPath()).isValid());
        return;
    }
    QCOMPARE(f.notifier->posts,
             (QList<QPair<QString, QString>>{{QStringLiteral("Certificate expiring"), body}}));
    QCOMPARE(alerted(f.prefsPath()).toMap(), (QVariantMap{{"ssl|z1", "2025-03-01"}}));
}

void TestAlerts::spikeRule_data() {
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("body"); // empty: no alert

    QTest::newRow("5 values: not checked") << QList<double>{100, 100, 100, 400, 50} << true << "";
    QTest::newRow("the second to last hour against the rest")
        << QList<double>{100, 100, 100, 100, 400, 50} << true
        << "shop.example is seeing 4.0x its usual hourly requests.";
    QTest::newRow("the last hour is not looked at")
        << QList<double>{100, 100, 100, 100, 50, 400} << true << "";
    QTest::newRow("baseline 49.9: none")
        << QList<double>{49.9, 49.9, 49.9, 49.9, 1000, 0} << true << "";
    QTest::newRow("exactly three times: alert")
        << QList<double>{100, 100, 100, 100, 300, 0} << true
        << "shop.example is seeing 3.0x its usual hourly requests.";
    QTest::newRow("just under three times: none")
        << QList<double>{100, 100, 100, 100, 299.9, 0} << true << "";
    QTest::newRow("the ratio rounds as printf does (3.25 gives 3.2)")
        << QList<double>{40, 60, 50, 50, 162.5, 0} << true
        << "shop.example is seeing 3.2x its usual hourly requests.";
    QTest::newRow("spike alerts off (their default)")
        << QList<double>{100, 100, 100, 100, 400, 50} << false << "";
}

void TestAlerts::spikeRule() {
    QFETCH(QList<double>, values);
    QFETCH(bool, enabled);
    QFETCH(QString, body);

    Fixture f;
    AppStore store(true, f.env());
    QVERIFY(!store.prefs().spikeAlerts);
    store.updatePrefs([enabled](Prefs& p) { p.spikeAlerts = enabled; });
    store.setZones({zone("z1", "shop.example")});
    store.setSpark({{"z1", std::vector<double>(values.cbegin(), values.cend())}});

    store.runAlerts();

    if (body.isEmpty()) {
        QVERIFY(f.notifier->posts.isEmpty());
        return;
    }
    QCOMPARE(f.notifier->posts,
             (QList<QPair<QString, QString>>{{QStringLiteral("Traffic spike"), body}}));
    QCOMPARE(alerted(f.prefsPath()).toMap(), (QVariantMap{{"spike|z1", "2025-03-01"}}));
}

void TestAlerts::rulesRunInOrderOverAllZones() {
    Fixture f;
    AppStore store(true, f.env());
    store.updatePrefs([](Prefs& p) { p.spikeAlerts = true; });
    // A paused zone has no certificate entry, but its sparkline is still checked.
    store.setZones({zone("a", "a.example"), zone("b", "b.example", true), zone("c", "c.example")});
    store.setCerts({{"a", CertInfo{false, f.clock.addDays(3)}},
                    {"c", CertInfo{false, f.clock.addDays(5)}},
                    {"gone", CertInfo{false, f.clock.addDays(1)}}});
    const std::vector<double> spike{100, 100, 100, 100, 500, 0};
    store.setSpark({{"a", spike}, {"b", spike}, {"gone", spike}});

    store.runAlerts();

    QStringList bodies;
    for (const auto& [title, body] : f.notifier->posts)
        bodies << body;
    QCOMPARE(bodies, (QStringList{"a.example certificate expires in 3 days.",
                                  "c.example certificate expires in 5 days.",
                                  "a.example is seeing 5.0x its usual hourly requests.",
                                  "b.example is seeing 5.0x its usual hourly requests."}));
}

void TestAlerts::oncePerUtcDay() {
    Fixture f;
    AppStore store(true, f.env());
    store.setZones({zone("z1", "shop.example")});
    store.setCerts({{"z1", CertInfo{false, f.clock.addDays(3)}}});

    store.runAlerts();
    store.runAlerts();
    QCOMPARE(f.notifier->posts.size(), 1);

    // 09:30 on 2 March at UTC+10 is still 1 March in UTC.
    f.clock = QDateTime(QDate(2025, 3, 2), QTime(9, 30), QTimeZone(10 * 3600));
    store.runAlerts();
    QCOMPARE(f.notifier->posts.size(), 1);

    // The UTC day changes at UTC midnight, whatever the local zone says.
    f.clock = QDateTime(QDate(2025, 3, 1), QTime(19, 0), QTimeZone(-5 * 3600));
    store.runAlerts();
    QCOMPARE(f.notifier->posts.size(), 2);
    QCOMPARE(f.notifier->posts.last().second,
             QStringLiteral("shop.example certificate expires in 2 days."));
    QCOMPARE(alerted(f.prefsPath()).toMap(), (QVariantMap{{"ssl|z1", "2025-03-02"}}));
    store.runAlerts();
    QCOMPARE(f.notifier->posts.size(), 2);
}

void TestAlerts::unreadableMemory_data() {
    QTest::addColumn<QVariant>("stored");

    QTest::newRow("a value that is no text")
        << QVariant(QVariantMap{{"ssl|z1", "2025-03-01"}, {"spike|z9", 5}});
    QTest::newRow("no map at all") << QVariant(QStringLiteral("ssl|z1=2025-03-01"));
    QTest::newRow("a list") << QVariant(QStringList{"ssl|z1", "2025-03-01"});
}

void TestAlerts::unreadableMemory() {
    QFETCH(QVariant, stored);

    Fixture f;
    {
        Defaults defaults(f.prefsPath());
        defaults.setValue(QStringLiteral("alerted"), stored);
        QVERIFY(defaults.sync());
    }
    AppStore store(true, f.env());
    store.setZones({zone("z1", "shop.example")});
    store.setCerts({{"z1", CertInfo{false, f.clock.addDays(3)}}});

    // The whole memory counts as empty: today's entry in it does not hold the alert back, and it
    // is written anew with texts only.
    store.runAlerts();
    QCOMPARE(f.notifier->posts.size(), 1);
    QCOMPARE(alerted(f.prefsPath()).toMap(), (QVariantMap{{"ssl|z1", "2025-03-01"}}));
    // The preferences themselves live under their own key and are untouched.
    Defaults defaults(f.prefsPath());
    QVERIFY(!defaults.value(QStringLiteral("prefs")));
}

void TestAlerts::noServiceLeavesTheDayOpen() {
    Fixture f;
    f.notifier->present = false;
    AppStore store(true, f.env());
    store.setZones({zone("z1", "shop.example")});
    store.setCerts({{"z1", CertInfo{false, f.clock.addDays(3)}}});

    store.runAlerts();
    QVERIFY(f.notifier->posts.isEmpty());
    QVERIFY(!alerted(f.prefsPath()).isValid());

    // Once a service is there, the alert comes, the same day.
    f.notifier->present = true;
    store.runAlerts();
    QCOMPARE(f.notifier->posts.size(), 1);
}

bool TestAlerts::delivered() {
    const QDBusMessage ask = QDBusMessage::createMethodCall(
        notifications, QStringLiteral("/org/freedesktop/Notifications"), notifications,
        QStringLiteral("GetCapabilities"));
    // Messages from one connection arrive in the order sent: when this answer is back, every
    // earlier notification has been handled.
    const QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(ask, 5000);
    return QTest::qWaitFor([&call] { return call.isFinished(); }) && !call.isError();
}

bool TestAlerts::busAnswered() {
    const QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    // The bus answers one connection's calls in order and sends its signals in between as they
    // happen: when this answer is back, the notifier has heard everything the bus said before.
    const QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(ask, 5000);
    if (!QTest::qWaitFor([&call] { return call.isFinished(); }) || call.isError())
        return false;
    QCoreApplication::processEvents();
    return true;
}

FakeNotifications* TestAlerts::registerFake(QDBusConnection& bus) {
    auto* fake = new FakeNotifications;
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), fake,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(notifications)) {
        delete fake;
        return nullptr;
    }
    return fake;
}

void TestAlerts::desktopService() {
    Fixture f;
    f.realNotifier = true;
    AppStore store(true, f.env());
    store.updatePrefs([](Prefs& p) { p.spikeAlerts = true; });
    store.setZones({zone("z1", "a&b<c>.example")});
    store.setCerts({{"z1", CertInfo{false, f.clock.addDays(3)}}});
    store.setSpark({{"z1", {100, 100, 100, 100, 400, 0}}});

    // No service on the bus: nothing is posted and the day stays open, before the bus has
    // answered and after.
    store.runAlerts();
    QVERIFY(busAnswered());
    store.runAlerts();
    QVERIFY(!alerted(f.prefsPath()).isValid());

    // A service comes up: the notifier sees it through its watch on the name.
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake"));
    const std::unique_ptr<FakeNotifications> fake(registerFake(bus));
    QVERIFY(fake);
    QVERIFY(busAnswered());

    store.runAlerts();
    store.runAlerts(); // the same day: nothing more
    // Switching an alert asks for no permission: there is none to ask on this desktop.
    store.updatePrefs([](Prefs& p) { p.sslAlerts = false; });
    QVERIFY(delivered());

    QCOMPARE(fake->calls.size(), 2);
    QCOMPARE(fake->calls.at(0).summary, QStringLiteral("Certificate expiring"));
    QCOMPARE(fake->calls.at(0).body,
             QStringLiteral("a&amp;b&lt;c&gt;.example certificate expires in 3 days."));
    QCOMPARE(fake->calls.at(1).summary, QStringLiteral("Traffic spike"));
    QCOMPARE(fake->calls.at(1).body,
             QStringLiteral("a&amp;b&lt;c&gt;.example is seeing 4.0x its usual hourly requests."));
    for (const FakeNotifications::Call& call : fake->calls) {
        QCOMPARE(call.app, QStringLiteral("Orvex"));
        QCOMPARE(call.replaces, 0u);
        QVERIFY(call.icon.isEmpty());
        QVERIFY(call.actions.isEmpty());
        // The desktop's own notification sound, by its name in the sound theme.
        QCOMPARE(call.hints, (QVariantMap{{QStringLiteral("sound-name"),
                                           QStringLiteral("message-new-instant")}}));
        QCOMPARE(call.timeout, -1);
    }

    // The service goes away: the next day's alert waits for it, its day unrecorded.
    QVERIFY(bus.unregisterService(notifications));
    QVERIFY(busAnswered());
    f.clock = f.clock.addDays(1);
    store.runAlerts();
    QCOMPARE(alerted(f.prefsPath()).toMap(),
             (QVariantMap{{"ssl|z1", "2025-03-01"}, {"spike|z1", "2025-03-01"}}));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake"));
    QCOMPARE(fake->calls.size(), 2);
}

// Signing in starts following the service, so the first refresh's alerts find it known.
void TestAlerts::firstAlertAfterSignIn() {
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake"));
    const std::unique_ptr<FakeNotifications> fake(registerFake(bus));
    QVERIFY(fake);

    Fixture f;
    f.realNotifier = true;
    const std::unique_ptr<AppStore> store = f.signedIn();
    QVERIFY(store);
    QVERIFY(busAnswered());
    store->setZones({zone("z1", "shop.example")});
    store->setCerts({{"z1", CertInfo{false, f.clock.addDays(3)}}});
    store->runAlerts();
    QVERIFY(delivered());
    QCOMPARE(fake->calls.size(), 1);
    QCOMPARE(alerted(f.prefsPath()).toMap(), (QVariantMap{{"ssl|z1", "2025-03-01"}}));

    bus.unregisterService(notifications);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake"));
}

QTEST_GUILESS_MAIN(TestAlerts)
#include "tst_alerts.moc"
