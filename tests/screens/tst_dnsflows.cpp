// The DNS list and the record editor against the fake server: what is sent on show, a save
// that returns to the list with the record replaced, a refused save that keeps the form, one
// request per user action (double clicks, Return, held replies), a late save that leaves the
// screen the user went on to alone, the bodies the editor's saves send (pasted line breaks left
// out), deleting from the list and from the editor (cancelled, refused, held, the zone gone while
// asking, the editor of a record whose delete runs), and the export.

#include "ScreenHarness.h"

#include "core/StoreFixture.h"
#include "kit/Buttons.h"
#include "kit/Inputs.h"
#include "kit/PaintedList.h"
#include "kit/Pills.h"
#include "kit/Text.h"
#include "screens/zone/DNSRecordView.h"
#include "screens/zone/DNSView.h"
#include "screens/zone/RecordField.h"
#include "support/Await.h"
#include "support/FakeServer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using fixture::api;
using fixture::ok;
using fixture::refused;

namespace {

// The id the fake zone is given in the constructor below. kRecords spells the same "z1" out in its
// path, so the two must change together.
const QString kZone = QStringLiteral("z1");
const QByteArray kRecords = api + "/zones/z1/dns_records";

// Leaves proxied and priority out when the record has none, instead of writing null. The r4 TXT
// record therefore gives an object with only id, type, name, content and ttl.
QByteArray recordJson(const DNSRecord& r) {
    QJsonObject o{
        {"id", r.id}, {"type", r.type}, {"name", r.name}, {"content", r.content}, {"ttl", r.ttl}};
    if (r.proxied)
        o.insert("proxied", *r.proxied);
    if (r.priority)
        o.insert("priority", *r.priority);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

DNSRecord record(const QString& id, const QString& type, const QString& name,
                 const QString& content, std::optional<bool> proxied = std::nullopt,
                 qint64 ttl = 1) {
    return screentest::sampleRecord(id, type, name, content, proxied, ttl);
}

// Tests pick these records by index as well as by id, so the order matters: [0] is r1, [1] is r2,
// [2] is r3. r1 is proxied yet has a TTL of 300, so a save that sends 1 can be told from one that
// copies the record. r2 has the zone name in it twice, and r3 is the one with a priority. Counts
// such as 3 after a delete or 5 after a create start from these four.
std::vector<DNSRecord> sampleRecords() {
    DNSRecord mx = record("r3", "MX", "example.com", "mail.example.com", std::nullopt, 3600);
    mx.priority = 10;
    return {record("r1", "A", "www.example.com", "192.0.2.1", true, 300),
            record("r2", "A", "a.example.com.example.com", "192.0.2.2", false, 300), mx,
            record("r4", "TXT", "example.com", "v=spf1 -all", std::nullopt, 3600)};
}

// Takes the reply by value and hands it back marked, so it can wrap a temporary inside a script
// list. The request then counts in heldCount() and stays unanswered until release(), which lets a
// test look at the state while a request runs.
ScriptedReply held(ScriptedReply reply) {
    reply.hold = true;
    return reply;
}

ScriptedReply delayed(ScriptedReply reply, int ms) {
    reply.delayMs = ms;
    return reply;
}

// Records what the export hands over.
class RecordingSink : public ExportSink {
public:
    // Joins name and text with a bar, so one string comparison checks both and the length of the
    // list tells how many exports were handed over.
    QCoro::Task<std::optional<QString>> save(QString suggestedName, QString text) override {
        saved.append(suggestedName + QLatin1Char('|') + text);
        co_return std::nullopt;
    }
    void failed(QString description) override { failures.append(description); }

    QStringList saved;
    QStringList failures;
};

// A harness whose store has a token for the fake server, one zone (example.com) and its records
// loaded, with DNS editing allowed.
struct ServerHarness {
    // The order matters. The replies are scripted before the token is saved, because the zone has
    // to come from them. The records and the edit permission are then put into the store directly,
    // so opening a screen needs neither a list request nor a probe. Clearing the requests comes
    // last.
    ServerHarness() {
        server.script(
            "GET", api + "/zones",
            {ScriptedReply::json(
                200, ok(fixture::list({fixture::zone("z1", "example.com")}),
                        R"({"page":1,"per_page":50,"total_pages":1,"count":1,"total_count":1})"))});
        server.script("GET", api + "/accounts", {ScriptedReply::json(200, ok("[]"))});
        screentest::Harness::Options options;
        options.restBase = server.origin() + QString::fromLatin1(api);
        options.exportSink = sink;
        options.persist = true;
        h = std::make_unique<screentest::Harness>(options);
        // The outcomes are kept in flags instead of being checked here. showLoadsThenProbes
        // verifies both flags before it does anything else.
        tokenSaved =
            await(h->store().saveToken(QStringLiteral("tok-flows-1234"), QStringLiteral("Flows")));
        // Waits for the zone and also for the end of loading. A load still running could send a
        // request after clearRequests() below and shift the indexes that body() uses.
        ready = QTest::qWaitFor([this] { return h->store().zone(kZone) && !h->store().loading(); },
                                5000);
        setRecords(sampleRecords());
        h->store().setDNSEdit(kZone, true);
        // From here on, request 0 is the first one the test itself causes.
        server.clearRequests();
    }
    // This body runs before the members are destroyed, so the keychain is cleared while the store
    // still exists.
    ~ServerHarness() { fixture::clearKeychain(); }

    AppStore& store() { return h->store(); }
    // Replaces the whole map, not just this zone's entry, which is enough because the harness has
    // a single zone.
    void setRecords(std::vector<DNSRecord> records) {
        store().setDns({{kZone, screentest::loadedDns(std::move(records))}});
    }
    // The zone must have a loaded entry: there is no check for a missing one, so this can't be
    // called after setDns({}) until a list has loaded again. Tests that need a record beyond a
    // change to the store copy it first.
    const std::vector<DNSRecord>& records() {
        return store().dns().constFind(kZone)->value->records;
    }
    // Sets the route before showing the window, so the wanted screen is the first one the test
    // works with. Later moves within a test set the route or click, then call settle().
    void open(Route route) {
        store().setRoute(std::move(route));
        h->show();
        h->settle();
    }
    // Both lookups ask the harness for the screen each time and give null when another kind of
    // screen is shown. Look it up again after a route change instead of keeping the old pointer.
    DNSView* list() const { return h->screen<DNSView>(); }
    DNSRecordView* editor() const { return h->screen<DNSRecordView>(); }
    // The index counts all requests since the last clearRequests(), whatever their method or path,
    // and must exist. Tests therefore wait until the request has been counted before they read its
    // body. A body that isn't a JSON object reads as an empty one.
    QJsonObject body(int index) const {
        return QJsonDocument::fromJson(server.requests().at(index).body).object();
    }
    int count(const QByteArray& method, const QByteArray& path) const {
        return server.count(method, path);
    }
    // Waits until the held replies are answered and the screens have seen the outcome.
    void releaseAll() {
        server.release();
        (void)QTest::qWaitFor(
            [this] {
                // An answeredAt of 0 marks a request that has no answer yet, so the wait ends only
                // when no request is left open. If five seconds pass first, the result is dropped
                // and the checks that follow in the test have to show it.
                for (const RecordedRequest& r : server.requests())
                    if (r.answeredAt == 0)
                        return false;
                return true;
            },
            5000);
        // answeredAt is the server's side of the exchange. The client still has to read the reply
        // and resume its task, which needs the event loop to run a little longer.
        QTest::qWait(50);
        h->settle();
    }
    // Types at the cursor and keeps what is there. Use replaceText() for a field that is already
    // filled.
    void type(RecordField* field, const QString& text) {
        field->edit()->setFocus();
        QTest::keyClicks(field->edit(), text);
        h->settle();
    }
    // Selects and deletes with a key press before typing, so the field goes through the same edits
    // as under a user's hands. An empty text leaves the field cleared.
    void replaceText(RecordField* field, const QString& text) {
        field->edit()->selectAll();
        QTest::keyClick(field->edit(), Qt::Key_Delete);
        type(field, text);
    }

    // Members are destroyed in reverse order, so the harness with its store goes first and the
    // server it talks to goes last. Keep the server declared above it.
    FakeServer server;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::unique_ptr<screentest::Harness> h;
    bool tokenSaved = false;
    bool ready = false;
};

} // namespace

// Qt Test runs the slots on one object, but each slot builds its own ServerHarness on the stack,
// so requests, records and routes don't carry over from one test to the next.
class TestDnsFlows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showLoadsThenProbes();
    void saveReturnsToTheList();
    void refusedSaveKeepsTheForm();
    void oneRequestPerAction();
    void returnKeysSave();
    void lateSaveLeavesTheNextScreen();
    void unchangedSaveKeepsTheName();
    void saveBodies();
    void pastedLineBreaks();
    void listDeleteCancelled();
    void listDeleteRefused();
    void listDeleteRunning();
    void editorWhileListDeletes();
    void zoneGoneWhileAsking();
    void editorDelete();
    void exportOneAtATime();
};

void TestDnsFlows::showLoadsThenProbes() {
    ServerHarness s;
    QVERIFY(s.tokenSaved);
    QVERIFY(s.ready);
    // Undoes what the constructor put in place. With neither records nor a known permission, the
    // screen has to fetch the list and probe by itself.
    s.store().setDns({});
    s.store().setDnsEditMap({});
    DNSRecord a = record("n1", "A", "example.com", "192.0.2.1", true);
    // The 100 ms delay keeps the list request open long enough for a probe sent too early to show
    // up in the time comparison at the end.
    s.server.script(
        "GET", kRecords,
        {delayed(
            ScriptedReply::json(
                200, ok('[' + recordJson(a) + ']',
                        R"({"page":1,"per_page":500,"total_pages":1,"count":1,"total_count":1})")),
            100)});
    s.server.clearRequests();
    s.open(route::DNS{kZone});
    // Only the presence of an entry is awaited, whichever way the probe turned out. By then the
    // list has been answered too, so the row count can be checked at once.
    QTRY_VERIFY(s.store().dnsEdit().contains(kZone));
    QCOMPARE(s.list()->list()->rowCount(), 1);
    const QList<RecordedRequest>& requests = s.server.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].method, QByteArray("GET"));
    QCOMPARE(requests[0].path, kRecords);
    QCOMPARE(requests[1].method, QByteArray("PATCH"));
    // The slash asks for the path of a single record below the list, while the id the probe uses
    // is left open.
    QVERIFY(requests[1].path.startsWith(kRecords + '/'));
    QVERIFY(requests[1].headersAt >= requests[0].answeredAt); // the probe waits for the list
}

void TestDnsFlows::saveReturnsToTheList() {
    ServerHarness s;
    DNSRecord saved = s.records()[0];
    saved.content = QStringLiteral("192.0.2.9");
    s.server.onJson("PATCH", kRecords + "/r1", 200, ok(recordJson(saved)));
    s.open(route::DNSRecord{kZone, QStringLiteral("r1")});
    DNSRecordView* editor = s.editor();
    QVERIFY(editor);
    s.replaceText(editor->contentField(), QStringLiteral("192.0.2.9"));
    QTest::mouseClick(editor->primaryButton(), Qt::LeftButton);
    QTRY_COMPARE(s.store().route(), Route(route::DNS{kZone}));
    s.h->settle();
    QVERIFY(s.list());
    // The size and the index belong together: four records with the new content at [0] mean that
    // r1 was replaced, not that a copy was added.
    QCOMPARE(s.records().size(), std::size_t(4));
    QCOMPARE(s.records()[0].content, QStringLiteral("192.0.2.9")); // replaced in place
    QCOMPARE(s.list()->list()->row(0).subtitle,
             std::optional<QString>(QStringLiteral("192.0.2.9")));
    const QJsonObject body = s.body(0);
    QCOMPARE(body.value("type").toString(), QStringLiteral("A"));
    QCOMPARE(body.value("name").toString(), QStringLiteral("www.example.com"));
    QCOMPARE(body.value("content").toString(), QStringLiteral("192.0.2.9"));
    QCOMPARE(body.value("ttl").toInteger(), qint64(1)); // proxied, though the record's TTL is 300
    QCOMPARE(body.value("proxied").toBool(), true);
}

void TestDnsFlows::refusedSaveKeepsTheForm() {
    ServerHarness s;
    s.server.onJson("PATCH", kRecords + "/r1", 403, refused(10000, "Authentication error"));
    s.open(route::DNSRecord{kZone, QStringLiteral("r1")});
    DNSRecordView* editor = s.editor();
    s.replaceText(editor->nameField(), QStringLiteral("web"));
    s.replaceText(editor->contentField(), QStringLiteral("192.0.2.77"));
    QTest::mouseClick(editor->primaryButton(), Qt::LeftButton);
    // This reply isn't held, so the busy state is checked right after the click, before any wait
    // could let the refusal arrive.
    QVERIFY(editor->busy());
    QCOMPARE(editor->primaryButton()->title(), QStringLiteral("Saving…"));
    QVERIFY(!editor->primaryButton()->isEnabled());
    QVERIFY(editor->cancelButton()->isEnabled());
    QTRY_VERIFY(editor->error());
    s.h->settle();
    QCOMPARE(s.editor(), editor);
    QCOMPARE(*editor->error(),
             QStringLiteral("This token can't edit DNS for example.com. Add Zone · DNS · Edit."));
    QVERIFY(!editor->errorNote()->isHidden());
    QCOMPARE(editor->errorNote()->message(), *editor->error());
    QCOMPARE(editor->nameField()->edit()->text(), QStringLiteral("web"));
    QCOMPARE(editor->contentField()->edit()->text(), QStringLiteral("192.0.2.77"));
    QCOMPARE(editor->primaryButton()->title(), QStringLiteral("Save"));
    QVERIFY(editor->primaryButton()->isEnabled());
    QCOMPARE(s.store().route(), Route(route::DNSRecord{kZone, QStringLiteral("r1")}));
    // The refused content must not have reached the store either.
    QCOMPARE(s.records()[0].content, QStringLiteral("192.0.2.1"));

    // The next save clears the message when it starts.
    s.server.script("PATCH", kRecords + "/r1",
                    {held(ScriptedReply::json(200, ok(recordJson(s.records()[0]))))});
    // The held reply keeps this save running while the message is checked. An answered save would
    // leave for the list and take the note with it.
    QTest::mouseClick(editor->primaryButton(), Qt::LeftButton);
    QVERIFY(!editor->error());
    QVERIFY(editor->errorNote()->isHidden());
    // Lets the save finish before the harness is taken down.
    s.releaseAll();
}

void TestDnsFlows::oneRequestPerAction() {
    ServerHarness s;
    s.server.script("PATCH", kRecords + "/r2",
                    {held(ScriptedReply::json(200, ok(recordJson(s.records()[1]))))});
    s.open(route::DNSRecord{kZone, QStringLiteral("r2")});
    DNSRecordView* editor = s.editor();
    // With the reply held, the first click starts the save and all the later attempts fall into
    // its run. The direct call to save() at the end matters because a disabled button can't stop
    // it.
    QTest::mouseClick(editor->primaryButton(), Qt::LeftButton);
    QTest::mouseClick(editor->primaryButton(), Qt::LeftButton);
    QTest::mouseDClick(editor->primaryButton(), Qt::LeftButton);
    editor->nameField()->edit()->setFocus();
    QTest::keyClick(editor->nameField()->edit(), Qt::Key_Return);
    editor->save();
    QTRY_COMPARE(s.server.heldCount(), 1);
    // Gives a second request time to reach the server, since a count taken at once could miss it.
    QTest::qWait(100);
    QCOMPARE(s.count("PATCH", kRecords + "/r2"), 1);
    s.releaseAll();
    QCOMPARE(s.store().route(), Route(route::DNS{kZone}));
    // Counted again after the release, to show that no attempt made in the meantime was queued and
    // sent afterwards.
    QCOMPARE(s.count("PATCH", kRecords + "/r2"), 1);
}

void TestDnsFlows::returnKeysSave() {
    ServerHarness s;
    DNSRecord created = record("n1", "A", "shop.example.com", "192.0.2.5", true);
    s.server.onJson("POST", kRecords, 200, ok(recordJson(created)));
    s.open(route::DNSRecord{kZone, std::nullopt});
    s.type(s.editor()->nameField(), QStringLiteral("shop"));
    s.type(s.editor()->contentField(), QStringLiteral("192.0.2.5"));
    QTest::keyClick(s.editor()->contentField()->edit(), Qt::Key_Return);
    QTRY_COMPARE(s.store().route(), Route(route::DNS{kZone}));
    // The root shows the list once it has run its queued pass. Until then the editor stays, and
    // opening a new record's editor now would keep it with this record's fields.
    s.h->settle();
    QVERIFY(s.list());
    QCOMPARE(s.count("POST", kRecords), 1);
    QCOMPARE(s.records().back().id, QStringLiteral("n1")); // appended
    // The four loaded records plus the created one: the total has to grow with the list.
    QCOMPARE(s.store().dns().value(kZone).value->total, qint64(5));

    // In the TXT content Return makes a line; Alt+Return saves.
    DNSRecord note = record("n2", "TXT", "example.com", "a\nb");
    s.server.onJson("POST", kRecords, 200, ok(recordJson(note)));
    s.store().setRoute(route::DNSRecord{kZone, std::nullopt});
    s.h->settle();
    DNSRecordView* editor = s.editor();
    // Segment 3 must be TXT. The type is picked before typing because it decides what Return does
    // in the content field.
    QTest::mouseClick(editor->typePicker()->segments()[3], Qt::LeftButton);
    s.type(editor->contentField(), QStringLiteral("a"));
    QTest::keyClick(editor->contentField()->edit(), Qt::Key_Return);
    s.type(editor->contentField(), QStringLiteral("b"));
    // Had Return saved, the second POST would arrive within this wait.
    QTest::qWait(50);
    QCOMPARE(s.count("POST", kRecords), 1);
    QTest::keyClick(editor->contentField()->edit(), Qt::Key_Return, Qt::AltModifier);
    QTRY_COMPARE(s.count("POST", kRecords), 2);
    // Index 1, because the POST for "shop" was request 0 and nothing else was sent in between.
    const QJsonObject body = s.body(1);
    QCOMPARE(body.value("content").toString(), QStringLiteral("a\nb"));
    // The default of true makes a missing key fail the check, so the body has to say false
    // explicitly. The same trick is used in the other tests that expect false.
    QCOMPARE(body.value("proxied").toBool(true), false); // not a proxiable type
    QVERIFY(!body.contains("priority"));
    // The name field was left empty, which stands for the zone's own name.
    QCOMPARE(body.value("name").toString(), QStringLiteral("example.com"));
}

void TestDnsFlows::lateSaveLeavesTheNextScreen() {
    ServerHarness s;
    DNSRecord saved = s.records()[0];
    saved.content = QStringLiteral("192.0.2.9");
    s.server.script("PATCH", kRecords + "/r1",
                    {held(ScriptedReply::json(200, ok(recordJson(saved))))});
    s.open(route::DNSRecord{kZone, QStringLiteral("r1")});
    s.replaceText(s.editor()->contentField(), QStringLiteral("192.0.2.9"));
    QTest::mouseClick(s.editor()->primaryButton(), Qt::LeftButton);
    // Makes sure the save has reached the server before the user leaves. Otherwise Cancel could
    // come before there is a late reply to test.
    QTRY_COMPARE(s.server.heldCount(), 1);

    // Back to the list, then on to a new record, typing, while the save waits.
    QTest::mouseClick(s.editor()->cancelButton(), Qt::LeftButton);
    s.h->settle();
    QVERIFY(s.list());
    QTest::mouseClick(s.list()->addButton(), Qt::LeftButton);
    s.h->settle();
    // A QPointer turns null if the editor is destroyed, so the comparison after the release fails
    // cleanly instead of using a dangling pointer.
    const QPointer<DNSRecordView> next = s.editor();
    QVERIFY(next);
    QVERIFY(!next->record());
    s.type(next->nameField(), QStringLiteral("shop"));
    // Four is the end of "shop". The position is checked again after the release, because
    // refilling the field with the same text could leave the text right but move the cursor.
    QCOMPARE(next->nameField()->edit()->textCursor().position(), 4);

    s.releaseAll();
    QCOMPARE(s.records()[0].content, QStringLiteral("192.0.2.9")); // the save landed
    QCOMPARE(s.store().route(), Route(route::DNSRecord{kZone, std::nullopt}));
    QCOMPARE(s.editor(), next.data());
    QCOMPARE(next->nameField()->edit()->text(), QStringLiteral("shop"));
    QVERIFY(next->nameField()->edit()->hasFocus());
    QCOMPARE(next->nameField()->edit()->textCursor().position(), 4);
}

void TestDnsFlows::unchangedSaveKeepsTheName() {
    ServerHarness s;
    s.server.onJson("PATCH", kRecords + "/r2", 200, ok(recordJson(s.records()[1])));
    s.open(route::DNSRecord{kZone, QStringLiteral("r2")});
    // The field drops one ".example.com" from the stored name, so what is left still ends in the
    // zone name and looks complete. The hint shows the full name that it stands for.
    QCOMPARE(s.editor()->nameField()->edit()->text(), QStringLiteral("a.example.com"));
    QCOMPARE(s.editor()->nameField()->hint()->text(), QStringLiteral("a.example.com.example.com"));
    QTest::mouseClick(s.editor()->primaryButton(), Qt::LeftButton);
    QTRY_COMPARE(s.count("PATCH", kRecords + "/r2"), 1);
    const QJsonObject body = s.body(0);
    // Reading the shown "a.example.com" as a finished name would rename the record on a save that
    // changed nothing.
    QCOMPARE(body.value("name").toString(), QStringLiteral("a.example.com.example.com"));
    QCOMPARE(body.value("content").toString(), QStringLiteral("192.0.2.2"));
    // r2 isn't proxied, so its own TTL is sent, unlike r1's.
    QCOMPARE(body.value("ttl").toInteger(), qint64(300));
    QCOMPARE(body.value("proxied").toBool(true), false);
}

void TestDnsFlows::saveBodies() {
    ServerHarness s;
    const Zone zone = *s.store().zone(kZone);
    s.server.onJson("POST", kRecords, 200,
                    ok(recordJson(record("m", "MX", "example.com", "mx.example.com"))));
    // An MX draft whose priority is empty: the store sends 10.
    RecordForm mx;
    mx.type = QStringLiteral("MX");
    mx.content = QStringLiteral("mx.example.com");
    mx.priority = QString();
    // Goes straight to the store with no screen open, so the body checked next comes from the
    // draft and not from the editor.
    await(s.store().saveDNSRecord(zone, std::nullopt, mx.draft()));
    QCOMPARE(s.body(0).value("priority").toInteger(), qint64(10));
    QCOMPARE(s.body(0).value("proxied").toBool(true), false);
    // An MX record saved from the form sends its priority.
    s.open(route::DNSRecord{kZone, QStringLiteral("r3")});
    // Index 2 is still r3, because a created record is appended after the loaded ones.
    s.server.onJson("PATCH", kRecords + "/r3", 200, ok(recordJson(s.records()[2])));
    s.replaceText(s.editor()->priorityField(), QStringLiteral("+20"));
    QTest::mouseClick(s.editor()->primaryButton(), Qt::LeftButton);
    QTRY_COMPARE(s.count("PATCH", kRecords + "/r3"), 1);
    // The typed "+20" has to arrive as the number 20. toInteger() gives 0 for a string, so a
    // quoted value would fail here as well.
    QCOMPARE(s.body(1).value("priority").toInteger(), qint64(20));
    QCOMPARE(s.body(1).value("name").toString(), QStringLiteral("example.com"));
    QCOMPARE(s.body(1).value("ttl").toInteger(), qint64(3600));
}

void TestDnsFlows::pastedLineBreaks() {
    ServerHarness s;
    s.server.onJson("POST", kRecords, 200,
                    ok(recordJson(record("r9", "A", "shop.example.com", "192.0.2.9"))));
    s.open(route::DNSRecord{kZone, std::nullopt});
    DNSRecordView* editor = s.editor();
    // A name copied with its line end: the line end is left out, the field stays one line.
    FieldEdit* name = editor->nameField()->edit();
    name->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("shop\n"));
    name->paste();
    s.h->settle();
    QCOMPARE(name->text(), QStringLiteral("shop"));
    QCOMPARE(name->shownLines(), 1);
    // The block count would reveal an empty second paragraph left behind by the line end.
    QCOMPARE(name->document()->blockCount(), 1);
    QCOMPARE(editor->nameField()->hint()->text(), QStringLiteral("shop.example.com"));
    // Every kind of break, inside the text too, over a selection.
    FieldEdit* content = editor->contentField()->edit();
    content->setFocus();
    // Puts text in the field first, so the paste has a selection to replace. If "old" survived,
    // the comparison below would fail.
    QTest::keyClicks(content, QStringLiteral("old"));
    content->selectAll();
    // The breaks are CR LF, the line separator U+2028 and the paragraph separator U+2029. Taking
    // them out without putting spaces in joins "192.0.", "2." and "9" to 192.0.2.9.
    QGuiApplication::clipboard()->setText(QStringLiteral("192.0.\r\n2.\u20289\u2029"));
    content->paste();
    s.h->settle();
    QCOMPARE(content->text(), QStringLiteral("192.0.2.9"));
    // The form behind the field must hold the joined text too, not only the widget.
    QCOMPARE(editor->form().content, QStringLiteral("192.0.2.9"));
    QTest::mouseClick(editor->primaryButton(), Qt::LeftButton);
    QTRY_COMPARE(s.count("POST", kRecords), 1);
    QCOMPARE(s.body(0).value("name").toString(), QStringLiteral("shop.example.com"));
    QCOMPARE(s.body(0).value("content").toString(), QStringLiteral("192.0.2.9"));
}

void TestDnsFlows::listDeleteCancelled() {
    ServerHarness s;
    s.open(route::DNS{kZone});
    s.h->fake().menuChoices = {QStringLiteral("Delete…")};
    s.list()->openRowMenu(QStringLiteral("r3"));
    // No answer is queued, which counts as Cancel. The alert is there as soon as openRowMenu()
    // returns, so no wait is needed before this check.
    QCOMPARE(s.h->fake().alerts.size(), std::size_t(1));
    QTest::qWait(50);
    QCOMPARE(s.count("DELETE", kRecords + "/r3"), 0);
    QCOMPARE(s.records().size(), std::size_t(4));
}

void TestDnsFlows::listDeleteRefused() {
    ServerHarness s;
    s.server.onJson("DELETE", kRecords + "/r3", 403, refused(10000, "Authentication error"));
    s.open(route::DNS{kZone});
    s.h->fake().menuChoices = {QStringLiteral("Delete…")};
    // Answer 0 confirms the question.
    s.h->fake().answers = {0};
    s.list()->openRowMenu(QStringLiteral("r3"));
    QTRY_VERIFY(!s.list()->deleteError()->isHidden());
    QCOMPARE(s.list()->deleteError()->message(),
             QStringLiteral("This token can't edit DNS for example.com. Add Zone · DNS · Edit."));
    QCOMPARE(s.count("DELETE", kRecords + "/r3"), 1);
    QCOMPARE(s.records().size(), std::size_t(4)); // kept
    s.h->settle();
    QCOMPARE(s.list()->list()->rowCount(), 4);
    // The refusal made the token read-only here: the menu offers a copy only.
    QVERIFY(s.list()->addButton()->isHidden());
    s.list()->openRowMenu(QStringLiteral("r3"));
    QCOMPARE(s.h->fake().menus.back(), QStringList{QStringLiteral("Copy value")});
    QVERIFY(!s.list()->deleteError()->isHidden()); // until the next delete or appearance
}

void TestDnsFlows::listDeleteRunning() {
    ServerHarness s;
    s.server.script("DELETE", kRecords + "/r3",
                    {held(ScriptedReply::json(200, ok(R"({"id":"r3"})")))});
    s.open(route::DNS{kZone});
    s.h->fake().menuChoices = {QStringLiteral("Delete…")};
    s.h->fake().answers = {0};
    s.list()->openRowMenu(QStringLiteral("r3"));
    QTRY_COMPARE(s.server.heldCount(), 1);
    // While it runs, that record offers no second delete; the others do.
    s.list()->openRowMenu(QStringLiteral("r3"));
    // The menus list keeps what each menu offered, so the last entry belongs to the call just
    // above.
    QCOMPARE(s.h->fake().menus.back(), (QStringList{"Copy value", "Edit…"}));
    s.list()->openRowMenu(QStringLiteral("r1"));
    QCOMPARE(s.h->fake().menus.back(), (QStringList{"Copy value", "Edit…", "Delete…"}));
    s.releaseAll();
    QCOMPARE(s.records().size(), std::size_t(3));
    QCOMPARE(s.list()->list()->indexOf(QStringLiteral("r3")), -1);
    // Four records less the deleted one: the placeholder has to follow the list.
    QCOMPARE(s.list()->search()->placeholder(), QStringLiteral("Search 3 records"));
    QVERIFY(s.list()->deleteError()->isHidden());
    QCOMPARE(s.count("DELETE", kRecords + "/r3"), 1);
}

void TestDnsFlows::editorWhileListDeletes() {
    ServerHarness s;
    s.server.script("DELETE", kRecords + "/r1",
                    {held(ScriptedReply::json(200, ok(R"({"id":"r1"})")))});
    s.open(route::DNS{kZone});
    s.h->fake().menuChoices = {QStringLiteral("Delete…")};
    s.h->fake().answers = {0};
    s.list()->openRowMenu(QStringLiteral("r1"));
    QTRY_COMPARE(s.server.heldCount(), 1);
    // The row still opens the record, but its editor neither deletes nor saves it.
    s.list()->clickRow(QStringLiteral("r1"));
    s.h->settle();
    DNSRecordView* editor = s.editor();
    QVERIFY(editor);
    // This editor was opened after the delete began and has started nothing itself, so it must
    // learn of the running delete from the store.
    QVERIFY(editor->busy());
    QVERIFY(!editor->deleteButton()->isEnabled());
    QVERIFY(!editor->primaryButton()->isEnabled());
    // Queues a confirmation, so that if askDelete() did ask, the answer would go through and show
    // up as a second alert and a second DELETE.
    s.h->fake().answers = {0};
    editor->askDelete();
    s.replaceText(editor->contentField(), QStringLiteral("192.0.2.9"));
    // Called directly, because the disabled button would stop a click before it got as far as
    // save().
    editor->save();
    s.h->settle();
    QCOMPARE(s.h->fake().alerts.size(), std::size_t(1)); // the list's question only
    // The store itself starts no second delete of a record whose delete runs.
    const Zone zone = *s.store().zone(kZone);
    // The first delete is still held here, so this call has to end without waiting for it.
    await(s.store().deleteDNSRecord(zone, s.records()[0]));
    s.releaseAll();
    QCOMPARE(s.count("DELETE", kRecords + "/r1"), 1);
    QCOMPARE(s.count("PATCH", kRecords + "/r1"), 0);
    QCOMPARE(s.store().route(), Route(route::DNS{kZone})); // the record went, and its editor
    QCOMPARE(s.records().size(), std::size_t(3));

    // A delete that begins elsewhere while the editor's question is open: the answer sends
    // nothing more.
    ServerHarness e;
    e.server.script("DELETE", kRecords + "/r2",
                    {held(ScriptedReply::json(200, ok(R"({"id":"r2"})")))});
    e.open(route::DNSRecord{kZone, QStringLiteral("r2")});
    AppStore* store = &e.store();
    // A copy, because the lambda below uses the record later, while the store is changing.
    const DNSRecord r2 = e.records()[1];
    QCoro::Task<> elsewhere;
    // Runs while the question is open. The editor saw no running delete when it asked, so it has
    // to look again once the answer is in. The task is kept outside the lambda, which returns
    // before the held delete ends.
    e.h->fake().whileAsking = [&] { elsewhere = store->deleteDNSRecord(*store->zone(kZone), r2); };
    e.h->fake().answers = {0};
    e.editor()->askDelete();
    QTRY_COMPARE(e.server.heldCount(), 1);
    QVERIFY(!e.editor()->deleteButton()->isEnabled());
    e.releaseAll();
    QCOMPARE(e.count("DELETE", kRecords + "/r2"), 1);
}

void TestDnsFlows::zoneGoneWhileAsking() {
    ServerHarness s;
    s.open(route::DNS{kZone});
    AppStore* store = &s.store();
    // The zone disappears between the question and its answer. The confirmed delete must notice
    // that and send nothing.
    s.h->fake().whileAsking = [store] { store->setZones({}); };
    s.h->fake().menuChoices = {QStringLiteral("Delete…")};
    s.h->fake().answers = {0};
    s.list()->openRowMenu(QStringLiteral("r3"));
    s.h->settle();
    // Leaves time for a DELETE sent by mistake to be counted.
    QTest::qWait(50);
    QCOMPARE(s.count("DELETE", kRecords + "/r3"), 0);
    QCOMPARE(s.store().route(), Route(route::Domains{})); // the list went with its zone

    // The same from the editor.
    ServerHarness e;
    e.open(route::DNSRecord{kZone, QStringLiteral("r1")});
    AppStore* editorStore = &e.store();
    e.h->fake().whileAsking = [editorStore] { editorStore->setZones({}); };
    e.h->fake().answers = {0};
    e.editor()->askDelete();
    e.h->settle();
    QTest::qWait(50);
    QCOMPARE(e.count("DELETE", kRecords + "/r1"), 0);
}

void TestDnsFlows::editorDelete() {
    ServerHarness s;
    s.server.script("DELETE", kRecords + "/r1",
                    {held(ScriptedReply::json(200, ok(R"({"id":"r1"})")))});
    s.open(route::DNSRecord{kZone, QStringLiteral("r1")});
    DNSRecordView* editor = s.editor();
    QTest::mouseClick(editor->deleteButton(), Qt::LeftButton); // cancelled: no answer queued
    QCOMPARE(s.h->fake().alerts.size(), std::size_t(1));
    QCOMPARE(s.h->fake().alerts.front().message,
             QStringLiteral("Delete A record www.example.com?"));
    // A cancelled question must leave the editor usable, as the second click below depends on it.
    QVERIFY(!editor->busy());
    s.h->fake().answers = {0};
    QTest::mouseClick(editor->deleteButton(), Qt::LeftButton);
    QTRY_COMPARE(s.server.heldCount(), 1);
    QVERIFY(editor->busy());
    QVERIFY(!editor->deleteButton()->isEnabled());
    QVERIFY(!editor->primaryButton()->isEnabled());
    QTest::mouseClick(editor->deleteButton(), Qt::LeftButton);
    // One alert from the cancelled click and one from the confirmed click.
    QCOMPARE(s.h->fake().alerts.size(), std::size_t(2)); // no third question while it runs
    s.releaseAll();
    QCOMPARE(s.store().route(), Route(route::DNS{kZone}));
    QCOMPARE(s.records().size(), std::size_t(3));
    QCOMPARE(s.count("DELETE", kRecords + "/r1"), 1);
}

void TestDnsFlows::exportOneAtATime() {
    ServerHarness s;
    s.server.script(
        "GET", kRecords + "/export",
        {held(ScriptedReply::text(200, "example.com. 300 IN A 192.0.2.1\n", "text/plain"))});
    s.open(route::DNS{kZone});
    // The pointer stays usable through the release because an export doesn't leave the list.
    HLButton* button = s.list()->exportButton();
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE(s.server.heldCount(), 1);
    QVERIFY(!button->isEnabled());
    // This second click falls on a disabled button while the first export is still held.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::qWait(50);
    QCOMPARE(s.count("GET", kRecords + "/export"), 1);
    s.releaseAll();
    QTRY_VERIFY(button->isEnabled());
    // The suggested file name is the zone's name with ".txt" added, and the text is passed on
    // unchanged with its line end. A single entry means a single export was handed over.
    QCOMPARE(s.sink->saved,
             QStringList{QStringLiteral("example.com.txt|example.com. 300 IN A 192.0.2.1\n")});
}

// Provides main(), which creates the application and runs the slots. The .moc include after it is
// needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestDnsFlows)
#include "tst_dnsflows.moc"
