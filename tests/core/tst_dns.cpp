// A zone's DNS records against the fake API: the name rule, the cached list, saving each record
// type (the body sent and how the list follows), deleting, every kind of failure with the
// permission rewrite, and the zone-file export through a recording sink.

#include "ZoneFixture.h"

#include "support/ApiError.h"

using namespace zonefix;

// Lets a QVariant hold a draft, so that it can be a column of the saveBody table. The macro has to
// stand outside every namespace.
Q_DECLARE_METATYPE(AppStore::DNSDraft)

namespace {

// onJson() and requestsTo() take this path as it is; server.script() needs api in front of it.
const QByteArray records = "/zones/z1/dns_records";

// ttl and proxied are fixed, as the tests tell records apart by id and content.
QJsonObject recordJson(const QString& id, const QString& type = QStringLiteral("A"),
                       const QString& content = QStringLiteral("192.0.2.1")) {
    return {{"id", id},           {"type", type}, {"name", "www.shop.example"},
            {"content", content}, {"ttl", 1},     {"proxied", false}};
}

// The same record as recordJson() gives, in the store's own type, for the calls that take a record
// and for lists put into the store directly. Keep the two in step.
DNSRecord record(const QString& id, const QString& content = QStringLiteral("192.0.2.1")) {
    DNSRecord r;
    r.id = id;
    r.type = QStringLiteral("A");
    r.name = QStringLiteral("www.shop.example");
    r.content = content;
    r.ttl = 1;
    r.proxied = false;
    return r;
}

// Records come back as "id=content", the notation loadList() takes, so a table row can state the
// list before and after in the same form. A zone without an entry and one without a value both
// give an empty list; tests that must tell them apart ask dns() itself.
QStringList ids(const AppStore& store, const QString& zoneID = QStringLiteral("z1")) {
    QStringList list;
    const Loadable<AppStore::DNSList> entry = store.dns().value(zoneID);
    if (entry.value)
        for (const DNSRecord& r : entry.value->records)
            list << r.id + QLatin1Char('=') + r.content;
    return list;
}

// -1 stands for no loaded list. It cannot be mistaken for a real total, which deleting keeps from
// falling below 0.
qint64 total(const AppStore& store) {
    const Loadable<AppStore::DNSList> entry = store.dns().value("z1");
    return entry.value ? entry.value->total : -1;
}

// A loaded list of the records (id=content) with the total.
void loadList(Fixture& f, AppStore& store, const QStringList& list, qint64 count) {
    // "r2=b" is cut at the equals sign into the id r2 and the content b. The count is passed
    // separately and need not match the number of items: one record with a count of 3000 stands
    // for a list that was loaded only in part.
    QJsonArray items;
    for (const QString& item : list)
        items.append(recordJson(item.section('=', 0, 0), "A", item.section('=', 1)));
    f.onJson("GET", records, 200,
             ok(compact(items), R"({"page":1,"per_page":500,"total_pages":1,"total_count":)" +
                                    QByteArray::number(count) + "}"));
    // The load is forced, so it is sent even if the zone already has a list.
    await(store.loadDNS("z1", true));
    // The load's own request is forgotten, so that a test counts only what it sends afterwards.
    f.server.clearRequests();
}

// The braces fill DNSDraft by position, so the order of its members matters here. The content is
// the same "target" for each draft, and a priority left out stays unset, which is not the same as
// 0.
AppStore::DNSDraft draft(const QString& type, const QString& name, qint64 ttl, bool proxied,
                         std::optional<qint64> priority = std::nullopt) {
    return {type, name, QStringLiteral("target"), ttl, proxied, priority};
}

} // namespace

// Tests of late answers share one order of steps: start the call, wait until the server holds its
// request, change the token or account, release the reply and only then await the task. Awaiting
// it before the release would never end, as the call waits for the held reply.
class TestDns : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fqdn_data();
    void fqdn();
    void load();
    void loadFailureKeepsTheList();
    void saveBody_data();
    void saveBody();
    void saveUpdatesTheList_data();
    void saveUpdatesTheList();
    void lateWriteIsDropped_data();
    void lateWriteIsDropped();
    void lateListIsDropped_data();
    void lateListIsDropped();
    void droppedLoadEndsItsFlag_data();
    void droppedLoadEndsItsFlag();
    void writeFailures_data();
    void writeFailures();
    void deleteUpdatesTheList_data();
    void deleteUpdatesTheList();
    void nothingWithoutAToken();
    void exportZoneFile_data();
    void exportZoneFile();
};

// Taken together the rows give the rule: blanks around the name go first, then dots at its ends,
// and capitals become small. An empty rest or "@" means the zone. A name that equals the zone or
// ends with a dot and the zone stays; other names get the zone appended. So "  Mail. " becomes
// "mail" and then "mail.example.com".
void TestDns::fqdn_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("result");

    const QString z = QStringLiteral("example.com");
    QTest::newRow("empty") << "" << z << z;
    QTest::newRow("@") << "@" << z << z;
    QTest::newRow("blanks around @") << "  @ " << z << z;
    QTest::newRow("dots only") << "..." << z << z;
    QTest::newRow("relative") << "www" << z << "www.example.com";
    QTest::newRow("blanks, capitals and a trailing dot") << "  Mail. " << z << "mail.example.com";
    QTest::newRow("tabs and a no-break space are trimmed")
        << "\tapi\u00a0" << z << "api.example.com";
    // Trimming is narrower than QString::trimmed(), which would also remove the line break and the
    // line separator of the next row.
    QTest::newRow("a line break is kept") << "api\n" << z << "api\n.example.com";
    QTest::newRow("a line separator is kept") << "api\u2028" << z << "api\u2028.example.com";
    QTest::newRow("fully qualified") << "WWW.Example.com." << z << "www.example.com";
    QTest::newRow("the zone itself") << "example.com" << z << "example.com";
    QTest::newRow("leading dots") << "..a.example.com" << z << "a.example.com";
    // The name ends with the letters "example.com" but not with ".example.com", so it is taken as
    // relative and extended.
    QTest::newRow("ends with the zone name without a dot")
        << "badexample.com" << z << "badexample.com.example.com";
    QTest::newRow("the zone name is used as it is")
        << "x" << QStringLiteral("Example.COM") << "x.Example.COM";
    // The typed name is put in small letters but the zone name is not, so "example.com" does not
    // equal "Example.COM" and gets it appended.
    QTest::newRow("comparisons with the zone name are exact")
        << "example.com" << QStringLiteral("Example.COM") << "example.com.Example.COM";
}

void TestDns::fqdn() {
    QFETCH(QString, name);
    QFETCH(QString, zone);
    QFETCH(QString, result);
    QCOMPARE(AppStore::fqdn(name, zone), result);
}

void TestDns::load() {
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    // total_pages 2 makes the store ask for a second page. The count of 4000 is far above the two
    // records sent, which shows that the total comes from the reply and not from the length of the
    // list.
    ScriptedReply page1 = ScriptedReply::json(
        200, ok(compact(QJsonArray{recordJson("r1")}),
                R"({"page":1,"per_page":500,"total_pages":2,"total_count":4000})"));
    // Holding the first page gives the test time to look at the entry while the load runs.
    page1.hold = true;
    f.server.script(
        "GET", api + records,
        {page1, ScriptedReply::json(
                    200, ok(compact(QJsonArray{recordJson("r2")}),
                            R"({"page":2,"per_page":500,"total_pages":2,"total_count":4000})"))});

    QCoro::Task<> load = store->loadDNS("z1", false);
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));
    QVERIFY(store->dns().value("z1").loading);
    // Still no value, which differs from a loaded list that is empty.
    QVERIFY(!store->dns().value("z1").value);
    f.server.release();
    await(std::move(load));

    const Loadable<AppStore::DNSList> entry = store->dns().value("z1");
    QVERIFY(!entry.loading);
    QVERIFY(!entry.error);
    // The pages are joined in the order they were asked for.
    QCOMPARE(ids(*store), (QStringList{"r1=192.0.2.1", "r2=192.0.2.1"}));
    QCOMPARE(total(*store), qint64(4000));
    const QList<RecordedRequest> sent = f.requestsTo(records);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).query, QByteArray("page=1&per_page=500"));
    QCOMPARE(sent.at(1).query, QByteArray("page=2&per_page=500"));

    // Loaded: an unforced load sends nothing.
    await(store->loadDNS("z1", false));
    QCOMPARE(f.requestsTo(records).size(), 2);
}

void TestDns::loadFailureKeepsTheList() {
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    // A good list has to be there first, since the point is what a later failure leaves of it.
    loadList(f, *store, {"r1=a", "r2=b"}, 2);

    f.onJson("GET", records, 403, refused(10000, "Authentication error"));
    // The load is forced, because an unforced one would find the list and send nothing.
    await(store->loadDNS("z1", true));
    Loadable<AppStore::DNSList> entry = store->dns().value("z1");
    QCOMPARE(entry.error, std::optional<QString>("Authentication error"));
    QVERIFY(!entry.loading);
    // The old records stay beside the error, so the failed reload loses nothing.
    QCOMPARE(ids(*store), (QStringList{"r1=a", "r2=b"}));

    // A failed first load has no value; the next load clears the error while it runs.
    f.onJson("GET", "/zones/z9/dns_records", 500, refused(0, "Internal"));
    // No list came before, so there is nothing to keep: the error stands alone.
    await(store->loadDNS("z9", false));
    entry = store->dns().value("z9");
    QVERIFY(!entry.value);
    QCOMPARE(entry.error, std::optional<QString>("Internal"));
}

// Each body is expected twice, for creating and for updating. The ttl is replaced by 1 only where
// the type can be proxied and proxied is set; otherwise the typed value is sent.
void TestDns::saveBody_data() {
    QTest::addColumn<AppStore::DNSDraft>("input");
    QTest::addColumn<QJsonObject>("body");

    QTest::newRow("proxied A: ttl 1 whatever was typed")
        << draft("A", "www", 3600, true)
        << QJsonObject{{"type", "A"},
                       {"name", "www.shop.example"},
                       {"content", "target"},
                       {"ttl", 1},
                       {"proxied", true}};
    QTest::newRow("A not proxied keeps its ttl") << draft("A", "@", 300, false)
                                                 << QJsonObject{{"type", "A"},
                                                                {"name", "shop.example"},
                                                                {"content", "target"},
                                                                {"ttl", 300},
                                                                {"proxied", false}};
    QTest::newRow("proxied AAAA") << draft("AAAA", "v6", 120, true)
                                  << QJsonObject{{"type", "AAAA"},
                                                 {"name", "v6.shop.example"},
                                                 {"content", "target"},
                                                 {"ttl", 1},
                                                 {"proxied", true}};
    // The name already ends with the zone's, so it is sent unchanged.
    QTest::newRow("CNAME not proxied") << draft("CNAME", "docs.shop.example", 1, false)
                                       << QJsonObject{{"type", "CNAME"},
                                                      {"name", "docs.shop.example"},
                                                      {"content", "target"},
                                                      {"ttl", 1},
                                                      {"proxied", false}};
    // A type that cannot be proxied says so: an update keeps the members it does not name, and
    // a record that was a proxied A or CNAME would stay proxied, which Cloudflare refuses.
    QTest::newRow("TXT from a proxied draft: proxied false, no priority")
        << draft("TXT", "_dmarc", 3600, true)
        << QJsonObject{{"type", "TXT"},
                       {"name", "_dmarc.shop.example"},
                       {"content", "target"},
                       {"ttl", 3600},
                       {"proxied", false}};
    // The empty name stands for the zone itself, and the missing priority is filled in with 10.
    QTest::newRow("MX without priority: 10; proxied false and ttl kept")
        << draft("MX", "", 600, true)
        << QJsonObject{{"type", "MX"}, {"name", "shop.example"}, {"content", "target"},
                       {"ttl", 600},   {"proxied", false},       {"priority", 10}};
    // 0 is a priority like others and must not be taken for a missing one, which would turn it
    // into 10.
    QTest::newRow("MX with priority 0")
        << draft("MX", "mail", 1, false, 0)
        << QJsonObject{{"type", "MX"},        {"name", "mail.shop.example"},
                       {"content", "target"}, {"ttl", 1},
                       {"proxied", false},    {"priority", 0}};
    QTest::newRow("NS from a proxied draft") << draft("NS", "sub", 86400, true)
                                             << QJsonObject{{"type", "NS"},
                                                            {"name", "sub.shop.example"},
                                                            {"content", "target"},
                                                            {"ttl", 86400},
                                                            {"proxied", false}};
    // Types compare exactly, so "a" is not "A": proxied is sent as false and the ttl of 60 is kept
    // instead of becoming 1.
    QTest::newRow("lower-case a is not a proxiable type") << draft("a", "x", 60, true)
                                                          << QJsonObject{{"type", "a"},
                                                                         {"name", "x.shop.example"},
                                                                         {"content", "target"},
                                                                         {"ttl", 60},
                                                                         {"proxied", false}};
}

void TestDns::saveBody() {
    QFETCH(AppStore::DNSDraft, input);
    QFETCH(QJsonObject, body);

    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    f.onJson("POST", records, 200, ok(compact(recordJson("new"))));
    // The id "r/1" has a slash, so an id put into the path unencoded would miss this reply.
    f.onJson("PATCH", records + "/r%2F1", 200, ok(compact(recordJson("r/1"))));

    await(store->saveDNSRecord(shop(), std::nullopt, input));
    await(store->saveDNSRecord(shop(), QStringLiteral("r/1"), input));

    const QList<RecordedRequest> sent = f.server.requests();
    // Two writes give two requests: the list is not loaded again after a save.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).method, QByteArray("POST"));
    QCOMPARE(sent.at(0).target, api + records);
    QCOMPARE(sent.at(0).header("content-type"), QByteArray("application/json"));
    // QJsonObject compares members whatever their order, but a surplus or missing one fails, so a
    // priority sent for a TXT record would show here.
    QCOMPARE(bodyOf(sent.at(0)), body);
    // An update goes to the record's own path, its id encoded as one segment.
    QCOMPARE(sent.at(1).method, QByteArray("PATCH"));
    QCOMPARE(sent.at(1).target, api + records + "/r%2F1");
    QCOMPARE(bodyOf(sent.at(1)), body);
    // A write that went through proves the right to edit, so no probe is needed for the zone.
    QCOMPARE(store->dnsEdit().value("z1"), true);
}

// The total counts the zone's records on the server, not those in the list. It therefore rises for
// a new record and not for an update.
void TestDns::saveUpdatesTheList_data() {
    QTest::addColumn<QString>("recordID"); // empty: a new record
    QTest::addColumn<QString>("returned");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<qint64>("total");

    QTest::newRow("an update in the list: replaced in place, total kept")
        << "r2"
        << "r2" << QStringList{"r1=a", "r2=saved", "r3=c"} << qint64(3);
    QTest::newRow("a new record: appended and counted")
        << ""
        << "r4" << QStringList{"r1=a", "r2=b", "r3=c", "r4=saved"} << qint64(4);
    // r9 was already among the 3 the server counted, so the list grows to four entries while the
    // total stays 3.
    QTest::newRow("an update not in the (truncated) list: appended, not counted")
        << "r9"
        << "r9" << QStringList{"r1=a", "r2=b", "r3=c", "r9=saved"} << qint64(3);
}

void TestDns::saveUpdatesTheList() {
    QFETCH(QString, recordID);
    QFETCH(QString, returned);
    QFETCH(QStringList, list);
    QFETCH(qint64, total);

    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    loadList(f, *store, {"r1=a", "r2=b", "r3=c"}, 3);
    // An empty id means a new record: POST to the collection. Otherwise PATCH goes to the record's
    // own path.
    const QByteArray method = recordID.isEmpty() ? "POST" : "PATCH";
    const QByteArray path = recordID.isEmpty() ? records : records + '/' + recordID.toUtf8();
    f.onJson(method, path, 200, ok(compact(recordJson(returned, "A", "saved"))));

    // The table's empty text has to become nullopt, as that is how saveDNSRecord() is told to
    // create.
    const std::optional<QString> id =
        recordID.isEmpty() ? std::nullopt : std::optional<QString>(recordID);
    await(store->saveDNSRecord(shop(), id, draft("A", "www", 1, false)));

    QCOMPARE(ids(*store), list);
    // The colons are needed: QFETCH has made a local variable named total, which hides the
    // function.
    QCOMPARE(::total(*store), total);

    // A zone whose list was never loaded gets no entry.
    f.onJson("POST", "/zones/z2/dns_records", 200, ok(compact(recordJson("x"))));
    await(store->saveDNSRecord(zone("z2"), std::nullopt, draft("A", "www", 1, false)));
    QVERIFY(!store->dns().contains("z2"));
    // The right to edit is recorded even though there is no list to update.
    QCOMPARE(store->dnsEdit().value("z2"), true);
}

void TestDns::lateWriteIsDropped_data() {
    QTest::addColumn<bool>("account"); // an account switch, else a token switch
    QTest::addColumn<bool>("remove");  // a delete, else a save
    QTest::addColumn<int>("status");   // what the write is answered with
    QTest::newRow("save, token switch") << false << false << 200;
    QTest::newRow("save, account switch") << true << false << 200;
    QTest::newRow("refused save, token switch") << false << false << 403;
    QTest::newRow("delete, token switch") << false << true << 200;
    QTest::newRow("refused delete, account switch") << true << true << 403;
}

// A write answered after the token or the account changed: what the caller gets is unchanged
// (the rewritten refusal included), but neither the cached list nor whether the zone may be
// edited is recorded for what the store works with now.
void TestDns::lateWriteIsDropped() {
    QFETCH(bool, account);
    QFETCH(bool, remove);
    QFETCH(int, status);
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    Fixture::twoAccounts(*store);
    // Save and delete can share the reply. Its record r1 is the one the delete names and the one a
    // save would add.
    ScriptedReply held = status == 200 ? ScriptedReply::json(200, ok(compact(recordJson("r1"))))
                                       : ScriptedReply::json(status, refused(0, "Forbidden"));
    held.hold = true;
    f.server.script(remove ? "DELETE" : "POST", api + records + (remove ? "/r1" : ""), {held});

    QCoro::Task<> write =
        remove ? store->deleteDNSRecord(shop(), record("r1"))
               : store->saveDNSRecord(shop(), std::nullopt, draft("A", "www", 1, false));
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));
    QVERIFY(f.change(*store, account));
    // As if what the store works with now had loaded the zone's list meanwhile.
    store->setDns(
        {{"z1", {AppStore::DNSList{{record("r0"), record("r1")}, 2}, false, std::nullopt}}});
    f.server.release();
    // Gives the error the write threw, or nothing if it went through.
    const std::optional<CFAPIError> error = awaitError<CFAPIError>(std::move(write));

    if (status == 200)
        QVERIFY(!error);
    else
        QCOMPARE(
            describeError(*error),
            describeError(403, {},
                          "This token can't edit DNS for shop.example. Add Zone · DNS · Edit."));
    QCOMPARE(ids(*store), (QStringList{"r0=192.0.2.1", "r1=192.0.2.1"}));
    QCOMPARE(::total(*store), qint64(2));
    // In time, a success would have recorded true for z1 and the 403 false.
    QVERIFY(store->dnsEdit().isEmpty());
    QCOMPARE(capState(*store, "DNS editing"), CapState::unknown);
}

void TestDns::lateListIsDropped_data() {
    QTest::addColumn<bool>("account");
    QTest::newRow("token switch") << false;
    QTest::newRow("account switch") << true;
}

// The records asked for by the previous token or account arrive after the change: they are
// dropped, and a load of the same list begun since keeps its own state.
void TestDns::lateListIsDropped() {
    QFETCH(bool, account);
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    Fixture::twoAccounts(*store);
    // Both replies describe the same single page; the ids "old" and "new" tell whose records ended
    // up in the list.
    const QByteArray info = R"({"page":1,"per_page":500,"total_pages":1,"total_count":1})";
    ScriptedReply late = ScriptedReply::json(200, ok(compact(QJsonArray{recordJson("old")}), info));
    late.hold = true;
    ScriptedReply next = ScriptedReply::json(200, ok(compact(QJsonArray{recordJson("new")}), info));
    next.hold = true;
    // Replies are given out in the order the requests arrive, so the load started first gets the
    // late one.
    f.server.script("GET", api + records, {late, next});

    QCoro::Task<> old = store->loadDNS("z1", false);
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));
    QVERIFY(f.change(*store, account));
    // The change removes the whole entry, its loading flag included. That is why the unforced load
    // below does send a request.
    QVERIFY(!store->dns().contains("z1"));
    QCoro::Task<> fresh = store->loadDNS("z1", false);
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 2; }));
    // Only the old reply goes out. The new one stays held, so the entry can be checked while the
    // new load still runs.
    f.server.releaseFirst();
    await(std::move(old));

    Loadable<AppStore::DNSList> entry = store->dns().value("z1");
    // Had the old load written its end here, the flag would be off although the new load is still
    // waiting.
    QVERIFY(entry.loading); // the new load's
    QVERIFY(!entry.value);
    QVERIFY(!entry.error);

    f.server.release();
    await(std::move(fresh));
    entry = store->dns().value("z1");
    QVERIFY(!entry.loading);
    QCOMPARE(ids(*store), QStringList{"new=192.0.2.1"});
}

// The account the store works with appears without a reset: the records asked for before are
// dropped, and the flag their load set ends with it, unless a later load has set it since.
void TestDns::droppedLoadEndsItsFlag_data() {
    QTest::addColumn<bool>("laterLoad");
    QTest::newRow("alone") << false;
    QTest::newRow("with a later load") << true;
}

void TestDns::droppedLoadEndsItsFlag() {
    QFETCH(bool, laterLoad);
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    // The account must be missing at this point. Were one already set, twoAccounts() would not be
    // the first appearance of an account that this test is about.
    QVERIFY(!store->account());
    const QByteArray info = R"({"page":1,"per_page":500,"total_pages":1,"total_count":1})";
    ScriptedReply late = ScriptedReply::json(200, ok(compact(QJsonArray{recordJson("old")}), info));
    late.hold = true;
    ScriptedReply next = ScriptedReply::json(200, ok(compact(QJsonArray{recordJson("new")}), info));
    next.hold = true;
    // In the row "alone" the second reply is never asked for.
    f.server.script("GET", api + records, {late, next});

    QCoro::Task<> old = store->loadDNS("z1", true);
    QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 1; }));
    Fixture::twoAccounts(*store);
    // The second task exists in one row only, hence the optional. It is filled at once with a call
    // that has already begun.
    std::optional<QCoro::Task<>> later;
    if (laterLoad) {
        later.emplace(store->loadDNS("z1", true));
        QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 2; }));
    }
    f.server.releaseFirst();
    await(std::move(old));

    Loadable<AppStore::DNSList> entry = store->dns().value("z1");
    // The entry survives here, unlike in lateListIsDropped, where the change removes it. So the
    // dropped load itself has to end the flag, or the zone would look as if it were loading for
    // ever.
    QVERIFY(store->dns().contains("z1"));
    // Alone, the dropped load clears the flag it set. With a later load the flag belongs to that
    // one and has to stay on.
    QCOMPARE(entry.loading, laterLoad);
    QVERIFY(!entry.value);
    QVERIFY(!entry.error);
    if (!laterLoad)
        return;
    f.server.release();
    // The later load has not been dropped: it ends its own flag and its records arrive.
    await(std::move(*later));
    QVERIFY(!store->dns().value("z1").loading);
    QCOMPARE(ids(*store), QStringList{"new=192.0.2.1"});
}

// Save and delete are held to the same expectations. Only a refusal for lack of permission records
// the zone as read-only and rewrites the message; other failures reach the caller as they are and
// record nothing.
void TestDns::writeFailures_data() {
    QTest::addColumn<int>("status"); // 0: the reply is a redirect elsewhere
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("apiError");
    QTest::addColumn<QString>("error"); // as describeError() writes it, or the message
    QTest::addColumn<int>("editable");  // -1: no entry

    const QString rewritten =
        QStringLiteral("This token can't edit DNS for shop.example. Add Zone · DNS · Edit.");
    // refused() with code 0 reaches the caller as an error without a code, hence the empty braces.
    QTest::newRow("403: read-only, message rewritten")
        << 403 << refused(0, "Forbidden") << true << describeError(403, {}, rewritten) << 0;
    // Only the message is replaced. Status and code stay those of the reply.
    QTest::newRow("400 with code 10000: read-only, code kept")
        << 400 << refused(10000, "Authentication error") << true
        << describeError(400, 10000, rewritten) << 0;
    // The code marks a missing permission even under status 200.
    QTest::newRow("200 with code 9109")
        << 200 << refused(9109, "Unauthorized") << true << describeError(200, 9109, rewritten) << 0;
    // The refusal is about the record, not the token. The DNS-edit probe takes a 404 with another
    // code as proof that the zone is editable, but a failed write of this kind draws no
    // conclusion.
    QTest::newRow("400 with another code: unchanged")
        << 400 << refused(81053, "Record already exists") << true
        << describeError(400, 81053, "Record already exists") << -1;
    // The envelope reports success but carries null, and a write without a result counts as
    // failed.
    QTest::newRow("no result: Empty response")
        << 200 << ok("null") << true << describeError(200, {}, "Empty response") << -1;
    // No message can be read from the body, so the text is made from the status.
    QTest::newRow("a reply that is no JSON") << 502 << QByteArray("<html>bad gateway</html>")
                                             << true << describeError(502, {}, "HTTP 502") << -1;
    QTest::newRow("a transport failure: passed on")
        << 0 << QByteArray() << false
        << "The server redirected the request to another address; the redirect was not followed."
        << -1;
}

void TestDns::writeFailures() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, apiError);
    QFETCH(QString, error);
    QFETCH(int, editable);

    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    ScriptedReply reply = ScriptedReply::json(status, body);
    // Status 0 is only the table's mark for a redirect and is never sent. The JSON reply built
    // above is replaced as a whole.
    if (status == 0) {
        reply = ScriptedReply{};
        reply.status = 302;
        reply.headers.append({QByteArray("Location"), QByteArray("http://elsewhere.invalid/")});
    }
    f.server.script("POST", api + records, {reply});
    f.server.script("DELETE", api + records + "/r1", {reply});
    // Keeps the row at edit whatever happens to z1, since one editable zone is enough.
    store->setDNSEdit("other", true);

    for (const bool remove : {false, true}) {
        const QString what = remove ? QStringLiteral("delete") : QStringLiteral("save");
        // What was thrown is kept first, so that a write that wrongly succeeds is noticed below.
        // Rethrowing it then sorts it by type, and apiError says which of the two handlers the row
        // may reach.
        std::exception_ptr thrown;
        try {
            if (remove)
                await(store->deleteDNSRecord(shop(), record("r1")));
            else
                await(store->saveDNSRecord(shop(), std::nullopt, draft("A", "www", 1, false)));
        } catch (...) {
            thrown = std::current_exception();
        }
        QVERIFY2(thrown, qPrintable(what));
        try {
            std::rethrow_exception(thrown);
        } catch (const CFAPIError& e) {
            QVERIFY2(apiError, qPrintable(what));
            QCOMPARE(describeError(e), error);
        } catch (const TransportError& e) {
            QVERIFY2(!apiError, qPrintable(what));
            QCOMPARE(e.message(), error);
        }
        // contains() tells a missing entry from one that says false.
        if (editable < 0) {
            QVERIFY(!store->dnsEdit().contains("z1"));
        } else {
            QCOMPARE(store->dnsEdit().value("z1"), bool(editable));
            QVERIFY(!store->canEditDNS("z1"));
        }
        // Another editable zone keeps the row.
        QCOMPARE(capState(*store, "DNS editing"), CapState::edit);
    }
}

// A delete lowers the total by one, however many entries leave the list. In the first row two
// entries with the id r1 go, yet the total falls from 3 to 2.
void TestDns::deleteUpdatesTheList_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<qint64>("totalBefore");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<qint64>("totalAfter");

    QTest::newRow("every record with the id goes")
        << QStringList{"r1=a", "x=b", "r1=c"} << qint64(3) << QStringList{"x=b"} << qint64(2);
    // The record exists on the server though it was not among those loaded, so the count must
    // drop: 3000 becomes 2999.
    QTest::newRow("not in the (truncated) list: the total still drops")
        << QStringList{"x=b"} << qint64(3000) << QStringList{"x=b"} << qint64(2999);
    QTest::newRow("never below 0") << QStringList{} << qint64(0) << QStringList{} << qint64(0);
}

void TestDns::deleteUpdatesTheList() {
    QFETCH(QStringList, before);
    QFETCH(qint64, totalBefore);
    QFETCH(QStringList, after);
    QFETCH(qint64, totalAfter);

    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    // loadList() also clears the recorded requests, so the single request counted below is the
    // delete.
    loadList(f, *store, before, totalBefore);
    f.onJson("DELETE", records + "/r1", 200, ok(R"({"id":"r1"})"));

    await(store->deleteDNSRecord(shop(), record("r1")));

    QCOMPARE(ids(*store), after);
    QCOMPARE(total(*store), totalAfter);
    QCOMPARE(store->dnsEdit().value("z1"), true);
    const QList<RecordedRequest> sent = f.server.requests();
    // The one request also shows that the list is corrected in place and not loaded again.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().method, QByteArray("DELETE"));
    QVERIFY(sent.first().body.isEmpty());
}

// Without a token, loading and exporting end quietly, while the writes throw, as the caller must
// not believe that something was saved or deleted.
void TestDns::nothingWithoutAToken() {
    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    await(store->signOut());
    await(store->loadDNS("z1", true));
    await(store->exportZoneFile(shop()));
    // A write cannot be made: the caller is told so.
    const QString noToken = describeError(0, {}, "No API token is set. Add one in Settings.");
    const std::optional<CFAPIError> saved = awaitError<CFAPIError>(
        store->saveDNSRecord(shop(), std::nullopt, draft("A", "www", 1, false)));
    QVERIFY(saved);
    QCOMPARE(describeError(*saved), noToken);
    const std::optional<CFAPIError> deleted =
        awaitError<CFAPIError>(store->deleteDNSRecord(shop(), record("r1")));
    QVERIFY(deleted);
    QCOMPARE(describeError(*deleted), noToken);
    QVERIFY(f.server.requests().isEmpty());
    // The load without a token leaves no entry behind, not even one marked as loading.
    QVERIFY(store->dns().isEmpty());
    QVERIFY(store->dnsEdit().isEmpty());
}

// A row with a suggested name expects one save offered to the sink; an empty one expects none.
// Problems are expected in the sink's failures, not as an exception.
void TestDns::exportZoneFile_data() {
    QTest::addColumn<QString>("zoneName");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("writeError"); // what the sink's save answers; empty: nothing
    QTest::addColumn<QString>("suggested");  // empty: nothing offered
    QTest::addColumn<QStringList>("failures");

    const QByteArray file = "$ORIGIN shop.example.\nwww 1 IN A 192.0.2.1\n";
    QTest::newRow("saved (or cancelled)") << "shop.example" << 200 << file << ""
                                          << "shop.example.txt" << QStringList{};
    QTest::newRow("the download fails")
        << "shop.example" << 403 << QByteArray(R"({"success":false})") << ""
        << "" << QStringList{"HTTP 403"};
    // The status is 200, but the text is a refusal envelope and not a zone file. It must not be
    // offered for saving, and its message is what the user sees.
    QTest::newRow("a refusal with a success status")
        << "shop.example" << 200
        << QByteArray(R"({"success":false,"errors":[{"code":1001,"message":"Zone not found"}]})")
        << ""
        << "" << QStringList{"Zone not found"};
    // With no error in the list there is no message to pass on, so a fixed sentence takes its
    // place.
    QTest::newRow("a refusal without a reason")
        << "shop.example" << 200 << QByteArray(R"({"success":false,"errors":[]})") << ""
        << "" << QStringList{"Cloudflare refused the request without saying why."};
    // The download went well, so the save is offered under its usual name and the sink's error is
    // reported afterwards.
    QTest::newRow("the write fails") << "shop.example" << 200 << file << "Permission denied"
                                     << "shop.example.txt" << QStringList{"Permission denied"};
    // The slashes become underscores: "../x/y" turns into ".._x_y", and ".txt" is added.
    QTest::newRow("a name that would lead into another folder") << "../x/y" << 200 << file << ""
                                                                << ".._x_y.txt" << QStringList{};
}

void TestDns::exportZoneFile() {
    QFETCH(QString, zoneName);
    QFETCH(int, status);
    QFETCH(QByteArray, text);
    QFETCH(QString, writeError);
    QFETCH(QString, suggested);
    QFETCH(QStringList, failures);

    Fixture f;
    auto store = f.signedIn();
    QVERIFY(store);
    f.server.script("GET", api + records + "/export",
                    {ScriptedReply::text(status, text, "text/plain")});
    // Set only when the row names an error, so that the other rows keep the sink's default of a
    // save that works.
    if (!writeError.isEmpty())
        f.sink->writeError = writeError;

    await(store->exportZoneFile(zone("z1", zoneName)));

    QCOMPARE(f.sink->failures, failures);
    // Nothing may reach the sink when the download was refused, or the refusal's text would end up
    // in a file.
    if (suggested.isEmpty()) {
        QVERIFY(f.sink->saved.isEmpty());
    } else {
        QCOMPARE(f.sink->saved.size(), 1);
        QCOMPARE(f.sink->saved.first().first, suggested);
        // The downloaded text is handed over unchanged, line ends included.
        QCOMPARE(f.sink->saved.first().second, QString::fromUtf8(text));
    }
}

// Runs without a display; QCoreApplication supplies the event loop for the network and the waits.
QTEST_GUILESS_MAIN(TestDns)
#include "tst_dns.moc"
