/*
 * Feeds JSON snippets to json::decodeBytes and checks what each REST model accepts, refuses and
 * stores. One large table covers acceptance for all the types through a map from type name to
 * decoder; separate tests then look at field values, at absent versus empty optionals, and at the
 * numeric limits. Further tests hold equality, qHash and QSet membership to the same idea of
 * identity, namely the whole value. The last ones pin the two DNS record type tables. Snippets
 * that are meant to decode go through mustDecode, which ends the run if they do not.
 */
#include "access/RestModels.h"

#include <QtTest>

#include <functional>
#include <map>

namespace {

// Answers only whether the body was accepted and drops the value, which gives all types one
// signature to share in the map below.
template <class T> bool decodes(const QByteArray& body) {
    return json::decodeBytes<T>(body).has_value();
}

// Every type by name; "[]" is a list of it, as the envelope's `result` holds it.
const std::map<QString, std::function<bool(const QByteArray&)>>& decoders() {
    // Static, so that repeated calls return the same map. decodesOrRefuses() calls this twice and
    // compares an iterator from one call with end() from the other, which is valid only within a
    // single container.
    static const std::map<QString, std::function<bool(const QByteArray&)>> map{
        {"Account", decodes<Account>},
        {"Zone", decodes<Zone>},
        {"Zone[]", decodes<std::vector<Zone>>},
        {"DNSRecord", decodes<DNSRecord>},
        {"DNSRecord[]", decodes<std::vector<DNSRecord>>},
        {"ZoneSetting", decodes<ZoneSetting>},
        {"ZoneSetting[]", decodes<std::vector<ZoneSetting>>},
        {"CertPack", decodes<CertPack>},
        {"R2BucketList", decodes<R2BucketList>},
        {"R2Managed", decodes<R2Managed>},
        {"R2Custom", decodes<R2Custom>},
        {"PagesProject", decodes<PagesProject>},
        {"Tunnel", decodes<Tunnel>},
        {"WorkerScript", decodes<WorkerScript>},
        {"PurgeResult", decodes<PurgeResult>},
        {"Verify", decodes<Verify>},
    };
    return map;
}

// For fixtures that have to decode. A failed Qt Test check leaves through a bare return, which a
// function returning T cannot do, so this aborts the whole run with the offending body instead.
// Bodies that may be refused belong in json::decodeBytes directly.
template <class T> T mustDecode(const QByteArray& body) {
    const std::optional<T> value = json::decodeBytes<T>(body);
    if (!value)
        qFatal("fixture does not decode: %s", body.constData());
    return *value;
}

// Holds id, name and status and none of the optional members. Tests also join it into lists and
// use it as the "members missing" case, so adding an optional member here would break
// zoneOptionalsAbsent().
const QByteArray minimalZone = R"({"id":"z1","name":"example.com","status":"active"})";
const QByteArray minimalRecord =
    R"({"id":"r1","type":"A","name":"www.example.com","content":"192.0.2.1","ttl":1})";

} // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name ending
// in _data, if there is one, running it once per row.
class TestRestModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesOrRefuses_data();
    void decodesOrRefuses();
    void zoneFields();
    void zoneOptionalsAbsent_data();
    void zoneOptionalsAbsent();
    void recordWholeNumbers_data();
    void recordWholeNumbers();
    void recordFields();
    void settingValueIsLenient_data();
    void settingValueIsLenient();
    void settingsListDecodesWhole();
    void accountResources();
    void pagesProject();
    void tunnelConnections();
    void equality_data();
    void equality();
    void hashedSets();
    void recordTypeTables_data();
    void recordTypeTables();
};

// The type column must be a key of decoders(). The rows spell out one set of rules: a required
// member that is missing, null or of the wrong type refuses the object; an optional one may be
// absent but not of the wrong type; unknown members are ignored; and a fault in a nested object or
// list element refuses the whole body.
void TestRestModels::decodesOrRefuses_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");

    // Keeps the column order in one place: type, body, ok must match the addColumn calls above, or
    // the row fails when it is built.
    auto row = [](const char* tag, const char* type, const QByteArray& body, bool ok) {
        QTest::newRow(tag) << QString::fromLatin1(type) << body << ok;
    };

    row("account", "Account", R"({"id":"a1","name":"Acme","type":"standard"})", true);
    row("account without name", "Account", R"({"id":"a1"})", false);
    row("account with numeric id", "Account", R"({"id":1,"name":"Acme"})", false);
    row("account as a list", "Account", R"([{"id":"a1","name":"Acme"}])", false);

    row("zone minimal", "Zone", minimalZone, true);
    // The API may send more than the models know. Extra members must be skipped at the top level,
    // inside modelled objects such as plan and account, and when they hold deep structures of
    // their own.
    row("zone, unknown members at every depth", "Zone",
        R"({"id":"z1","name":"example.com","status":"active","paused":false,
            "plan":{"name":"Free","price":0,"extra":{"deep":[1,{"x":null}]}},
            "name_servers":["a.ns","b.ns"],
            "account":{"id":"a1","name":"Acme","settings":{"x":[{"y":{}}]}},
            "meta":{"phishing_detected":false,"nested":[[{"z":"q"}]]}})",
        true);
    // For a required member, null is as bad as absence.
    row("zone status null", "Zone", R"({"id":"z1","name":"example.com","status":null})", false);
    row("zone status missing", "Zone", R"({"id":"z1","name":"example.com"})", false);
    row("zone id numeric", "Zone", R"({"id":1,"name":"example.com","status":"active"})", false);
    // Member names are matched by exact case: "ID" is just an unknown member, which leaves the
    // required id missing.
    row("zone key in other case", "Zone", R"({"ID":"z1","name":"example.com","status":"active"})",
        false);
    // The account may be left out altogether, but once it is present its own required members
    // apply, and their absence refuses the zone.
    row("zone account without name", "Zone",
        R"({"id":"z1","name":"n","status":"active","account":{"id":"a1"}})", false);
    row("zone account with name null", "Zone",
        R"({"id":"z1","name":"n","status":"active","account":{"id":"a1","name":null}})", false);
    row("zone account as text", "Zone",
        R"({"id":"z1","name":"n","status":"active","account":"a1"})", false);
    row("zone paused as text", "Zone",
        R"({"id":"z1","name":"n","status":"active","paused":"false"})", false);
    // No coercion: 0 does not pass for false, just as the text "false" does not in the row above.
    row("zone paused as number", "Zone", R"({"id":"z1","name":"n","status":"active","paused":0})",
        false);
    row("zone plan as text", "Zone", R"({"id":"z1","name":"n","status":"active","plan":"pro"})",
        false);
    row("zone plan name as number", "Zone",
        R"({"id":"z1","name":"n","status":"active","plan":{"name":5}})", false);
    row("zone name servers as text", "Zone",
        R"({"id":"z1","name":"n","status":"active","name_servers":"a.ns"})", false);
    row("zone name servers with a number", "Zone",
        R"({"id":"z1","name":"n","status":"active","name_servers":["a.ns",1]})", false);
    // A null element is not dropped from the list; it refuses the zone. Compare a null
    // name_servers, which merely counts as absent.
    row("zone name servers with null", "Zone",
        R"({"id":"z1","name":"n","status":"active","name_servers":[null]})", false);
    row("zone list", "Zone[]", "[" + minimalZone + "," + minimalZone + "]", true);
    row("zone list empty", "Zone[]", "[]", true);
    // Lists are all or nothing: the good first zone is not returned when the second one is bad.
    row("zone list with one zone whose status is null", "Zone[]",
        "[" + minimalZone + R"(,{"id":"z2","name":"b.com","status":null}])", false);
    row("zone list with one bad nested account", "Zone[]",
        "[" + minimalZone + R"(,{"id":"z2","name":"b.com","status":"active","account":{}}])",
        false);

    row("record minimal", "DNSRecord", minimalRecord, true);
    // Decoding does not consult DNSRecord::editableTypes. CAA is missing from that table, yet the
    // record must still load so that it can be shown. The backslashes sit in a raw string, so they
    // reach the JSON reader as escaped quotes.
    row("record of a type not editable here", "DNSRecord",
        R"({"id":"r1","type":"CAA","name":"n","content":"0 issue \"ca.example\"","ttl":300})",
        true);
    row("record without ttl", "DNSRecord", R"({"id":"r1","type":"A","name":"n","content":"c"})",
        false);
    row("record ttl null", "DNSRecord",
        R"({"id":"r1","type":"A","name":"n","content":"c","ttl":null})", false);
    row("record ttl as text", "DNSRecord",
        R"({"id":"r1","type":"A","name":"n","content":"c","ttl":"1"})", false);
    row("record without content", "DNSRecord", R"({"id":"r1","type":"A","name":"n","ttl":1})",
        false);
    row("record without type", "DNSRecord", R"({"id":"r1","name":"n","content":"c","ttl":1})",
        false);
    // Being optional does not make priority lenient: a fraction is refused, not rounded to 10 or
    // dropped.
    row("record priority fraction", "DNSRecord",
        R"({"id":"r1","type":"MX","name":"n","content":"c","ttl":1,"priority":10.5})", false);
    row("record proxied as text", "DNSRecord",
        R"({"id":"r1","type":"A","name":"n","content":"c","ttl":1,"proxied":"true"})", false);
    row("record proxiable as number", "DNSRecord",
        R"({"id":"r1","type":"A","name":"n","content":"c","ttl":1,"proxiable":1})", false);
    row("record list with one bad ttl", "DNSRecord[]",
        "[" + minimalRecord + R"(,{"id":"r2","type":"A","name":"n","content":"c","ttl":1.5}])",
        false);

    // Only the value of a setting is lenient, as settingValueIsLenient() shows. The id is required
    // text like any other.
    row("setting without id", "ZoneSetting", R"({"value":"on"})", false);
    row("setting id null", "ZoneSetting", R"({"id":null,"value":"on"})", false);
    row("setting id as number", "ZoneSetting", R"({"id":1,"value":"on"})", false);
    row("settings list with one entry without id", "ZoneSetting[]",
        R"([{"id":"ssl","value":"full"},{"value":"on"}])", false);

    // Both members of a certificate pack are optional, and so is the expiry inside each
    // certificate; a member that is present still has to have the right type.
    row("cert pack empty", "CertPack", "{}", true);
    row("cert pack with empty certificate", "CertPack",
        R"({"status":"active","certificates":[{}]})", true);
    row("cert pack status as number", "CertPack", R"({"status":1})", false);
    row("cert pack certificates as object", "CertPack", R"({"certificates":{}})", false);
    row("cert pack expiry as number", "CertPack", R"({"certificates":[{"expires_on":5}]})", false);

    // Here the list itself is required, so an empty object is refused while an empty list is fine.
    // R2Custom below differs: its domains may be absent.
    row("buckets missing", "R2BucketList", "{}", false);
    row("buckets null", "R2BucketList", R"({"buckets":null})", false);
    row("buckets empty", "R2BucketList", R"({"buckets":[]})", true);
    row("bucket with extra members", "R2BucketList",
        R"({"buckets":[{"name":"b","creation_date":"2024-01-01T00:00:00Z","location":"weur"}]})",
        true);
    row("bucket without name", "R2BucketList", R"({"buckets":[{"name":"a"},{}]})", false);
    row("bucket name as number", "R2BucketList", R"({"buckets":[{"name":2}]})", false);

    row("managed domain empty", "R2Managed", "{}", true);
    row("managed domain enabled as text", "R2Managed", R"({"enabled":"true"})", false);
    row("custom domains empty", "R2Custom", "{}", true);
    // An element may lack its domain because that member is optional, but the element has to be an
    // object, as the null row below shows.
    row("custom domain without domain", "R2Custom", R"({"domains":[{}]})", true);
    row("custom domain as number", "R2Custom", R"({"domains":[{"domain":1}]})", false);
    row("custom domain null element", "R2Custom", R"({"domains":[null]})", false);

    row("pages project minimal", "PagesProject", R"({"name":"site"})", true);
    row("pages project without name", "PagesProject", R"({"production_branch":"main"})", false);
    // Each level here is optional, yet a wrong type at the bottom is not turned into an absent
    // stage or deployment; it travels up and refuses the project.
    row("pages bad stage status, three levels down", "PagesProject",
        R"({"name":"site","latest_deployment":{"latest_stage":{"status":1}}})", false);
    row("pages bad trigger branch, four levels down", "PagesProject",
        R"({"name":"site","latest_deployment":{"deployment_trigger":{"metadata":{"branch":3}}}})",
        false);
    row("pages deployment as list", "PagesProject", R"({"name":"site","latest_deployment":[]})",
        false);

    row("tunnel minimal", "Tunnel", R"({"id":"t1","name":"home"})", true);
    row("tunnel without name", "Tunnel", R"({"id":"t1"})", false);
    row("tunnel connection id as number", "Tunnel",
        R"({"id":"t1","name":"home","connections":[{"client_id":1}]})", false);
    row("tunnel connections as object", "Tunnel", R"({"id":"t1","name":"home","connections":{}})",
        false);

    row("worker script", "WorkerScript", R"({"id":"api","etag":"x"})", true);
    row("worker script without id", "WorkerScript", "{}", false);
    row("worker script id null", "WorkerScript", R"({"id":null})", false);

    // The id of a purge result may be absent but not numeric, whereas a Verify or WorkerScript
    // without an id is refused.
    row("purge result empty", "PurgeResult", "{}", true);
    row("purge result id as number", "PurgeResult", R"({"id":1})", false);

    row("verify", "Verify", R"({"id":"tok1","status":"active","expires_on":null})", true);
    row("verify without id", "Verify", R"({"status":"active"})", false);
    row("verify id as number", "Verify", R"({"id":3})", false);
}

void TestRestModels::decodesOrRefuses() {
    QFETCH(QString, type);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    const auto it = decoders().find(type);
    // Stops a row with a misspelt type name before the iterator is dereferenced, and reports that
    // name.
    QVERIFY2(it != decoders().end(), qPrintable(type));
    QCOMPARE(it->second(body), ok);
}

// The members come in an order unlike that of the fields checked below, so values must be matched
// by name. "nameServers" is a decoy: only the name_servers spelling may fill the list.
void TestRestModels::zoneFields() {
    const Zone zone = mustDecode<Zone>(
        R"({"status":"pending","name_servers":["b.ns","a.ns"],"id":"z1","name":"example.com",
            "paused":true,"plan":{"name":"Pro Plan","id":"p"},"account":{"name":"Acme","id":"a1"},
            "nameServers":["ignored"]})");
    QCOMPARE(zone.id, QStringLiteral("z1"));
    QCOMPARE(zone.name, QStringLiteral("example.com"));
    QCOMPARE(zone.status, QStringLiteral("pending"));
    QCOMPARE(zone.paused, std::optional<bool>(true));
    QVERIFY(zone.plan.has_value());
    QCOMPARE(zone.plan->name, std::optional<QString>(QStringLiteral("Pro Plan")));
    // Lists keep the order received.
    QCOMPARE(zone.name_servers,
             std::optional(std::vector<QString>{QStringLiteral("b.ns"), QStringLiteral("a.ns")}));
    QVERIFY(zone.account.has_value());
    QCOMPARE(zone.account->id, QStringLiteral("a1"));
    QCOMPARE(zone.account->name, QStringLiteral("Acme"));

    // An empty plan object is a plan without a name, which is not the same as having no plan.
    const Zone bare = mustDecode<Zone>(R"({"id":"z1","name":"n","status":"active","plan":{}})");
    QVERIFY(bare.plan.has_value());
    QVERIFY(!bare.plan->name.has_value());
}

// Both rows must give the same zone state: an optional member sent as null is treated as if it had
// not been sent.
void TestRestModels::zoneOptionalsAbsent_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("members missing") << minimalZone;
    QTest::newRow("members null") << QByteArray(
        R"({"id":"z1","name":"example.com","status":"active","paused":null,
                          "plan":null,"name_servers":null,"account":null})");
}

void TestRestModels::zoneOptionalsAbsent() {
    QFETCH(QByteArray, body);
    const Zone zone = mustDecode<Zone>(body);
    QVERIFY(!zone.paused.has_value());
    QVERIFY(!zone.plan.has_value());
    QVERIFY(!zone.name_servers.has_value());
    QVERIFY(!zone.account.has_value());
}

// The ttl column holds raw JSON text, not a number, so that spellings such as 1.0 and 1e3 reach
// the reader untouched. In rows that are refused, the value column is a filler that is not
// compared.
void TestRestModels::recordWholeNumbers_data() {
    QTest::addColumn<QByteArray>("ttl");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");

    QTest::newRow("1 (automatic)") << QByteArray("1") << true << qint64(1);
    QTest::newRow("1.0") << QByteArray("1.0") << true << qint64(1);
    QTest::newRow("3600") << QByteArray("3600") << true << qint64(3600);
    // What counts is the value, not the notation: 1e3 is the whole number 1000, whereas 1.5 below
    // has a fractional part and is refused.
    QTest::newRow("1e3") << QByteArray("1e3") << true << qint64(1000);
    // The lowest qint64, accepted exactly. The positive side ends one earlier, so 2^63 is refused
    // further down rather than wrapped or clamped.
    QTest::newRow("-2^63") << QByteArray("-9223372036854775808") << true
                           << std::numeric_limits<qint64>::min();
    QTest::newRow("1.5") << QByteArray("1.5") << false << qint64(0);
    QTest::newRow("2^63") << QByteArray("9223372036854775808") << false << qint64(0);
    // The reader keeps integers that fit 64 bits exact; they do not pass through a double.
    QTest::newRow("2^63-1") << QByteArray("9223372036854775807") << true
                            << std::numeric_limits<qint64>::max();
    // A boolean is not read as the number 1.
    QTest::newRow("true") << QByteArray("true") << false << qint64(0);
}

void TestRestModels::recordWholeNumbers() {
    QFETCH(QByteArray, ttl);
    QFETCH(bool, ok);
    QFETCH(qint64, value);

    // The text is inserted without quotes, so it becomes a JSON number or literal rather than a
    // string.
    const auto record = json::decodeBytes<DNSRecord>(
        R"({"id":"r1","type":"A","name":"n","content":"c","ttl":)" + ttl + "}");
    QCOMPARE(record.has_value(), ok);
    if (ok)
        QCOMPARE(record->ttl, value);

    // The priority follows the same rule.
    const auto mx = json::decodeBytes<DNSRecord>(
        R"({"id":"r1","type":"MX","name":"n","content":"c","ttl":1,"priority":)" + ttl + "}");
    // The ttl in this record is fixed at 1, so a refusal can only come from the priority.
    QCOMPARE(mx.has_value(), ok);
    if (ok)
        QCOMPARE(mx->priority, std::optional<qint64>(value));
}

// Comparing with a filled std::optional checks two things at once: the member was present and it
// held that value. So proxied must be a stored false here, not an absent flag, while the second
// record has the flags absent.
void TestRestModels::recordFields() {
    const DNSRecord mx = mustDecode<DNSRecord>(
        R"({"id":"r9","type":"MX","name":"example.com","content":"mail.example.com",
            "proxied":false,"proxiable":false,"ttl":300,"priority":10,
            "meta":{"auto_added":false},"tags":[]})");
    QCOMPARE(mx.id, QStringLiteral("r9"));
    QCOMPARE(mx.type, QStringLiteral("MX"));
    QCOMPARE(mx.name, QStringLiteral("example.com"));
    QCOMPARE(mx.content, QStringLiteral("mail.example.com"));
    QCOMPARE(mx.proxied, std::optional<bool>(false));
    QCOMPARE(mx.proxiable, std::optional<bool>(false));
    QCOMPARE(mx.ttl, qint64(300));
    QCOMPARE(mx.priority, std::optional<qint64>(10));

    const DNSRecord a = mustDecode<DNSRecord>(
        R"({"id":"r1","type":"A","name":"n","content":"c","ttl":1,"priority":null})");
    QVERIFY(!a.priority.has_value());
    QVERIFY(!a.proxied.has_value());
    QVERIFY(!a.proxiable.has_value());
}

// A setting's value can be of any JSON type, and only text is kept. The number 0 does not become
// "0", and text inside an object is not dug out; the value is simply absent. An empty text is
// still text, so it counts as present.
void TestRestModels::settingValueIsLenient_data() {
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");

    QTest::newRow("text") << QByteArray(R"(,"value":"on")") << true << "on";
    QTest::newRow("empty text") << QByteArray(R"(,"value":"")") << true << "";
    QTest::newRow("number") << QByteArray(R"(,"value":0)") << false << "";
    QTest::newRow("bool") << QByteArray(R"(,"value":true)") << false << "";
    QTest::newRow("object") << QByteArray(R"(,"value":{})") << false << "";
    QTest::newRow("object with text inside")
        << QByteArray(R"(,"value":{"value":"on"})") << false << "";
    QTest::newRow("list") << QByteArray(R"(,"value":["on"])") << false << "";
    QTest::newRow("null") << QByteArray(R"(,"value":null)") << false << "";
    // With an empty member the body ends right after "editable":true. That is why the other rows
    // bring their own leading comma.
    QTest::newRow("missing") << QByteArray() << false << "";
}

void TestRestModels::settingValueIsLenient() {
    QFETCH(QByteArray, member);
    QFETCH(bool, present);
    QFETCH(QString, value);

    const auto setting =
        json::decodeBytes<ZoneSetting>(R"({"id":"ssl","editable":true)" + member + "}");
    // The setting itself must decode in each row, including those whose value is not text;
    // otherwise one unusual setting would cost the whole list.
    QVERIFY(setting.has_value());
    QCOMPARE(setting->id, QStringLiteral("ssl"));
    QCOMPARE(setting->value.has_value(), present);
    // An absent value must not be dereferenced; the value column is only a filler in those rows.
    if (present)
        QCOMPARE(*setting->value, value);
}

// The counterpart to the all-or-nothing lists in decodesOrRefuses_data(): an odd value does not
// refuse its element, so a reply that mixes text, number, boolean, object and missing values still
// yields all five settings.
void TestRestModels::settingsListDecodesWhole() {
    const auto list = mustDecode<std::vector<ZoneSetting>>(
        R"([{"id":"ssl","value":"on"},{"id":"min_tls_version","value":0},
            {"id":"http3","value":true},{"id":"security_header","value":{"hsts":{}}},
            {"id":"development_mode"}])");
    QCOMPARE(list.size(), size_t(5));
    QCOMPARE(list[0].value, std::optional<QString>(QStringLiteral("on")));
    // Starts at 1 because only the first setting has a text value. The message names the setting
    // that breaks the rule.
    for (size_t i = 1; i < list.size(); ++i)
        QVERIFY2(!list[i].value.has_value(), qPrintable(list[i].id));
    QCOMPARE(list[4].id, QStringLiteral("development_mode"));
}

// Covers the small account-level models, mostly for the difference between a member that is absent
// and one that is present but false or empty.
void TestRestModels::accountResources() {
    QVERIFY(mustDecode<R2BucketList>(R"({"buckets":[]})").buckets.empty());
    // The names are given as b, a so that a decoder which sorted them would be caught.
    const auto buckets = mustDecode<R2BucketList>(R"({"buckets":[{"name":"b"},{"name":"a"}]})");
    QCOMPARE(buckets.buckets.size(), size_t(2));
    QCOMPARE(buckets.buckets[0].name, QStringLiteral("b"));
    QCOMPARE(buckets.buckets[1].name, QStringLiteral("a"));

    QVERIFY(!mustDecode<R2Managed>("{}").enabled.has_value());
    // A stored false must stay apart from the absent flag of the line above.
    QCOMPARE(mustDecode<R2Managed>(R"({"enabled":false})").enabled, std::optional<bool>(false));

    QVERIFY(!mustDecode<R2Custom>("{}").domains.has_value());
    // The empty object keeps its place in the list, so the size is 2 and the second entry merely
    // has no domain.
    const auto custom = mustDecode<R2Custom>(R"({"domains":[{"domain":"cdn.example.com"},{}]})");
    QVERIFY(custom.domains.has_value());
    QCOMPARE(custom.domains->size(), size_t(2));
    QCOMPARE(custom.domains->at(0).domain,
             std::optional<QString>(QStringLiteral("cdn.example.com")));
    QVERIFY(!custom.domains->at(1).domain.has_value());

    const auto pack = mustDecode<CertPack>(
        R"({"status":"active","certificates":[{"expires_on":"2025-01-01T00:00:00Z"},{}]})");
    QCOMPARE(pack.status, std::optional<QString>(QStringLiteral("active")));
    QCOMPARE(pack.certificates->size(), size_t(2));
    QCOMPARE(pack.certificates->at(0).expires_on,
             std::optional<QString>(QStringLiteral("2025-01-01T00:00:00Z")));
    QVERIFY(!pack.certificates->at(1).expires_on.has_value());

    QCOMPARE(mustDecode<WorkerScript>(R"({"id":"api"})").id, QStringLiteral("api"));
    QCOMPARE(mustDecode<Verify>(R"({"id":"tok1"})").id, QStringLiteral("tok1"));
    QVERIFY(!mustDecode<PurgeResult>("{}").id.has_value());
}

void TestRestModels::pagesProject() {
    // A deployment sent as {} exists, with all its parts absent. The unmodelled "domains" member
    // must not get in the way.
    const auto empty =
        mustDecode<PagesProject>(R"({"name":"site","latest_deployment":{},"domains":["x"]})");
    QVERIFY(!empty.production_branch.has_value());
    QVERIFY(empty.latest_deployment.has_value());
    QVERIFY(!empty.latest_deployment->environment.has_value());
    QVERIFY(!empty.latest_deployment->created_on.has_value());
    QVERIFY(!empty.latest_deployment->latest_stage.has_value());
    QVERIFY(!empty.latest_deployment->deployment_trigger.has_value());

    const auto full = mustDecode<PagesProject>(
        R"({"name":"site","production_branch":"main",
            "latest_deployment":{"environment":"production","created_on":"2024-05-01T10:00:00Z",
              "latest_stage":{"name":"deploy","status":"success","started_on":null},
              "deployment_trigger":{"type":"github:push","metadata":{"branch":"main",
                                                                      "commit_hash":"abc"}}}})");
    QCOMPARE(full.name, QStringLiteral("site"));
    QCOMPARE(full.production_branch, std::optional<QString>(QStringLiteral("main")));
    // Refers into full, which therefore has to stay alive for the checks below.
    const PagesProject::Dep& dep = *full.latest_deployment;
    QCOMPARE(dep.environment, std::optional<QString>(QStringLiteral("production")));
    QCOMPARE(dep.created_on, std::optional<QString>(QStringLiteral("2024-05-01T10:00:00Z")));
    QCOMPARE(dep.latest_stage->name, std::optional<QString>(QStringLiteral("deploy")));
    QCOMPARE(dep.latest_stage->status, std::optional<QString>(QStringLiteral("success")));
    // Reaches the deepest modelled value, the branch inside the metadata of the trigger.
    QCOMPARE(dep.deployment_trigger->metadata->branch,
             std::optional<QString>(QStringLiteral("main")));
}

// Three states must stay apart: an empty list of connections, no list at all, and a list with
// entries.
void TestRestModels::tunnelConnections() {
    const auto none = mustDecode<Tunnel>(R"({"id":"t1","name":"home","connections":[]})");
    QVERIFY(none.connections.has_value());
    QVERIFY(none.connections->empty());

    const auto absent = mustDecode<Tunnel>(R"({"id":"t1","name":"home","status":"down"})");
    QVERIFY(!absent.connections.has_value());
    QCOMPARE(absent.status, std::optional<QString>(QStringLiteral("down")));

    const auto two = mustDecode<Tunnel>(
        R"({"id":"t1","name":"home","status":"healthy","connections":[
              {"client_id":"c1","client_version":"2024.6.0","colo_name":"AMS"},
              {"client_id":"c1"}]})");
    // Both entries carry the client id c1. They stay two connections and are not merged by id.
    QCOMPARE(two.connections->size(), size_t(2));
    QCOMPARE(two.connections->at(0).client_id, std::optional<QString>(QStringLiteral("c1")));
    QCOMPARE(two.connections->at(0).client_version,
             std::optional<QString>(QStringLiteral("2024.6.0")));
    QVERIFY(!two.connections->at(1).client_version.has_value());
}

// Each unequal pair differs in a single field, because compareValues() expects the hashes to
// differ along with the values and could not name the missing field otherwise.
void TestRestModels::equality_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("equal");

    const QByteArray zone = R"({"id":"z1","name":"n","status":"active","paused":false,
        "plan":{"name":"Free"},"name_servers":["a.ns","b.ns"],"account":{"id":"a1","name":"Acme"}})";
    // replace() edits in place, so it works on a copy and leaves the base zone intact for the rows
    // that follow. The search text must occur in the base exactly as written: if nothing matches,
    // both sides stay equal and the row expecting a difference fails. The lambda returns by value,
    // so no reference to the local copy escapes.
    auto zoneWith = [&zone](const char* from, const char* to) {
        QByteArray copy = zone;
        return copy.replace(from, to);
    };
    // Member order in the JSON and the unknown "x" leave no trace in the value, so the two zones
    // are equal and must hash alike.
    QTest::newRow("zone, same fields, other member order and extras")
        << "Zone" << zone
        << QByteArray(R"({"account":{"name":"Acme","id":"a1"},"name_servers":["a.ns","b.ns"],
            "plan":{"name":"Free"},"paused":false,"status":"active","name":"n","id":"z1","x":1})")
        << true;
    // Name servers are compared as a sequence, not as a set.
    QTest::newRow("zone, name servers in other order")
        << "Zone" << zone << zoneWith(R"(["a.ns","b.ns"])", R"(["b.ns","a.ns"])") << false;
    // The first side has null and so no list; the second has a list with nothing in it. Equality
    // has to see these as different, and so does the hash.
    QTest::newRow("zone, no name servers vs none listed")
        << "Zone" << zoneWith(R"(["a.ns","b.ns"])", "null") << zoneWith(R"(["a.ns","b.ns"])", "[]")
        << false;
    // For paused, "not told" and "told false" are different values.
    QTest::newRow("zone, paused absent vs false")
        << "Zone" << zone << zoneWith(R"("paused":false)", R"("paused":null)") << false;
    QTest::newRow("zone, no plan vs plan without name")
        << "Zone" << zoneWith(R"({"name":"Free"})", "null") << zoneWith(R"({"name":"Free"})", "{}")
        << false;
    QTest::newRow("zone, plan name differs")
        << "Zone" << zone << zoneWith(R"("Free")", R"("Pro")") << false;
    QTest::newRow("zone, account name differs")
        << "Zone" << zone << zoneWith(R"("Acme")", R"("Acme Ltd")") << false;
    QTest::newRow("zone, status differs")
        << "Zone" << zone << zoneWith(R"("active")", R"("pending")") << false;

    const QByteArray record = R"({"id":"r1","type":"A","name":"n","content":"c","proxied":true,
        "proxiable":true,"ttl":1,"priority":null})";
    auto recordWith = [&record](const char* from, const char* to) {
        QByteArray copy = record;
        return copy.replace(from, to);
    };
    QTest::newRow("record, same") << "DNSRecord" << record << record << true;
    QTest::newRow("record, proxiable differs")
        << "DNSRecord" << record << recordWith(R"("proxiable":true)", R"("proxiable":false)")
        << false;
    QTest::newRow("record, proxied absent vs true")
        << "DNSRecord" << record << recordWith(R"("proxied":true)", R"("proxied":null)") << false;
    QTest::newRow("record, ttl differs")
        << "DNSRecord" << record << recordWith(R"("ttl":1)", R"("ttl":300)") << false;
    // An absent priority must not hash or compare like a priority of 0, which a default of zero
    // would cause.
    QTest::newRow("record, priority absent vs 0")
        << "DNSRecord" << record << recordWith(R"("priority":null)", R"("priority":0)") << false;
    // Content is compared with its case, with no folding to lower case.
    QTest::newRow("record, content case differs")
        << "DNSRecord" << record << recordWith(R"("content":"c")", R"("content":"C")") << false;

    QTest::newRow("account, same") << "Account" << QByteArray(R"({"id":"a1","name":"Acme"})")
                                   << QByteArray(R"({"name":"Acme","id":"a1"})") << true;
    QTest::newRow("account, name differs")
        << "Account" << QByteArray(R"({"id":"a1","name":"Acme"})")
        << QByteArray(R"({"id":"a1","name":"acme"})") << false;
}

namespace {
// Equal values must hash alike. Unequal ones here differ in exactly one field, so a hash that
// matches too shows a field left out of the hash (the inputs are fixed, so this cannot flicker).
template <class T> void compareValues(const QByteArray& a, const QByteArray& b, bool equal) {
    const T x = mustDecode<T>(a);
    const T y = mustDecode<T>(b);
    QCOMPARE(x == y, equal);
    QCOMPARE(x != y, !equal);
    // Hashes can be compared only when made with the same seed, hence 7 on both sides.
    QCOMPARE(qHash(x, 7) == qHash(y, 7), equal);
}
} // namespace

// Picks the model by name for types that have ==, != and qHash. A failed check inside
// compareValues() returns only from that helper, so each call stands last in its branch with
// nothing after it that could run on a failed comparison.
void TestRestModels::equality() {
    QFETCH(QString, type);
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, equal);
    if (type == "Zone")
        compareValues<Zone>(a, b, equal);
    else if (type == "DNSRecord")
        compareValues<DNSRecord>(a, b, equal);
    else if (type == "Account")
        compareValues<Account>(a, b, equal);
    else
        QFAIL(qPrintable(type));
}

// Of three inserts two zones remain: the first two are decoded separately but equal, and the third
// shares id z1 yet has another status. Membership thus goes by the whole value, not by id.
void TestRestModels::hashedSets() {
    QSet<Zone> zones;
    zones.insert(mustDecode<Zone>(minimalZone));
    zones.insert(mustDecode<Zone>(minimalZone));
    zones.insert(mustDecode<Zone>(R"({"id":"z1","name":"example.com","status":"paused"})"));
    QCOMPARE(zones.size(), 2);

    // Two equal records in the initializer list collapse into one entry.
    QSet<DNSRecord> records{mustDecode<DNSRecord>(minimalRecord),
                            mustDecode<DNSRecord>(minimalRecord)};
    QCOMPARE(records.size(), 1);

    // The first plan has no name at all, while the last has a name that is an empty string. Hash
    // and equality must both look at whether the optional is filled, or these two would merge.
    QSet<Zone::Plan> plans{Zone::Plan{}, Zone::Plan{QStringLiteral("Free")}, Zone::Plan{QString()}};
    QCOMPARE(plans.size(), 3); // absent, "Free" and "" are three plans
}

// Lookups are exact: lower-case names and a leading space do not match. TXT, MX and NS show that
// an editable type need not be proxiable.
void TestRestModels::recordTypeTables_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("proxiable");
    QTest::addColumn<bool>("editable");

    QTest::newRow("A") << "A" << true << true;
    QTest::newRow("AAAA") << "AAAA" << true << true;
    QTest::newRow("CNAME") << "CNAME" << true << true;
    QTest::newRow("TXT") << "TXT" << false << true;
    QTest::newRow("MX") << "MX" << false << true;
    QTest::newRow("NS") << "NS" << false << true;
    QTest::newRow("lower-case a") << "a" << false << false;
    QTest::newRow("lower-case cname") << "cname" << false << false;
    QTest::newRow("CAA") << "CAA" << false << false;
    QTest::newRow("SRV") << "SRV" << false << false;
    QTest::newRow("padded A") << " A" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void TestRestModels::recordTypeTables() {
    QFETCH(QString, type);
    QFETCH(bool, proxiable);
    QFETCH(bool, editable);
    QCOMPARE(DNSRecord::proxiableTypes.contains(type), proxiable);
    QCOMPARE(DNSRecord::editableTypes.contains(type), editable);
    // Offered in this order by the editor.
    QCOMPARE(DNSRecord::editableTypes, QStringList({"A", "AAAA", "CNAME", "TXT", "MX", "NS"}));
    // The A, AAAA and CNAME rows show that those three are in the table; a size of 3 then leaves
    // no room for any other.
    QCOMPARE(DNSRecord::proxiableTypes.size(), 3);
}

QTEST_GUILESS_MAIN(TestRestModels)
#include "tst_restmodels.moc"
