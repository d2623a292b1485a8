// What the token may do: the DNS-edit probe and the full permission probe against the fake API
// (status and code of each answer against the state they record), the counter of running
// probes, and the rows' summaries.

#include "ZoneFixture.h"

#include <QSignalSpy>

using namespace zonefix;

namespace {

// Both paths come without the api prefix: script() needs it put in front, while requestsTo() takes
// them as they are.
const QByteArray probePath = "/zones/z1/dns_records/00000000000000000000000000000000";
const QByteArray purgePath = "/zones/z1/purge_cache";

// An answer by name: "ok" (a success envelope), "drop" (the connection closes; the network
// layer may send the request once more), "redirect" (to another origin, which is not followed),
// "garbage" (a body that is no JSON), or "<status>" / "<status>/<code>" (a refusal).
ScriptedReply answer(const QByteArray& name, const QByteArray& okResult = "{}") {
    // okResult goes only into this envelope, and the other names ignore it. In the allFail rows of
    // fullProbe the "garbage" reply for Tunnels therefore does not carry the "[]" passed along
    // with it.
    if (name == "ok")
        return ScriptedReply::json(200, ok(okResult));
    // The status is 200 on purpose, so that the unreadable body is the one thing wrong with the
    // reply.
    if (name == "garbage")
        return ScriptedReply::text(200, "<html>busy</html>", "text/html");
    ScriptedReply reply;
    if (name == "redirect") {
        reply.status = 302;
        reply.headers.append({QByteArray("Location"), QByteArray("http://elsewhere.invalid/")});
        return reply;
    }
    if (name == "drop") {
        reply.drop = true;
        return reply;
    }
    // The code is optional: "400/10000" gives status 400 and code 10000, while "400" has one part
    // and gets code 0, which the rows call no code. The status need not be an error: "200/9109" is
    // a refusal sent with 200. A misspelt name is not caught, as toInt() turns it into status 0.
    const QByteArrayList parts = name.split('/');
    const qint64 code = parts.size() > 1 ? parts.at(1).toLongLong() : 0;
    return ScriptedReply::json(parts.at(0).toInt(), refused(code, "Refused"));
}

// The titles must equal those of the store's rows to the letter, since setCap() ignores a title it
// does not know.
const QString dnsRow = QStringLiteral("DNS editing");
const QString productsRow = QStringLiteral("R2, Workers, Pages, Tunnels");
const QString purgeRow = QStringLiteral("Cache purge");

} // namespace

// A slot ending in _data fills the table for the slot it is named after, which Qt Test then runs
// once per row. The tests share no state: each builds its own Fixture, declared before the store
// so that the store, which works with the fixture's environment, is destroyed first.
class TestCapabilities : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dnsProbe_data();
    void dnsProbe();
    void dnsProbeAsksOnce();
    void dnsProbeAfterTokenChange();
    void dnsProbeAfterAccountChange();
    void dnsEditRow();
    void fullProbe_data();
    void fullProbe();
    void fullProbeWithoutZones();
    void fullProbeAfterTokenChange();
    void fullProbeAfterAccountChange();
    void overlappingProbes();
    void tokenLabel_data();
    void tokenLabel();
    void setCapWithUnknownTitle();
};

// The rows with status 400 show that the status alone does not decide: without a code the zone
// counts as editable, with 10000 or 9109 as read-only. 401 and 403 need no code to mean read-only.
void TestCapabilities::dnsProbe_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("editable"); // -1: nothing recorded, else 0 or 1

    QTest::newRow("404 with another code: editable") << QByteArray("404/81044") << 1;
    QTest::newRow("400 without code: editable") << QByteArray("400") << 1;
    QTest::newRow("500: editable") << QByteArray("500") << 1;
    QTest::newRow("an unreadable reply: editable") << QByteArray("garbage") << 1;
    QTest::newRow("403 without code: read-only") << QByteArray("403") << 0;
    QTest::newRow("401: read-only") << QByteArray("401") << 0;
    QTest::newRow("400 with code 10000: read-only") << QByteArray("400/10000") << 0;
    QTest::newRow("400 with code 9109: read-only") << QByteArray("400/9109") << 0;
    // A success, a closed connection and a redirect prove neither right. The zone must then have
    // no entry at all, because an entry, even false, would keep it from being asked again.
    QTest::newRow("success: nothing") << QByteArray("ok") << -1;
    QTest::newRow("a network failure: nothing") << QByteArray("drop") << -1;
    QTest::newRow("a redirect elsewhere: nothing") << QByteArray("redirect") << -1;
}

// One scripted reply is followed into three views of the same finding: the map entry, canEditDNS()
// and the row.
void TestCapabilities::dnsProbe() {
    QFETCH(QByteArray, reply);
    QFETCH(int, editable);

    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    f.server.script("PATCH", api + probePath, {answer(reply)});

    await(store->probeDNSEdit("z1"));

    const QList<RecordedRequest> sent = f.requestsTo(probePath);
    // No count is compared here, because after "drop" the network layer may have sent the request
    // twice. The first one is looked at instead.
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.first().method, QByteArray("PATCH"));
    // The probe must not change a record, so its body is an object that names no member.
    QCOMPARE(sent.first().body, QByteArray("{}"));
    QCOMPARE(sent.first().query, QByteArray());
    // contains() is needed here: value() gives false for a missing zone too, which would look like
    // read-only.
    if (editable < 0) {
        QVERIFY(!store->dnsEdit().contains("z1"));
        QCOMPARE(capState(*store, dnsRow), CapState::unknown);
        return;
    }
    QCOMPARE(store->dnsEdit().value("z1"), bool(editable));
    QCOMPARE(store->canEditDNS("z1"), bool(editable));
    // For the read-only rows this is the check that proves an entry was written. Without one the
    // two checks above would still see false, but the row would be unknown instead of none.
    QCOMPARE(capState(*store, dnsRow), editable ? CapState::edit : CapState::none);
}

// One 403 is scripted for two calls. The first records false, and that entry makes the second
// return without a request.
void TestCapabilities::dnsProbeAsksOnce() {
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    f.server.script("PATCH", api + probePath, {answer("403")});
    await(store->probeDNSEdit("z1"));
    await(store->probeDNSEdit("z1"));
    QCOMPARE(f.requestsTo(probePath).size(), 1);

    // A failure that proves nothing leaves the zone to be asked again.
    const QByteArray other = "/zones/z2/dns_records/00000000000000000000000000000000";
    // The first call uses up the redirect and records nothing, so the second is sent as well and
    // gets the 404, whose code 1032 counts as editable.
    f.server.script("PATCH", api + other, {answer("redirect"), answer("404/1032")});
    await(store->probeDNSEdit("z2"));
    QVERIFY(!store->dnsEdit().contains("z2"));
    await(store->probeDNSEdit("z2"));
    QCOMPARE(store->dnsEdit().value("z2"), true);
}

// Taken in time, the 403 would mark z1 as read-only. The reply is held until the token is gone,
// and must then leave no trace.
void TestCapabilities::dnsProbeAfterTokenChange() {
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    ScriptedReply held = answer("403");
    held.hold = true;
    f.server.script("PATCH", api + probePath, {held});

    QCoro::Task<> probe = store->probeDNSEdit("z1");
    // qWaitFor() runs the event loop until the request has reached the server. Signing out earlier
    // could stop the probe before it is sent, and no late answer would be tested.
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));
    await(store->signOut());
    f.server.release();
    await(std::move(probe));
    QVERIFY(store->dnsEdit().isEmpty());
    QCOMPARE(capState(*store, dnsRow), CapState::unknown);
}

// The zones of another account were chosen while the probe waited: its answer is not recorded.
void TestCapabilities::dnsProbeAfterAccountChange() {
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    Fixture::twoAccounts(*store);
    ScriptedReply held = answer("403");
    held.hold = true;
    f.server.script("PATCH", api + probePath, {held});

    QCoro::Task<> probe = store->probeDNSEdit("z1");
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));
    // true stands for an account switch, false for a token switch. It has to happen while the
    // reply is held: without it the 403 would be recorded as usual.
    QVERIFY(f.change(*store, true));
    f.server.release();
    await(std::move(probe));
    QVERIFY(store->dnsEdit().isEmpty());
    QCOMPARE(capState(*store, dnsRow), CapState::unknown);
}

// The entries are set by hand, so no request is needed to see how they combine into the row.
void TestCapabilities::dnsEditRow() {
    Fixture f;
    AppStore store(false, f.env());
    store.setDNSEdit("a", true);
    store.setDNSEdit("b", false);
    // One editable zone is enough for the row.
    QCOMPARE(capState(store, dnsRow), CapState::edit);
    QVERIFY(store.canEditDNS("a"));
    QVERIFY(!store.canEditDNS("b"));
    // A zone that was never asked about counts as not editable.
    QVERIFY(!store.canEditDNS("c"));
    // Now no zone is editable, but answers are known, so the row is none and not unknown.
    store.setDNSEdit("a", false);
    QCOMPARE(capState(store, dnsRow), CapState::none);
}

// The entries of lists stand in the order of the paths in fullProbe. One success among them makes
// the products row read; if the four fail, it is none, even though one of them failed in
// transport. The purge row is stricter: a transport failure leaves it as it was.
void TestCapabilities::fullProbe_data() {
    QTest::addColumn<bool>("account");
    QTest::addColumn<QByteArrayList>("lists"); // R2, Workers, Pages, Tunnels
    QTest::addColumn<QByteArray>("purge");
    QTest::addColumn<CapState>("products");
    QTest::addColumn<CapState>("purgeRight");

    // One failure of each kind: a refusal, a closed connection, a server error and an unreadable
    // body.
    const QByteArrayList allFail{"403", "drop", "500", "garbage"};
    // A purge refused with 400 and no code still shows the right to purge, whereas 401, 403 or the
    // codes 10000 and 9109 show that it is missing.
    QTest::newRow("all lists fail; purge refused with 400 and no code")
        << true << allFail << QByteArray("400") << CapState::none << CapState::edit;
    QTest::newRow("one empty list is enough; purge 401")
        << true << QByteArrayList{"403", "403", "ok", "403"} << QByteArray("401") << CapState::read
        << CapState::none;
    QTest::newRow("every list; purge succeeds")
        << true << QByteArrayList{"ok", "ok", "ok", "ok"} << QByteArray("ok") << CapState::read
        << CapState::edit;
    QTest::newRow("purge 400 with code 10000")
        << true << allFail << QByteArray("400/10000") << CapState::none << CapState::none;
    QTest::newRow("purge 403") << true << allFail << QByteArray("403") << CapState::none
                               << CapState::none;
    // The code counts even when the status says success.
    QTest::newRow("purge 200 with code 9109")
        << true << allFail << QByteArray("200/9109") << CapState::none << CapState::none;
    // Unchanged means unknown here, the state this row has in a store that has not probed yet.
    QTest::newRow("purge fails in transport: unchanged")
        << true << allFail << QByteArray("drop") << CapState::none << CapState::unknown;
    QTest::newRow("purge redirected elsewhere: unchanged")
        << true << allFail << QByteArray("redirect") << CapState::none << CapState::unknown;
    // Without an account the products cannot be asked for, but the DNS-edit and purge probes need
    // only a zone and still run.
    QTest::newRow("no account: no list asked, the row kept")
        << false << QByteArrayList{} << QByteArray("400") << CapState::unknown << CapState::edit;
}

void TestCapabilities::fullProbe() {
    QFETCH(bool, account);
    QFETCH(QByteArrayList, lists);
    QFETCH(QByteArray, purge);
    QFETCH(CapState, products);
    QFETCH(CapState, purgeRight);

    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    // The account id is "a/1". Its slash has to arrive as %2F, or the id would become two path
    // segments and the scripted paths would not match.
    const QByteArrayList paths{"/accounts/a%2F1/r2/buckets", "/accounts/a%2F1/workers/scripts",
                               "/accounts/a%2F1/pages/projects", "/accounts/a%2F1/cfd_tunnel"};
    // The results go with the paths by index. The R2 list sits in an object under "buckets", the
    // other three are bare arrays.
    const QByteArrayList results{R"({"buckets":[]})", "[]", "[]", "[]"};
    // The loop runs over lists, not paths: in the row without an account lists is empty and
    // nothing is scripted.
    for (qsizetype i = 0; i < lists.size(); ++i)
        f.server.script("GET", api + paths.at(i), {answer(lists.at(i), results.at(i))});
    f.server.script("PATCH", api + probePath, {answer("404/1032")});
    f.server.script("POST", api + purgePath, {answer(purge)});
    if (account)
        store->setAccounts({Account{"a/1", "Acme"}});
    // The second zone is there to expose a probe sent to the wrong zone: its paths are missing
    // from those allowed at the end.
    store->setZones({zone("z1"), zone("z2")});

    QCoro::Task<> probe = store->probeCapabilities();
    // The task is kept instead of awaited at once, because probing() has to be true as soon as the
    // call returns, before a reply can arrive.
    QVERIFY(store->probing());
    await(std::move(probe));
    QVERIFY(!store->probing());

    QCOMPARE(capState(*store, productsRow), products);
    QCOMPARE(capState(*store, purgeRow), purgeRight);
    QCOMPARE(capState(*store, dnsRow), CapState::edit);
    // Each list once (a dropped connection may be tried twice by the network layer).
    for (const QByteArray& path : paths)
        QCOMPARE(f.requestsTo(path).isEmpty(), !account);
    if (account)
        QCOMPARE(f.requestsTo(paths.at(3)).first().query, QByteArray("is_deleted=false"));
    // The DNS-edit probe and the purge probe both go to the first zone only.
    QCOMPARE(f.requestsTo(probePath).size(), 1);
    const QList<RecordedRequest> purges = f.requestsTo(purgePath);
    // After "drop" the purge may have been sent twice, so its count is left open.
    QVERIFY(!purges.isEmpty());
    QCOMPARE(purges.first().method, QByteArray("POST"));
    QCOMPARE(purges.first().body, QByteArray("{}"));
    // Nothing else may have been sent. mid() cuts the api prefix off, since paths are stored
    // without it.
    for (const RecordedRequest& r : f.server.requests())
        QVERIFY2(paths.contains(r.path.mid(api.size())) || r.path == api + probePath ||
                     r.path == api + purgePath,
                 r.path.constData());
}

// A store that has just signed in has neither account nor zones, so there is nothing to ask and
// the rows stay unknown.
void TestCapabilities::fullProbeWithoutZones() {
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    await(store->probeCapabilities());
    QVERIFY(f.server.requests().isEmpty());
    QCOMPARE(capState(*store, dnsRow), CapState::unknown);
    QCOMPARE(capState(*store, purgeRow), CapState::unknown);
    QVERIFY(!store->probing());

    // Without a token nothing runs, and the counter is not touched.
    await(store->signOut());
    // The spy is made after the sign-out, so that signals from the sign-out itself are not
    // counted.
    QSignalSpy changes(store.get(), &AppStore::changed);
    await(store->probeCapabilities());
    QCOMPARE(changes.count(), 0);
}

void TestCapabilities::fullProbeAfterTokenChange() {
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    ScriptedReply held = answer("ok", R"({"buckets":[]})");
    held.hold = true;
    f.server.script("GET", api + "/accounts/a1/r2/buckets", {held});
    f.server.script("POST", api + purgePath, {answer("ok")});
    store->setAccounts({Account{"a1", "Acme"}});
    store->setZones({zone("z1")});

    QCoro::Task<> probe = store->probeCapabilities();
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));
    await(store->signOut());
    // Zones have to be present again here. Otherwise the missing DNS-edit and purge requests could
    // be explained by the lack of a zone instead of the changed token.
    store->setZones({zone("z1")}); // as if the next token's zones were already there
    f.server.release();
    await(std::move(probe));

    // The released R2 list is a success and would have turned the products row to read.
    QCOMPARE(store->caps(), AppStore::defaultCaps());
    QCOMPARE(f.requestsTo(probePath).size(), 0);
    QCOMPARE(f.requestsTo(purgePath).size(), 0);
    QVERIFY(!store->probing());
}

// Another account was chosen while the account's product lists were asked for: no row is
// written and no further probe is sent.
void TestCapabilities::fullProbeAfterAccountChange() {
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    ScriptedReply held = answer("ok", R"({"buckets":[]})");
    held.hold = true;
    f.server.script("GET", api + "/accounts/a1/r2/buckets", {held});
    f.server.script("POST", api + purgePath, {answer("ok")});
    Fixture::twoAccounts(*store);
    store->setZones({zone("z1")});

    QCoro::Task<> probe = store->probeCapabilities();
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));
    QVERIFY(f.change(*store, true));
    store->setZones({zone("z1")}); // as if the new account's zones were already there
    const CapState products = capState(*store, productsRow); // as the new account's loads left it
    // The counts below must cover only what is sent after the release, not what the account switch
    // caused.
    f.server.clearRequests();
    f.server.release();
    await(std::move(probe));

    QCOMPARE(capState(*store, productsRow), products);
    QCOMPARE(f.requestsTo(probePath).size(), 0);
    QCOMPARE(f.requestsTo(purgePath).size(), 0);
    QCOMPARE(capState(*store, purgeRow), CapState::unknown);
    QVERIFY(!store->probing());
}

void TestCapabilities::overlappingProbes() {
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    store->setZones({zone("z1")});
    store->setDNSEdit("z1", true); // known: no DNS-edit probe
    ScriptedReply first = answer("ok");
    first.hold = true;
    // The answers go out in the order of the requests: the first probe gets the held success, the
    // second the 401. With no account set and z1 already known, the purge is the one request each
    // probe sends.
    f.server.script("POST", api + purgePath, {first, answer("401")});

    QCoro::Task<> a = store->probeCapabilities();
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));
    await(store->probeCapabilities());
    // The second has ended; the first still runs.
    QVERIFY(store->probing());
    // The 401 of the second probe is recorded while the first still waits.
    QCOMPARE(capState(*store, purgeRow), CapState::none);
    f.server.release();
    await(std::move(a));
    QVERIFY(!store->probing());
    // The answer that arrives last wins, although its request was sent first: the row goes from
    // none to edit.
    QCOMPARE(capState(*store, purgeRow), CapState::edit);
}

// The label and canPurge() read the purge row differently. The label speaks of purging only for
// edit, while canPurge() is false only for none, so an unknown or read row gives "Read-only token"
// and still allows a purge.
void TestCapabilities::tokenLabel_data() {
    QTest::addColumn<CapState>("purge");
    QTest::addColumn<CapState>("dns");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("canPurge");

    QTest::newRow("both") << CapState::edit << CapState::edit << "Purge + DNS edit" << true;
    QTest::newRow("purge, DNS unknown")
        << CapState::edit << CapState::unknown << "Purge enabled" << true;
    QTest::newRow("DNS only, purge missing")
        << CapState::none << CapState::edit << "DNS edit enabled" << false;
    QTest::newRow("neither, purge unknown")
        << CapState::unknown << CapState::none << "Read-only token" << true;
    QTest::newRow("purge read") << CapState::read << CapState::read << "Read-only token" << true;
}

void TestCapabilities::tokenLabel() {
    QFETCH(CapState, purge);
    QFETCH(CapState, dns);
    QFETCH(QString, label);
    QFETCH(bool, canPurge);

    Fixture f;
    AppStore store(false, f.env());
    store.setCap(purgeRow, purge);
    store.setCap(dnsRow, dns);
    QCOMPARE(store.tokenLabel(), label);
    QCOMPARE(store.canPurge(), canPurge);
}

void TestCapabilities::setCapWithUnknownTitle() {
    Fixture f;
    AppStore store(false, f.env());
    QSignalSpy changes(&store, &AppStore::changed);
    // Only the capital P differs from the real title. Had it matched, the row would be none and
    // canPurge() false.
    store.setCap(QStringLiteral("Cache Purge"), CapState::none); // titles compare exactly
    QCOMPARE(store.caps(), AppStore::defaultCaps());
    QCOMPARE(changes.count(), 0);
    QVERIFY(store.canPurge());
    QCOMPARE(store.tokenLabel(), QStringLiteral("Read-only token"));
}

// A QCoreApplication is enough: it provides the event loop that the network and qWaitFor() need,
// without a display.
QTEST_GUILESS_MAIN(TestCapabilities)
#include "tst_capabilities.moc"
