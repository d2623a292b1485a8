// The cache purge against the fake server: a running purge survives a mode change and the
// screen's showing, another zone's purge shows only on its own screen, a confirmed list and a
// tag go out as typed, cancelling or a zone gone during the alert sends nothing, and a token
// that may not purge.

#include "PurgeScreen.h"
#include "ServedZones.h"

#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Pills.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace purgetest;
using State = AppStore::PurgeState;

namespace {

QJsonObject bodyOf(const RecordedRequest& request) {
    return QJsonDocument::fromJson(request.body).object();
}

// A held purge reply of the fake server.
ScriptedReply heldPurge() {
    ScriptedReply reply = ScriptedReply::json(200, ServedZones::ok(R"({"id":"z1"})"));
    reply.hold = true;
    return reply;
}

// The purge screen of zone z1, whose purges the fake server accepts, without a notification.
PurgeView* showAcceptingPurge(ServedZones& s) {
    s.server.onJson("POST", ServedZones::api + "/zones/z1/purge_cache", 200,
                    ServedZones::ok(R"({"id":"z1"})"));
    s.h.store().updatePrefs([](Prefs& p) { p.purgeNotify = false; });
    return showPurge(s.h, QStringLiteral("z1"));
}

} // namespace

class TestPurgeFlows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runningPurgeSurvivesModeAndShow();
    void anotherZonesPurge();
    void confirmedList();
    void sentAsTyped();
    void cancelOrZoneGone();
    void refusedToken();
};

void TestPurgeFlows::runningPurgeSurvivesModeAndShow() {
    ServedZones s;
    QVERIFY(s.signIn({ServedZones::zone("z1", "shop.example")}));
    s.server.on("POST", ServedZones::api + "/zones/z1/purge_cache", heldPurge());
    s.h.store().updatePrefs([](Prefs& p) {
        p.purgeConfirm = false; // no alert: the first press purges
        p.purgeNotify = false;
    });
    PurgeView* view = showPurge(s.h, QStringLiteral("z1"));
    QVERIFY(view);
    QTest::mouseClick(view->purgeButton(), Qt::LeftButton);
    QVERIFY(s.h.fake().alerts.empty());
    QTRY_COMPARE(s.server.heldCount(), 1);
    s.h.settle();
    QCOMPARE(s.h.store().purgeState(), State::running(QStringLiteral("z1")));
    QCOMPARE(view->purgeButton()->title(), QStringLiteral("Purging\u2026"));
    QVERIFY(!view->purgeButton()->isEnabled());

    // Another mode, and the screen shown again: still running, the button still off.
    choose(view, 1);
    type(view, QStringLiteral("https://shop.example/a"));
    s.h.settle();
    QCOMPARE(s.h.store().purgeState(), State::running(QStringLiteral("z1")));
    QCOMPARE(view->purgeButton()->title(), QStringLiteral("Purging\u2026"));
    QVERIFY(!view->purgeButton()->isEnabled());
    QTest::mouseClick(view->purgeButton(), Qt::LeftButton);
    s.h.root().hide();
    s.h.show();
    QCOMPARE(s.h.store().purgeState(), State::running(QStringLiteral("z1")));
    QCOMPARE(s.requestsTo("POST", "/zones/z1/purge_cache").size(), 1);
    QCOMPARE(bodyOf(s.requestsTo("POST", "/zones/z1/purge_cache").first()),
             QJsonObject({{"purge_everything", true}}));

    // The outcome arrives: its note, and the button back for the current mode.
    s.server.release();
    QTRY_COMPARE(s.h.store().purgeState(),
                 State::done(QStringLiteral("z1"), QStringLiteral("Purged everything")));
    s.h.settle();
    QVERIFY(!view->doneNote()->isHidden());
    QCOMPARE(view->doneNote()->text()->text(), QStringLiteral("Purged everything"));
    QCOMPARE(view->purgeButton()->title(), QStringLiteral("Purge URLs"));
    QVERIFY(view->purgeButton()->isEnabled());

    // Shown again after it finished: the note goes.
    s.h.root().hide();
    s.h.show();
    QCOMPARE(s.h.store().purgeState(), State::idle());
    QVERIFY(view->doneNote()->isHidden());
}

// A purge of one zone shows only on its own screen: another zone's screen can purge meanwhile
// and shows neither "Purging…" nor the other's outcome.
void TestPurgeFlows::anotherZonesPurge() {
    ServedZones s;
    QVERIFY(s.signIn(
        {ServedZones::zone("z1", "shop.example"), ServedZones::zone("z2", "blog.example")}));
    s.server.on("POST", ServedZones::api + "/zones/z1/purge_cache", heldPurge());
    s.h.store().updatePrefs([](Prefs& p) {
        p.purgeConfirm = false;
        p.purgeNotify = false;
    });
    PurgeView* view = showPurge(s.h, QStringLiteral("z1"));
    QTest::mouseClick(view->purgeButton(), Qt::LeftButton);
    QTRY_COMPARE(s.server.heldCount(), 1);

    view = showPurge(s.h, QStringLiteral("z2"));
    QCOMPARE(view->zone().id, QStringLiteral("z2"));
    s.h.settle();
    QCOMPARE(view->purgeButton()->title(), QStringLiteral("Purge everything"));
    QVERIFY(view->purgeButton()->isEnabled());

    s.server.release();
    QTRY_COMPARE(s.h.store().purgeState().kind, State::Kind::done);
    s.h.settle();
    QVERIFY(view->doneNote()->isHidden());
    QCOMPARE(view->purgeButton()->title(), QStringLiteral("Purge everything"));

    // Back on the first zone's screen the outcome was seen elsewhere first: showing a screen
    // clears a finished purge, whoever's it was.
    view = showPurge(s.h, QStringLiteral("z1"));
    s.h.settle();
    QVERIFY(view->doneNote()->isHidden());
}

void TestPurgeFlows::confirmedList() {
    ServedZones s;
    QVERIFY(s.signIn({ServedZones::zone("z1", "shop.example")}));
    PurgeView* view = showAcceptingPurge(s);
    choose(view, 2);
    const QStringList hosts = numbered(QStringLiteral("h%1.shop.example"), 31);
    type(view, QStringLiteral(" ") + hosts.join(QStringLiteral("\r\n")) + QStringLiteral("\n\n"));
    s.h.fake().answers = {0};
    QTest::mouseClick(view->purgeButton(), Qt::LeftButton);
    QCOMPARE(s.h.fake().alerts.size(), std::size_t(1));
    const Alert& alert = s.h.fake().alerts[0];
    QCOMPARE(alert.message, QStringLiteral("Purge hostnames for shop.example?"));
    QVERIFY(alert.details.endsWith(QStringLiteral("h30.shop.example\n\u2026 and 1 more")));
    QCOMPARE(alert.detailedText, hosts.join('\n'));
    QTRY_COMPARE(s.h.store().purgeState(),
                 State::done(QStringLiteral("z1"), QStringLiteral("Purged 31 hostnames")));
    const QList<RecordedRequest> sent = s.requestsTo("POST", "/zones/z1/purge_cache");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(bodyOf(sent.first()), QJsonObject({{"hosts", QJsonArray::fromStringList(hosts)}}));
}

// A no-break space inside an item is part of it: it goes out as U+00A0, not as a space.
void TestPurgeFlows::sentAsTyped() {
    ServedZones s;
    QVERIFY(s.signIn({ServedZones::zone("z1", "shop.example")}));
    PurgeView* view = showAcceptingPurge(s);
    choose(view, 3);
    const QString tag = QStringLiteral("summer\u00a0sale");
    view->field()->editor()->setFocus();
    QTest::keyClicks(view->field()->editor(), tag);
    QCOMPARE(view->field()->text(), tag);
    s.h.fake().answers = {0};
    QTest::mouseClick(view->purgeButton(), Qt::LeftButton);
    QTRY_COMPARE(s.requestsTo("POST", "/zones/z1/purge_cache").size(), 1);
    const QJsonObject body = bodyOf(s.requestsTo("POST", "/zones/z1/purge_cache").first());
    QCOMPARE(body, QJsonObject({{"tags", QJsonArray{tag}}}));
}

void TestPurgeFlows::cancelOrZoneGone() {
    ServedZones s;
    QVERIFY(s.signIn({ServedZones::zone("z1", "shop.example")}));
    s.server.onJson("POST", ServedZones::api + "/zones/z1/purge_cache", 200,
                    ServedZones::ok(R"({"id":"z1"})"));
    const QPointer<PurgeView> view = showPurge(s.h, QStringLiteral("z1"));

    // Cancel: nothing sent, nothing changes.
    QTest::mouseClick(view->purgeButton(), Qt::LeftButton);
    QCOMPARE(s.h.fake().alerts.size(), std::size_t(1));
    QCOMPARE(s.h.fake().alerts[0].details, QStringLiteral("Every cached file will be removed."));
    QCOMPARE(s.h.store().purgeState(), State::idle());

    // The zone goes while the alert is open: the purge is confirmed for a zone no longer there.
    s.h.fake().answers = {0};
    s.h.fake().whileAsking = [&s] {
        s.h.store().setZones({});
        s.h.settle();
    };
    QTest::mouseClick(view->purgeButton(), Qt::LeftButton);
    s.h.fake().whileAsking = {};
    s.h.settle();
    QTest::qWait(50);
    QVERIFY(s.requestsTo("POST", "/zones/z1/purge_cache").isEmpty());
    QCOMPARE(s.h.store().purgeState(), State::idle());
    QVERIFY(!s.h.screen<PurgeView>()); // the route fell back to the domain list
}

void TestPurgeFlows::refusedToken() {
    ServedZones s;
    QVERIFY(s.signIn({ServedZones::zone("z1", "shop.example")}));
    s.server.onJson(
        "POST", ServedZones::api + "/zones/z1/purge_cache", 403,
        R"({"success":false,"errors":[{"code":10000,"message":"Authentication error"}],"messages":[],"result":null})");
    s.h.store().updatePrefs([](Prefs& p) { p.purgeConfirm = false; });
    PurgeView* view = showPurge(s.h, QStringLiteral("z1"));
    QTest::mouseClick(view->purgeButton(), Qt::LeftButton);
    QTRY_VERIFY(view->failedNote()->isVisibleTo(view));
    QCOMPARE(
        view->failedNote()->message(),
        QStringLiteral(
            "Token can't purge cache. Add Cache & Performance \u00b7 Cache Purge \u00b7 Purge."));
    QVERIFY(!view->purgeButton()->isEnabled()); // the right is known missing now
}

QTEST_MAIN(TestPurgeFlows)
#include "tst_purgeflows.moc"
