// The cache purge screen: how the typed lines become items, when the button is enabled, the
// confirmation's texts (a long list cut, all of it behind the details button), the URL limit,
// the figures at risk, the two preference switches (written only when flipped), and the purge
// against the fake server: a running purge survives a mode change and the screen's showing,
// cancelling or a zone gone during the alert sends nothing. Pictures:
// <build>/tests/screens/purge*.png.

#include "ScreenHarness.h"
#include "ServedZones.h"

#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Inputs.h"
#include "kit/Pills.h"
#include "platform/Defaults.h"
#include "screens/zone/LinesField.h"
#include "screens/zone/PurgeView.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QtTest>

using State = AppStore::PurgeState;
Q_DECLARE_METATYPE(AppStore::PurgeState)

namespace {

QStringList numbered(const QString& pattern, int n) {
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines.append(pattern.arg(i));
    return lines;
}

PurgeView* showPurge(screentest::Harness& h, const QString& zone = QStringLiteral("1")) {
    h.store().setRoute(route::Purge{zone});
    h.show();
    return h.screen<PurgeView>();
}

void type(PurgeView* view, const QString& text) {
    view->field()->editor()->setPlainText(text);
}

void choose(PurgeView* view, int mode) {
    QTest::mouseClick(view->modeSwitch()->segments()[mode], Qt::LeftButton);
}

QJsonObject bodyOf(const RecordedRequest& request) {
    return QJsonDocument::fromJson(request.body).object();
}

// A held purge reply of the fake server.
ScriptedReply heldPurge() {
    ScriptedReply reply = ScriptedReply::json(200, ServedZones::ok(R"({"id":"z1"})"));
    reply.hold = true;
    return reply;
}

} // namespace

class TestPurge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void items_data();
    void items();
    void canRun_data();
    void canRun();
    void confirmation_data();
    void confirmation();
    void modes();
    void urlLimit();
    void boxShowsThatItScrolls();
    void riskTile();
    void switchesWriteOnlyWhenFlipped();
    void runningPurgeSurvivesModeAndShow();
    void anotherZonesPurge();
    void confirmedList();
    void sentAsTyped();
    void cancelOrZoneGone();
    void refusedToken();
    void pictures();
    void flatPicture();
};

void TestPurge::items_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("blanks around, an empty line, a leading tab")
        << QStringLiteral("  alpha  \n\n\tbeta") << QStringList{"alpha", "beta"};
    QTest::newRow("only blanks and breaks")
        << QStringLiteral(" \t\n \r\n\u00a0\n") << QStringList{};
    QTest::newRow("CR LF like LF") << QStringLiteral("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("every break") << QStringLiteral("a\nb\vc\fd\re\u0085f\u2028g\u2029h")
                                 << QStringList{"a", "b", "c", "d", "e", "f", "g", "h"};
    QTest::newRow("inner blanks stay, duplicates stay")
        << QStringLiteral("a b\na b\n\u3000x\u2003") << QStringList{"a b", "a b", "x"};
    QTest::newRow("one line without a break")
        << QStringLiteral("https://example.com/a") << QStringList{"https://example.com/a"};
}

void TestPurge::items() {
    QFETCH(QString, input);
    QFETCH(QStringList, items);
    QCOMPARE(PurgeView::items(input), items);
}

void TestPurge::canRun_data() {
    QTest::addColumn<AppStore::PurgeState>("state");
    QTest::addColumn<bool>("right");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("enabled");
    const QStringList one{"a"};
    QTest::newRow("everything, nothing typed")
        << State::idle() << true << 0 << QStringList{} << true;
    QTest::newRow("running") << State::running("1") << true << 0 << one << false;
    QTest::newRow("no purge right") << State::idle() << false << 0 << one << false;
    QTest::newRow("URLs without lines") << State::idle() << true << 1 << QStringList{} << false;
    QTest::newRow("tags with a line") << State::idle() << true << 3 << one << true;
    QTest::newRow("after a success")
        << State::done("1", "Purged 1 URL") << true << 1 << one << true;
    QTest::newRow("after a failure") << State::failed("1", "x") << true << 2 << one << true;
}

void TestPurge::canRun() {
    QFETCH(AppStore::PurgeState, state);
    QFETCH(bool, right);
    QFETCH(int, mode);
    QFETCH(QStringList, items);
    QFETCH(bool, enabled);
    QCOMPARE(PurgeView::canRun(state, right, mode, items), enabled);
}

void TestPurge::confirmation_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("detailed");
    const QString zone = QStringLiteral("shop.example");
    QTest::newRow("everything") << 0 << QStringList{"ignored"}
                                << "Purge everything for shop.example?"
                                << "Every cached file will be removed." << QString();
    QTest::newRow("hostnames") << 2 << QStringList{"www.shop.example", "cdn.shop.example"}
                               << "Purge hostnames for shop.example?"
                               << "www.shop.example\ncdn.shop.example" << QString();
    const QStringList thirty = numbered(QStringLiteral("https://shop.example/%1"), 30);
    QTest::newRow("30 URLs, all listed")
        << 1 << thirty << "Purge URLs for shop.example?" << thirty.join('\n') << QString();
    const QStringList tags = numbered(QStringLiteral("tag-%1"), 32);
    QTest::newRow("32 tags: 30 and the rest behind the details")
        << 3 << tags << "Purge tags for shop.example?"
        << tags.mid(0, 30).join('\n') + QStringLiteral("\n\u2026 and 2 more") << tags.join('\n');
}

void TestPurge::confirmation() {
    QFETCH(int, mode);
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    QFETCH(QString, details);
    QFETCH(QString, detailed);
    const Alert alert = PurgeView::confirmation(mode, QStringLiteral("shop.example"), lines);
    QCOMPARE(alert.message, message);
    QCOMPARE(alert.details, details);
    QCOMPARE(alert.detailedText, detailed);
    QCOMPARE(alert.buttons, (QStringList{"Purge", "Cancel"}));
    QCOMPARE(alert.cancelIndex(), 1);
}

void TestPurge::modes() {
    screentest::Harness h;
    h.sampleAccount();
    PurgeView* view = showPurge(h);
    QVERIFY(view);
    QCOMPARE(view->modeSwitch()->selected(), 0);
    QVERIFY(!view->everythingNote()->isHidden());
    QVERIFY(view->field()->isHidden() || !view->field()->isVisibleTo(view));
    QCOMPARE(view->purgeButton()->title(), QStringLiteral("Purge everything"));
    QVERIFY(view->purgeButton()->isEnabled()); // nothing to type in this mode
    QVERIFY(!view->lockNote()->isHidden());

    choose(view, 1);
    QCOMPARE(view->mode(), 1);
    QCOMPARE(view->modeSwitch()->selected(), 1);
    QVERIFY(view->everythingNote()->isHidden());
    QVERIFY(view->field()->isVisibleTo(view));
    QCOMPARE(view->fieldLabel()->left()->text(), QStringLiteral("URLS"));
    QCOMPARE(view->fieldLabel()->right()->text(), QStringLiteral("ONE PER LINE"));
    QCOMPARE(view->hintNote()->text()->text(),
             QStringLiteral("Up to 30 URLs per request. Use full URLs including the scheme."));
    QCOMPARE(view->purgeButton()->title(), QStringLiteral("Purge URLs"));
    QVERIFY(!view->purgeButton()->isEnabled());
    QVERIFY(!view->field()->placeholder().isEmpty());

    // Typed lines stay across modes and through store changes; blanks alone enable nothing.
    view->field()->setFocus();
    QTest::keyClicks(view->field()->editor(), QStringLiteral("   "));
    QVERIFY(!view->purgeButton()->isEnabled());
    QTest::keyClicks(view->field()->editor(), QStringLiteral("www.shop.example"));
    QVERIFY(view->purgeButton()->isEnabled());
    choose(view, 2);
    h.store().setLoading(true);
    h.settle();
    QCOMPARE(h.screen<PurgeView>(), view);
    QCOMPARE(view->field()->text(), QStringLiteral("   www.shop.example"));
    QCOMPARE(view->purgeButton()->title(), QStringLiteral("Purge hostnames"));
    QCOMPARE(view->fieldLabel()->left()->text(), QStringLiteral("HOSTNAMES"));
    QVERIFY(view->lockNote()->isVisibleTo(view));

    // Without the purge right the button stays off whatever is typed.
    h.store().setCap(QStringLiteral("Cache purge"), CapState::none);
    h.settle();
    QVERIFY(!view->purgeButton()->isEnabled());

    QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
    QCOMPARE(h.store().route(), Route(route::Overview{QStringLiteral("1")}));
}

// More lines than the box shows: a mark at its trailing edge says so, and moves with the view.
void TestPurge::boxShowsThatItScrolls() {
    screentest::Harness h;
    h.sampleAccount();
    PurgeView* view = showPurge(h);
    choose(view, 1);
    LinesField* field = view->field();
    type(view, numbered(QStringLiteral("https://acmestudio.dev/%1"), 2).join('\n'));
    h.settle();
    QVERIFY(field->scrollMark()->isHidden());

    type(view, numbered(QStringLiteral("https://acmestudio.dev/%1"), 12).join('\n'));
    h.settle();
    QVERIFY(!field->scrollMark()->isHidden());
    const auto markAt = [field](qreal y) {
        QImage image(field->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        field->render(&image);
        const QRect mark = field->scrollMark()->geometry();
        return image.pixelColor(int((mark.center().x() + 0.5) * 2),
                                int((mark.top() + y * mark.height()) * 2));
    };
    // At the top: the mark at the top of its track, none at the bottom.
    field->editor()->verticalScrollBar()->setValue(0);
    QVERIFY(markAt(0.1).red() < 240);
    QVERIFY(markAt(0.95).red() > 250);
    // Scrolled to the end: the other way round.
    field->editor()->verticalScrollBar()->setValue(field->editor()->verticalScrollBar()->maximum());
    QVERIFY(markAt(0.1).red() > 250);
    QVERIFY(markAt(0.95).red() < 240);
}

void TestPurge::urlLimit() {
    screentest::Harness h;
    h.sampleAccount();
    PurgeView* view = showPurge(h);
    choose(view, 1);
    type(view, numbered(QStringLiteral("https://acmestudio.dev/%1"), 31).join('\n'));
    QTest::mouseClick(view->purgeButton(), Qt::LeftButton);
    QVERIFY(h.fake().alerts.empty()); // refused before anything is asked
    QCOMPARE(h.store().purgeState(),
             State::failed(
                 QStringLiteral("1"),
                 QStringLiteral("Cloudflare accepts up to 30 URLs per request. You entered 31.")));
    h.settle();
    QVERIFY(!view->failedNote()->isHidden());
    QCOMPARE(view->failedNote()->message(),
             QStringLiteral("Cloudflare accepts up to 30 URLs per request. You entered 31."));
    QCOMPARE(view->field()->text().count(QLatin1Char('\n')), qsizetype(30)); // the input stays

    // Choosing a mode clears the note; 30 URLs go on to the alert.
    choose(view, 1);
    h.settle();
    QVERIFY(view->failedNote()->isHidden());
    type(view, numbered(QStringLiteral("https://acmestudio.dev/%1"), 30).join('\n'));
    QTest::mouseClick(view->purgeButton(), Qt::LeftButton);
    QCOMPARE(h.fake().alerts.size(), std::size_t(1));
    QCOMPARE(h.fake().alerts[0].message, QStringLiteral("Purge URLs for acmestudio.dev?"));
}

void TestPurge::riskTile() {
    screentest::Harness h;
    h.sampleAccount();
    PurgeView* view = showPurge(h);
    QVERIFY(view->riskTile()->isVisibleTo(view));
    QCOMPARE(view->riskRate()->text(), QStringLiteral("91.3% cache hit rate"));
    QCOMPARE(view->riskCount()->text(), QStringLiteral("About 168.2K cached requests a day"));

    Loadable<ZoneStats> zero;
    zero.value = ZoneStats{};
    h.store().setStats({{AppStore::statsKey(QStringLiteral("1"), StatRange::h24), zero}});
    h.settle();
    QCOMPARE(view->riskRate()->text(), QStringLiteral("0.0% cache hit rate"));
    QCOMPARE(view->riskCount()->text(), QStringLiteral("About 0 cached requests a day"));

    choose(view, 3);
    QVERIFY(!view->riskTile()->isVisibleTo(view));
    choose(view, 0);
    QVERIFY(view->riskTile()->isVisibleTo(view));

    Loadable<ZoneStats> loading;
    loading.loading = true;
    h.store().setStats({{AppStore::statsKey(QStringLiteral("1"), StatRange::h24), loading}});
    h.settle();
    QVERIFY(!view->riskTile()->isVisibleTo(view));
}

void TestPurge::switchesWriteOnlyWhenFlipped() {
    screentest::Harness::Options options;
    options.persist = true;
    screentest::Harness h(options);
    // A zone and a token, without writing any preference.
    h.store().setHasToken(true);
    h.store().setZones(
        {screentest::sampleZone(QStringLiteral("1"), QStringLiteral("acmestudio.dev"),
                                QStringLiteral("Pro"), QStringLiteral("active"), false)});
    PurgeView* view = showPurge(h);
    QVERIFY(view->confirmSwitch()->isOn());
    QVERIFY(view->notifySwitch()->isOn());
    h.store().setLoading(true);
    h.settle();
    QVERIFY(!QFile::exists(h.prefsPath())); // showing and syncing wrote nothing

    QTest::mouseClick(view->confirmSwitch(), Qt::LeftButton);
    QVERIFY(!h.store().prefs().purgeConfirm);
    {
        Defaults saved(h.prefsPath());
        const Prefs prefs = Prefs::load(saved);
        QVERIFY(!prefs.purgeConfirm);
        QVERIFY(prefs.purgeNotify);
    }
    QTest::mouseClick(view->notifySwitch(), Qt::LeftButton);
    {
        Defaults saved(h.prefsPath());
        QVERIFY(!Prefs::load(saved).purgeNotify);
    }

    // Changed elsewhere: the switch follows.
    h.store().updatePrefs([](Prefs& p) { p.purgeConfirm = true; });
    h.settle();
    QVERIFY(view->confirmSwitch()->isOn());
    QCOMPARE(view->confirmSwitch()->accessibleName(), QStringLiteral("Confirm before purging"));
    QCOMPARE(view->notifySwitch()->accessibleName(), QStringLiteral("Notify when finished"));
}

void TestPurge::runningPurgeSurvivesModeAndShow() {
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
void TestPurge::anotherZonesPurge() {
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

void TestPurge::confirmedList() {
    ServedZones s;
    QVERIFY(s.signIn({ServedZones::zone("z1", "shop.example")}));
    s.server.onJson("POST", ServedZones::api + "/zones/z1/purge_cache", 200,
                    ServedZones::ok(R"({"id":"z1"})"));
    s.h.store().updatePrefs([](Prefs& p) { p.purgeNotify = false; });
    PurgeView* view = showPurge(s.h, QStringLiteral("z1"));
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
void TestPurge::sentAsTyped() {
    ServedZones s;
    QVERIFY(s.signIn({ServedZones::zone("z1", "shop.example")}));
    s.server.onJson("POST", ServedZones::api + "/zones/z1/purge_cache", 200,
                    ServedZones::ok(R"({"id":"z1"})"));
    s.h.store().updatePrefs([](Prefs& p) { p.purgeNotify = false; });
    PurgeView* view = showPurge(s.h, QStringLiteral("z1"));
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

void TestPurge::cancelOrZoneGone() {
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

void TestPurge::refusedToken() {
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

void TestPurge::pictures() {
    screentest::Harness h;
    h.sampleAccount();
    showPurge(h);
    h.savePng(QStringLiteral("purge"));

    screentest::Harness done;
    done.sampleAccount();
    PurgeView* view = showPurge(done);
    choose(view, 1);
    type(view, QStringLiteral(
                   "https://acmestudio.dev/css/site.css\nhttps://acmestudio.dev/img/hero.jpg"));
    done.store().setPurgeState(State::done(QStringLiteral("1"), QStringLiteral("Purged 2 URLs")));
    done.savePng(QStringLiteral("purge-done"));

    screentest::Harness empty;
    empty.sampleAccount();
    view = showPurge(empty);
    choose(view, 3);
    empty.store().setPurgeState(State::failed(
        QStringLiteral("1"),
        QStringLiteral("Cloudflare accepts up to 30 URLs per request. You entered 31.")));
    empty.savePng(QStringLiteral("purge-tags-failed"));
}

void TestPurge::flatPicture() {
    // As the screenshot mode lays screens out: the body unscrolled, from the top.
    QVERIFY(
        screentest::saveFlatPng(route::Purge{QStringLiteral("1")}, QStringLiteral("purge-flat")));
}

QTEST_MAIN(TestPurge)
#include "tst_purge.moc"
