// Purging a zone's cache against the fake API: each kind's body and label, the progress state,
// the "Cache purge" row, the notification, and every kind of failure.

#include "ZoneFixture.h"

using namespace zonefix;

// Lets the enum be stored in a QVariant, which QTest needs for the "kind" column and QFETCH.
Q_DECLARE_METATYPE(AppStore::PurgeKind)

namespace {

// Without the API prefix, as f.onJson takes it. f.server.script and the recorded targets need api
// in front.
const QByteArray purgePath = "/zones/z1/purge_cache";

// The first zone's purge is answered with success once the server is told to release it.
void holdPurge(Fixture& f) {
    // A held reply stays on the server until release(), and heldCount() tells when the request has
    // arrived. This gives a test a fixed point at which to change the token or start another
    // purge.
    ScriptedReply held = ScriptedReply::json(200, ok("{}"));
    held.hold = true;
    f.server.script("POST", api + purgePath, {held});
}

} // namespace

// Each test signs in through the fixture, scripts the answer of the purge endpoint and runs
// purge(). It then checks the places an outcome shows up: the purge state, the "Cache purge" row
// and the notifier's posts. Tests of overlapping work keep the task, wait until the server holds
// its request, change something, and only then release the answer.
class TestPurge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kinds_data();
    void kinds();
    void notificationSwitch();
    void failures_data();
    void failures();
    void runningAndNoToken();
    void lateOutcomeIsDropped_data();
    void lateOutcomeIsDropped();
    void laterZoneOwnsTheState();
};

void TestPurge::kinds_data() {
    // The label is the part shared by the state and the notification: "3 URLs" gives "Purged 3
    // URLs" and "shop.example: purged 3 URLs."
    QTest::addColumn<AppStore::PurgeKind>("kind");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("label");

    using K = AppStore::PurgeKind;
    // The second URL has a query and a space, so any encoding or tidying on the way would change
    // the body.
    const QStringList urls{"https://shop.example/a", "https://shop.example/b?x=1 2",
                           "https://shop.example/c"};
    QTest::newRow("everything, the items not sent")
        << K::everything << QStringList{"ignored"} << QJsonObject{{"purge_everything", true}}
        << "everything";
    QTest::newRow("one URL") << K::files << QStringList{urls.first()}
                             << QJsonObject{{"files", QJsonArray{urls.first()}}} << "1 URL";
    QTest::newRow("three URLs, in order and unchanged")
        << K::files << urls << QJsonObject{{"files", QJsonArray::fromStringList(urls)}} << "3 URLs";
    QTest::newRow("two hostnames")
        << K::hosts << QStringList{"a.shop.example", "b.shop.example"}
        << QJsonObject{{"hosts", QJsonArray{"a.shop.example", "b.shop.example"}}} << "2 hostnames";
    QTest::newRow("one tag") << K::tags << QStringList{"blog"}
                             << QJsonObject{{"tags", QJsonArray{"blog"}}} << "1 tag";
    // An empty list is not treated as a special case: the request goes out with an empty array,
    // and the label takes the plural.
    QTest::newRow("zero tags") << K::tags << QStringList{} << QJsonObject{{"tags", QJsonArray{}}}
                               << "0 tags";
}

void TestPurge::kinds() {
    QFETCH(AppStore::PurgeKind, kind);
    QFETCH(QStringList, items);
    QFETCH(QJsonObject, body);
    QFETCH(QString, label);

    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    f.onJson("POST", purgePath, 200, ok(R"({"id":"z1"})"));

    await(store->purge(shop(), kind, items));

    // Exactly one request, so signing in must have left none on record.
    QCOMPARE(f.server.requests().size(), 1);
    const RecordedRequest& sent = f.server.requests().first();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.target, api + purgePath);
    QCOMPARE(bodyOf(sent), body);
    QCOMPARE(store->purgeState(), AppStore::PurgeState::done("z1", "Purged " + label));
    // A purge that worked proves the right, so the row goes to edit without a separate check.
    QCOMPARE(capState(*store, "Cache purge"), CapState::edit);
    QCOMPARE(f.notifier->posts, (QList<QPair<QString, QString>>{
                                    {"Cache purged", "shop.example: purged " + label + "."}}));
}

void TestPurge::notificationSwitch() {
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    // A success envelope is enough, also without a result.
    f.onJson("POST", purgePath, 200, ok("null"));
    // Turns off the post only; the state and the row must still record the purge.
    store->updatePrefs([](Prefs& p) { p.purgeNotify = false; });

    await(store->purge(shop(), AppStore::PurgeKind::everything, {}));
    QCOMPARE(store->purgeState(), AppStore::PurgeState::done("z1", "Purged everything"));
    QCOMPARE(capState(*store, "Cache purge"), CapState::edit);
    QVERIFY(f.notifier->posts.isEmpty());
}

void TestPurge::failures_data() {
    QTest::addColumn<int>("status"); // 0: the connection drops
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message"); // empty: any text
    QTest::addColumn<CapState>("row");

    // One text for all refusals of permission. It replaces the API's own message and tells the
    // user which right to add.
    const QString denied =
        QStringLiteral("Token can't purge cache. Add Cache & Performance · Cache Purge · Purge.");
    QTest::newRow("403") << 403 << refused(0, "Forbidden") << denied << CapState::none;
    QTest::newRow("401") << 401 << refused(0, "Invalid token") << denied << CapState::none;
    QTest::newRow("400 with code 10000")
        << 400 << refused(10000, "Authentication error") << denied << CapState::none;
    // The HTTP status alone is not enough: a 200 whose envelope carries 9109 is a refusal like the
    // 403.
    QTest::newRow("200 with code 9109")
        << 200 << refused(9109, "Unauthorized") << denied << CapState::none;
    // The request was at fault, not the token, so the API's message is passed on and the row stays
    // unknown.
    QTest::newRow("400 with another code: the API's message")
        << 400 << refused(1012, "Request must contain one of files, tags or hosts")
        << "Request must contain one of files, tags or hosts" << CapState::unknown;
    QTest::newRow("400 without code")
        << 400 << refused(0, "Bad request") << "Bad request" << CapState::unknown;
    // An object and null are accepted as results in the tests above; an array is not, even in a
    // success envelope.
    QTest::newRow("a result of the wrong kind")
        << 200 << ok("[1]") << "Unexpected response from Cloudflare" << CapState::unknown;
    QTest::newRow("a network failure: its description")
        << 0 << QByteArray() << "" << CapState::unknown;
}

void TestPurge::failures() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(CapState, row);

    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    ScriptedReply reply = ScriptedReply::json(status, body);
    // Status 0 stands for no answer at all. The error text then comes from the network layer, so
    // the test only asks that there is one.
    reply.drop = status == 0;
    f.server.script("POST", api + purgePath, {reply});

    await(store->purge(shop(), AppStore::PurgeKind::files, {"https://shop.example/"}));

    const AppStore::PurgeState state = store->purgeState();
    QCOMPARE(state.kind, AppStore::PurgeState::Kind::failed);
    if (message.isEmpty())
        QVERIFY(!state.message.isEmpty());
    else
        QCOMPARE(state.message, message);
    QCOMPARE(capState(*store, "Cache purge"), row);
    // Only a known refusal blocks further purges. After a network failure or a bad request the row
    // is still unknown, and the user may try again.
    QCOMPARE(store->canPurge(), row != CapState::none);
    QVERIFY(f.notifier->posts.isEmpty());
}

void TestPurge::runningAndNoToken() {
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    holdPurge(f);

    QCoro::Task<> purge = store->purge(shop(), AppStore::PurgeKind::hosts, {"a", "b"});
    // Set before the first wait, so the progress shows as soon as the purge is started.
    QCOMPARE(store->purgeState(), AppStore::PurgeState::running("z1"));
    // The request has to reach the server before the sign-out; otherwise this would not be a purge
    // that was really carried out.
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));
    // The token went away meanwhile: its outcome is not recorded for what came after, but the
    // purge was carried out, and the notification says so.
    await(store->signOut());
    f.server.release();
    await(std::move(purge));
    QCOMPARE(store->purgeState(), AppStore::PurgeState::idle());
    QCOMPARE(capState(*store, "Cache purge"), CapState::unknown);
    QCOMPARE(f.notifier->posts.size(), 1);

    // Without a token nothing is sent and the state stays.
    f.server.clearRequests();
    // Some state other than idle, so that a reset by the ignored purge would show.
    store->setPurgeState(AppStore::PurgeState::done("z1", "Purged 2 hostnames"));
    await(store->purge(shop(), AppStore::PurgeKind::everything, {}));
    QVERIFY(f.server.requests().isEmpty());
    QCOMPARE(store->purgeState(), AppStore::PurgeState::done("z1", "Purged 2 hostnames"));
}

// A purge answered after another token was applied: "Cache purge" and the purge state stay as
// the new token has them, whatever the answer.
void TestPurge::lateOutcomeIsDropped_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("purged") << QByteArray("ok");
    QTest::newRow("refused") << QByteArray("403");
}

void TestPurge::lateOutcomeIsDropped() {
    QFETCH(QByteArray, answer);
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    // The column is only a marker: "ok" picks the success reply, anything else the 403.
    ScriptedReply held = answer == "ok" ? ScriptedReply::json(200, ok("{}"))
                                        : ScriptedReply::json(403, refused(0, "Forbidden"));
    held.hold = true;
    f.server.script("POST", api + purgePath, {held});

    QCoro::Task<> purge = store->purge(shop(), AppStore::PurgeKind::everything, {});
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));
    // The other token must be in place before the release, so that the answer arrives in a later
    // session than the one that asked.
    QVERIFY(f.change(*store, false));
    f.server.release();
    await(std::move(purge));

    QCOMPARE(store->purgeState(), AppStore::PurgeState::idle());
    // Neither outcome may leak into the new session: the success would give edit here, the 403
    // none.
    QCOMPARE(capState(*store, "Cache purge"), CapState::unknown);
    QVERIFY(store->canPurge());
    QCOMPARE(store->tokenLabel(), QStringLiteral("Read-only token"));
}

// The state names the zone it is for; a purge of another zone started meanwhile owns it, and
// the first one's outcome leaves it alone (its right and its notification still count).
void TestPurge::laterZoneOwnsTheState() {
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    // Only z1 is held. z2 is answered at once, so the later purge ends before the earlier one.
    holdPurge(f);
    f.onJson("POST", "/zones/z2/purge_cache", 200, ok("{}"));

    QCoro::Task<> first = store->purge(shop(), AppStore::PurgeKind::everything, {});
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));
    QCOMPARE(store->purgeState().zoneID, QStringLiteral("z1"));
    await(store->purge(zone("z2", "b.example"), AppStore::PurgeKind::everything, {}));
    QCOMPARE(store->purgeState(), AppStore::PurgeState::done("z2", "Purged everything"));

    f.server.release();
    await(std::move(first));
    QCOMPARE(store->purgeState(), AppStore::PurgeState::done("z2", "Purged everything"));
    // Both purges belong to the same token, so the first one's success still counts for the row,
    // unlike after a change of token.
    QCOMPARE(capState(*store, "Cache purge"), CapState::edit);
    QCOMPARE(f.notifier->posts.size(), 2);
}

QTEST_GUILESS_MAIN(TestPurge)
#include "tst_purge.moc"
