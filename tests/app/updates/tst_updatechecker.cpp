// The update front end: updates off (the notice), and the live channel's own updater against a
// release feed served by the fake server (newer, same, older, malformed, unreachable), its
// running state, and automatic checks at most once a day, remembered across runs.

#include "app/updates/UpdateChecker.h"
#include "core/AppStore.h"
#include "support/Await.h"
#include "support/FakeServer.h"

#include "RecordingPresenter.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

// Tests set up a fake feed reply and a Live environment, build an UpdateChecker from it and start
// a check. They then compare the checker's own state, the requests the server counted, and what
// the presenter was told, offered or asked to open. The reply has to be scripted before the check
// starts, and Live must outlive the checker because the environment's clock function reads from
// it. Time moves only when a test assigns the clock, and a second checker built from the same Live
// stands for the next run of the program, since the settings file is all they share on disk. The
// metatype lets an outcome kind travel as a data column.
Q_DECLARE_METATYPE(UpdateOutcome::Kind)

namespace {

const QByteArray feedPath = "/orvex/feed.json";
// The page is the same whatever version a feed names, so a feed for 2.0 still points here and
// tests can compare against this one value.
const QString pageUrl = QStringLiteral("https://releases.example.org/orvex/1.5.0");

QByteArray feedBody(const QString& version) {
    // Both placeholders are filled in a single call, so a percent sign inside the version is not
    // substituted again. The version goes in without JSON escaping, so callers must pass text free
    // of quotes and backslashes.
    return QStringLiteral(R"({"version":"%1","url":"%2"})").arg(version, pageUrl).toUtf8();
}

// A live checker of version 1.4.2 reading the fake server's feed, with its own clock, settings
// file and presenter; automatic checks wait an hour after creation, longer than any test.
struct Live {
    explicit Live(const QString& feed, bool enabled = true) {
        env.enabled = enabled;
        env.version = QStringLiteral("1.4.2");
        // A null string gives an empty URL, which is how unusableFeedCannotCheck makes a checker
        // without a feed.
        env.feed = QUrl(feed);
        // The fake server and closedAddress use plain http on loopback, which the checker refuses
        // unless this is set.
        env.allowLoopbackHttp = true;
        // The function reads the member through this, so a later assignment to clock is seen by a
        // checker that already exists. A copied Live would still read the clock of the object it
        // was copied from.
        env.now = [this] { return clock; };
        // This only names the file and creates nothing, so its existence later proves that a
        // setting was written.
        env.settingsPath = dir.filePath(QStringLiteral("orvex.conf"));
        env.presenter = presenter;
        env.timeout = std::chrono::seconds(10);
        // Keeps the automatic check from adding requests or messages to the counts;
        // dueCheckRunsByItself sets it to zero instead.
        env.firstCheckDelay = std::chrono::hours(1);
    }

    // Each Live has its own directory, removed with it, so neither a remembered check nor a
    // setting leaks from one test or data row into the next.
    QTemporaryDir dir;
    // The clock stands still between assignments, so recorded check times can be compared for
    // exact equality.
    QDateTime clock = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
    UpdateChecker::Environment env;
};

// An address on the loopback interface where nothing listens.
QString closedAddress() {
    QTcpServer server;
    // Port 0 asks the system for any free port. An empty result means that listening failed, and
    // the caller has to check for it.
    if (!server.listen(QHostAddress::LocalHost, 0))
        return {};
    // Read before closing, because a server that no longer listens reports port 0.
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1/feed.json").arg(port);
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. The class has no fields, so every test builds its
// own server and environment.
class TestUpdateChecker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void offShowsNoticeAndNeverChecks();
    void liveOutcomes_data();
    void liveOutcomes();
    void unreachableFeed();
    void offerOpensOnlyWhenAccepted_data();
    void offerOpensOnlyWhenAccepted();
    void backgroundCheckSpeaksOnlyOfNewer_data();
    void backgroundCheckSpeaksOnlyOfNewer();
    void noCheckWhileOneRuns();
    void unusableFeedCannotCheck();
    void lastCheckRememberedAcrossRuns();
    void automaticChecksSetting();
    void dueCheckRunsByItself();
};

void TestUpdateChecker::offShowsNoticeAndNeverChecks() {
    FakeServer server;
    // The feed offers 9.0 against the running 1.4.2, so a checker that did read it would have
    // something to offer. That gives the empty request and offer lists below their meaning.
    server.onJson("GET", feedPath, 200, feedBody(QStringLiteral("9.0")));
    Live live(server.origin() + QString::fromLatin1(feedPath), false);
    UpdateChecker checker(live.env);
    QSignalSpy changed(&checker, &UpdateChecker::changed);

    QVERIFY(!checker.isEnabled());
    // The command stays available while updates are off, because using it is what brings up the
    // notice.
    QVERIFY(checker.canCheck());
    QVERIFY(!checker.automaticallyChecks());
    QCOMPARE(checker.nextAutomaticCheck(), std::nullopt);
    // The setting is refused: it stays false, emits no changed signal and writes no settings file,
    // as the checks at the end confirm.
    checker.setAutomaticallyChecks(true);
    QVERIFY(!checker.automaticallyChecks());

    // Asked twice to show that the notice comes up on every request, not just the first.
    checker.checkForUpdates();
    checker.checkForUpdates();
    QCOMPARE(live.presenter->informed.size(), 2);
    QCOMPARE(live.presenter->informed.at(0).first,
             QStringLiteral("Updates are off in test builds"));
    QCOMPARE(live.presenter->informed.at(0).second,
             QStringLiteral("This development copy never installs release builds. Rebuild it to "
                            "get the latest code."));
    QVERIFY(checker.canCheck());

    // Runs the event loop once, so that work a check might have queued gets its chance before the
    // requests are counted.
    QTest::qWait(0);
    QCOMPARE(server.requests().size(), 0);
    QCOMPARE(changed.size(), 0);
    QVERIFY(live.presenter->offered.isEmpty());
    QVERIFY(!QFile::exists(*live.env.settingsPath));
}

void TestUpdateChecker::liveOutcomes_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<UpdateOutcome::Kind>("kind");
    QTest::addColumn<QString>("shown"); // the message shown to the user
    QTest::addColumn<QString>("detail");

    using K = UpdateOutcome::Kind;
    const QString newer = QStringLiteral("Orvex %1 is available");
    const QString current = QStringLiteral("Orvex is up to date");
    // The text names the running version, not the one in the feed, so the row with the older
    // 1.3.99 expects it too.
    const QString sameDetail = QStringLiteral("Version 1.4.2 is the newest version.");
    const QString failed = QStringLiteral("Couldn't check for updates");
    const QString unreadable = QStringLiteral("The update feed could not be read: it does not "
                                              "name a version and an https release page.");

    QTest::newRow("newer") << 200 << feedBody("1.5.0") << K::available << newer.arg("1.5.0")
                           << "You have version 1.4.2. Open the release page to get the new "
                              "version?";
    // As text "1.4.10" sorts before "1.4.2", because 1 comes before 2 in the third part. As
    // numbers 10 is greater than 2, so it is an update.
    QTest::newRow("newer by number, not by text")
        << 200 << feedBody("1.4.10") << K::available << newer.arg("1.4.10")
        << "You have version 1.4.2. Open the release page to get the new version?";
    QTest::newRow("same") << 200 << feedBody("1.4.2") << K::upToDate << current << sameDetail;
    QTest::newRow("same, more parts")
        << 200 << feedBody("1.4.2.0") << K::upToDate << current << sameDetail;
    // The second part decides, 3 against 4, before the 99 is looked at.
    QTest::newRow("older") << 200 << feedBody("1.3.99") << K::upToDate << current << sameDetail;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>moved</html>") << K::failed << failed
                              << unreadable;
    // The JSON and the version are acceptable here, so the scheme of the page alone causes the
    // failure.
    QTest::newRow("http page") << 200 << QByteArray(R"({"version":"9.0","url":"http://e.org/9"})")
                               << K::failed << failed << unreadable;
    // The raw string needs the delimiter j, because the body itself contains a parenthesis
    // followed by a quote, which would end a plain one.
    QTest::newRow("script page") << 200
                                 << QByteArray(R"j({"version":"9.0","url":"javascript:alert(1)"})j")
                                 << K::failed << failed << unreadable;
    QTest::newRow("version not numeric")
        << 200 << QByteArray(R"({"version":"9.0-rc1","url":"https://e.org/9"})") << K::failed
        << failed << unreadable;
    // Apart from its 70000 bytes of padding this is a valid feed for a newer version, so only its
    // size can make it fail.
    QTest::newRow("too large") << 200
                               << (QByteArray(R"({"version":"9.0","url":"https://e.org/9","x":")") +
                                   QByteArray(70000, 'a') + QByteArray(R"("})"))
                               << K::failed << failed << unreadable;
    // The status is reported ahead of the body, which would otherwise give the unreadable message.
    QTest::newRow("not found") << 404 << QByteArray("{}") << K::failed << failed
                               << "The update feed answered with HTTP status 404.";
}

void TestUpdateChecker::liveOutcomes() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(UpdateOutcome::Kind, kind);
    QFETCH(QString, shown);
    QFETCH(QString, detail);

    FakeServer server;
    server.onJson("GET", feedPath, status, body);
    Live live(server.origin() + QString::fromLatin1(feedPath));
    // Declining keeps the opened list empty even in the rows where a newer version is offered.
    live.presenter->acceptOffers = false;
    UpdateChecker checker(live.env);
    QVERIFY(checker.canCheck());

    // With true, as for a check by hand, every outcome is shown to the user. With false only a
    // newer version is, as backgroundCheckSpeaksOnlyOfNewer shows.
    const UpdateOutcome outcome = await(checker.check(true));
    QCOMPARE(outcome.kind, kind);
    QCOMPARE(server.count("GET", feedPath), 1);
    QCOMPARE(server.requests().at(0).header("accept"), QByteArray("application/json"));

    const auto& said =
        kind == UpdateOutcome::Kind::available ? live.presenter->offered : live.presenter->informed;
    // One message in both lists together, and one in the expected list, means that the other list
    // is empty.
    QCOMPARE(live.presenter->offered.size() + live.presenter->informed.size(), 1);
    QCOMPARE(said.size(), 1);
    QCOMPARE(said.at(0).first, shown);
    QCOMPARE(said.at(0).second, detail);
    if (kind == UpdateOutcome::Kind::available)
        QCOMPARE(outcome.page, QUrl(pageUrl));
    QVERIFY(live.presenter->opened.isEmpty()); // declined, or nothing to open
    QVERIFY(checker.canCheck());
}

void TestUpdateChecker::unreachableFeed() {
    const QString address = closedAddress();
    QVERIFY(!address.isEmpty());
    Live live(address);
    UpdateChecker checker(live.env);

    const UpdateOutcome outcome = await(checker.check(true));
    QCOMPARE(outcome.kind, UpdateOutcome::Kind::failed);
    // Only the beginning is fixed. The rest comes from the network layer and can differ between
    // systems, so it is not compared word for word.
    QVERIFY2(outcome.message.startsWith(QStringLiteral("The update feed could not be reached: ")),
             qPrintable(outcome.message));
    // The fixed beginning is 38 characters long, so more than 40 means that a reason was added.
    QVERIFY(outcome.message.size() > 40); // the network's own reason follows
    QCOMPARE(live.presenter->informed.size(), 1);
    QCOMPARE(live.presenter->informed.at(0).first, QStringLiteral("Couldn't check for updates"));
    QCOMPARE(live.presenter->informed.at(0).second, outcome.message);
    QVERIFY(live.presenter->opened.isEmpty());
    QVERIFY(checker.canCheck());
}

void TestUpdateChecker::offerOpensOnlyWhenAccepted_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("declined") << false;
}

void TestUpdateChecker::offerOpensOnlyWhenAccepted() {
    QFETCH(bool, accept);
    FakeServer server;
    server.onJson("GET", feedPath, 200, feedBody(QStringLiteral("2.0")));
    Live live(server.origin() + QString::fromLatin1(feedPath));
    live.presenter->acceptOffers = accept;
    UpdateChecker checker(live.env);

    checker.checkForUpdates();
    // checkForUpdates returns before the reply arrives, so the offer has to be waited for.
    QTRY_COMPARE(live.presenter->offered.size(), 1);
    // Not waited for: once the offer has been seen, an accepted page must already have been
    // opened.
    QCOMPARE(live.presenter->opened, accept ? QList<QUrl>{QUrl(pageUrl)} : QList<QUrl>{});
    QVERIFY(live.presenter->informed.isEmpty());
    QCOMPARE(server.requests().size(), 1); // the feed only: the page is never fetched
}

void TestUpdateChecker::backgroundCheckSpeaksOnlyOfNewer_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("offers");
    QTest::newRow("newer") << 200 << feedBody("1.5") << 1;
    QTest::newRow("same") << 200 << feedBody("1.4.2") << 0;
    // A lone brace is cut-off JSON. It fails like the server error, and neither may disturb the
    // user.
    QTest::newRow("malformed") << 200 << QByteArray("{") << 0;
    QTest::newRow("server error") << 500 << QByteArray("{}") << 0;
}

void TestUpdateChecker::backgroundCheckSpeaksOnlyOfNewer() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, offers);
    FakeServer server;
    server.onJson("GET", feedPath, status, body);
    Live live(server.origin() + QString::fromLatin1(feedPath));
    UpdateChecker checker(live.env);

    // Picks the rows that fail: "malformed" has no quote after its brace, and "server error" has
    // status 500. The expectation must be set before the check, and only for these rows, because
    // Qt Test fails a test whose expected message never comes.
    if (status != 200 || !body.startsWith("{\""))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Update check failed: "));
    await(checker.check(false));
    QCOMPARE(live.presenter->offered.size(), offers);
    QVERIFY(live.presenter->informed.isEmpty());
}

void TestUpdateChecker::noCheckWhileOneRuns() {
    FakeServer server;
    ScriptedReply held = ScriptedReply::json(200, feedBody(QStringLiteral("1.4.2")));
    // The server keeps the request unanswered until release() is called, which holds the check in
    // its running state.
    held.hold = true;
    server.on("GET", feedPath, held);
    Live live(server.origin() + QString::fromLatin1(feedPath));
    UpdateChecker checker(live.env);
    QSignalSpy changed(&checker, &UpdateChecker::changed);

    checker.checkForUpdates();
    // Once the server holds the request, the check is certainly under way and the state below can
    // be tested without a race.
    QTRY_COMPARE(server.heldCount(), 1);
    QVERIFY(!checker.canCheck());
    // The first signal marks the start of the check; the second, after the release, marks its end.
    QCOMPARE(changed.size(), 1);

    // Asked again while it runs: nothing more starts.
    const UpdateOutcome second = await(checker.check(true));
    // The refused call completes at once with notRun instead of waiting for the check in progress.
    QCOMPARE(second.kind, UpdateOutcome::Kind::notRun);
    checker.checkForUpdates();
    QCOMPARE(server.count("GET", feedPath), 1);

    server.release();
    QTRY_VERIFY(checker.canCheck());
    QCOMPARE(changed.size(), 2);
    // Just one message appears, so the two requests made in the meantime did not queue messages of
    // their own.
    QTRY_COMPARE(live.presenter->informed.size(), 1);
    QCOMPARE(live.presenter->informed.at(0).first, QStringLiteral("Orvex is up to date"));
    QCOMPARE(server.count("GET", feedPath), 1);
}

void TestUpdateChecker::unusableFeedCannotCheck() {
    FakeServer server;
    server.onJson("GET", feedPath, 200, feedBody(QStringLiteral("9.0")));
    // Two feeds that cannot be used: none at all, and a working http one that is refused once the
    // loopback exception is off.
    for (const QString& feed : {QString(), server.origin() + QString::fromLatin1(feedPath)}) {
        Live live(feed);
        live.env.allowLoopbackHttp = false; // as in the program: http is refused
        UpdateChecker checker(live.env);
        // Updates count as enabled here. Unlike in a build with updates off, though, checking is
        // unavailable and asking for it shows no notice.
        QVERIFY(checker.isEnabled());
        QVERIFY(!checker.canCheck());
        QVERIFY(!checker.automaticallyChecks());
        checker.setAutomaticallyChecks(true);
        QVERIFY(!checker.automaticallyChecks());
        checker.checkForUpdates();
        QCOMPARE(await(checker.check(true)).kind, UpdateOutcome::Kind::notRun);
        QVERIFY(live.presenter->informed.isEmpty());
    }
    QTest::qWait(0);
    QCOMPARE(server.requests().size(), 0);
}

void TestUpdateChecker::lastCheckRememberedAcrossRuns() {
    FakeServer server;
    server.onJson("GET", feedPath, 200, feedBody(QStringLiteral("1.4.2")));
    Live live(server.origin() + QString::fromLatin1(feedPath));
    // A copy, because the clock itself is moved further down.
    const QDateTime first = live.clock;
    {
        // The inner scope destroys this checker before the next is built, so the next one can know
        // the time only from the settings file.
        UpdateChecker checker(live.env);
        QVERIFY(checker.automaticallyChecks());
        QCOMPARE(checker.lastCheck(), std::nullopt);
        QCOMPARE(checker.nextAutomaticCheck(), first); // never checked: due now
        await(checker.check(false));
        QCOMPARE(checker.lastCheck(), first);
        QCOMPARE(checker.nextAutomaticCheck(), first.addDays(1));
    }

    // The next run knows it: one day after the last check, not before.
    live.clock = first.addSecs(3600);
    // The clock now reads 11:00 on the same day, so the next check stays at 10:00 on the following
    // day.
    UpdateChecker later(live.env);
    QCOMPARE(later.lastCheck(), first);
    QCOMPARE(later.nextAutomaticCheck(), first.addDays(1));
    live.clock = first.addDays(2);
    // The due time, one day after the first check, has passed by now. The answer is the present
    // moment, not a time in the past.
    QCOMPARE(later.nextAutomaticCheck(), live.clock);
    // A last check in the future (the clock was set back) does not postpone the next one.
    live.clock = first.addDays(-3);
    QCOMPARE(later.nextAutomaticCheck(), live.clock);
}

void TestUpdateChecker::automaticChecksSetting() {
    FakeServer server;
    // No reply is scripted because no check runs in this test; only the setting is exercised.
    Live live(server.origin() + QString::fromLatin1(feedPath));
    {
        UpdateChecker checker(live.env);
        QSignalSpy changed(&checker, &UpdateChecker::changed);
        QVERIFY(checker.automaticallyChecks());
        checker.setAutomaticallyChecks(false);
        QVERIFY(!checker.automaticallyChecks());
        // With automatic checks off there is no next time at all, even though no check was ever
        // made.
        QCOMPARE(checker.nextAutomaticCheck(), std::nullopt);
        QCOMPARE(changed.size(), 1);
        QVERIFY(checker.canCheck()); // a check by hand still runs
    }
    UpdateChecker next(live.env);
    QVERIFY(!next.automaticallyChecks());
    next.setAutomaticallyChecks(true);
    // The previous checker is still alive here, so the setting must be stored as soon as it
    // changes, not when the checker is destroyed.
    UpdateChecker third(live.env);
    QVERIFY(third.automaticallyChecks());
}

void TestUpdateChecker::dueCheckRunsByItself() {
    FakeServer server;
    server.onJson("GET", feedPath, 200, feedBody(QStringLiteral("1.6")));
    Live live(server.origin() + QString::fromLatin1(feedPath));
    // Set before the checker is built. With no earlier check on record one is due at once, so it
    // starts without being asked.
    live.env.firstCheckDelay = std::chrono::milliseconds(0);
    UpdateChecker checker(live.env);

    QTRY_COMPARE(live.presenter->offered.size(), 1);
    QCOMPARE(live.presenter->offered.at(0).first, QStringLiteral("Orvex 1.6 is available"));
    QCOMPARE(server.count("GET", feedPath), 1);
    // The automatic check records its time as well, which moves the next one a day ahead and
    // leaves the count at one request.
    QCOMPARE(checker.lastCheck(), live.clock);
    QCOMPARE(checker.nextAutomaticCheck(), live.clock.addDays(1));
}

QTEST_MAIN(TestUpdateChecker)
#include "tst_updatechecker.moc"
