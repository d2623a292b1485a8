// What the DNS list and the record editor work out from values: names as shown and as the
// editor opens them (and what an unchanged save writes), value texts, filter, row cap, counts,
// what a row offers, and the editor's validation, initial form and drafts.

#include "ScreenHarness.h"

#include "screens/zone/DNSRules.h"
#include "screens/zone/RecordForm.h"

#include <QtTest>

using dnsrules::Editing;
using screentest::sampleRecord;

namespace {

// Only the name varies between tests; the id, plan and status are fixed filler that no assertion
// here looks at.
Zone zoneNamed(const QString& name) {
    return screentest::sampleZone(QStringLiteral("z"), name, QStringLiteral("Free Website"),
                                  QStringLiteral("active"), false);
}

// Seven records whose ids "1" to "7" follow their order. filter_data names its expected rows by
// these ids, and valueText picks records[0] and records[3] by position, so adding, removing or
// moving a record means updating both. The odd entries are deliberate test material: an upper-case
// MAIL in a name, a lower-case type "a", and two MX records that a type list has to merge.
std::vector<DNSRecord> sample() {
    DNSRecord mx =
        sampleRecord(QStringLiteral("4"), QStringLiteral("MX"), QStringLiteral("example.com"),
                     QStringLiteral("mail.example.com"), std::nullopt, 3600);
    // sampleRecord gets no priority argument, so it is set afterwards. valueText relies on this 10
    // for "10 mail.example.com", and the filter row "10 mail" relies on it as well.
    mx.priority = 10;
    DNSRecord mx2 = sampleRecord(QStringLiteral("6"), QStringLiteral("MX"),
                                 QStringLiteral("backup.example.com"),
                                 QStringLiteral("relay.other.net"), std::nullopt, 3600);
    mx2.priority = 20;
    return {sampleRecord(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("example.com"),
                         QStringLiteral("192.0.2.1"), true),
            sampleRecord(QStringLiteral("2"), QStringLiteral("CNAME"),
                         QStringLiteral("www.example.com"), QStringLiteral("example.com"), false,
                         300),
            sampleRecord(QStringLiteral("3"), QStringLiteral("TXT"), QStringLiteral("example.com"),
                         QStringLiteral("v=spf1 -all")),
            mx,
            sampleRecord(QStringLiteral("5"), QStringLiteral("AAAA"),
                         QStringLiteral("MAIL.example.com"), QStringLiteral("2001:db8::1")),
            mx2,
            sampleRecord(QStringLiteral("7"), QStringLiteral("a"),
                         QStringLiteral("odd.example.com"), QStringLiteral("192.0.2.7"))};
}

// Turns filtered rows into ids, keeping their order, so that one QCOMPARE checks both which
// records came back and their sequence. It reads through plain pointers that own nothing, so the
// records must still be alive when it is called.
QStringList ids(const std::vector<const DNSRecord*>& records) {
    QStringList out;
    for (const DNSRecord* r : records)
        out.append(r->id);
    return out;
}

} // namespace

// Qt Test finds the tests through the private slots. A slot with the suffix _data is not a test
// itself: it runs first and fills the table for the slot of the same name, which then runs once
// per row. Renaming one of a pair without the other leaves QFETCH without its data.
class TestDnsRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void names_data();
    void names();
    void valueText();
    void typeList();
    void filter_data();
    void filter();
    void rowCap();
    void counts_data();
    void counts();
    void rowActions_data();
    void rowActions();
    void ttlTexts();

    void priority_data();
    void priority();
    void validation_data();
    void validation();
    void initialForm();
    void proxiedLock();
    void drafts_data();
    void drafts();
    void ttlLabels();
};

// ---- The list ---------------------------------------------------------------------------------

void TestDnsRules::names_data() {
    // Columns must be added before the first row, and each row must supply values in the same
    // order and of the same types. Plain string literals work here because Qt Test stores a const
    // char* as a QString.
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");   // in the list and in the editor's name field
    QTest::addColumn<QString>("written"); // what saving the record unchanged writes
    QTest::newRow("apex") << "example.com"
                          << "example.com"
                          << "@"
                          << "example.com";
    QTest::newRow("label") << "example.com"
                           << "shop.example.com"
                           << "shop"
                           << "shop.example.com";
    QTest::newRow("two labels") << "example.com"
                                << "a.b.example.com"
                                << "a.b"
                                << "a.b.example.com";
    // One suffix comes off, not both. The text that remains still ends in the zone name, and an
    // unchanged save must nevertheless write the name with the zone in it twice.
    QTest::newRow("zone name twice") << "example.com"
                                     << "a.example.com.example.com"
                                     << "a.example.com"
                                     << "a.example.com.example.com";
    // Guards against cutting at the first match: ".shop.de" already occurs inside "eu.shop.dev",
    // but only the occurrence at the very end is the zone suffix.
    QTest::newRow("zone name inside") << "shop.de"
                                      << "eu.shop.dev.shop.de"
                                      << "eu.shop.dev"
                                      << "eu.shop.dev.shop.de";
    // A name that does not end in the zone is shown whole. Saving it puts it under the zone, so
    // example.org becomes example.org.example.com.
    QTest::newRow("outside the zone") << "example.com"
                                      << "example.org"
                                      << "example.org"
                                      << "example.org.example.com";
    // The name ends in the letters of the zone but not at a label boundary. Without the check for
    // the dot it would be shown as "my".
    QTest::newRow("no dot before the zone") << "example.com"
                                            << "myexample.com"
                                            << "myexample.com"
                                            << "myexample.com.example.com";
    // Shortening for display is case-sensitive, so this name stays whole. Writing is not: the name
    // is recognised as already inside the zone, gets no second suffix, and comes out in lower
    // case.
    QTest::newRow("other case") << "example.com"
                                << "WWW.Example.com"
                                << "WWW.Example.com"
                                << "www.example.com";
    QTest::newRow("wildcard") << "example.com"
                              << "*.example.com"
                              << "*"
                              << "*.example.com";
}

void TestDnsRules::names() {
    QFETCH(QString, zone);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(QString, written);
    // The list and the editor reach the shown name by separate calls, so both are compared with
    // the same column to keep them from drifting apart.
    QCOMPARE(dnsrules::displayName(name, zone), shown);
    const DNSRecord record =
        sampleRecord(QStringLiteral("r"), QStringLiteral("A"), name, QStringLiteral("192.0.2.1"));
    const RecordForm form = RecordForm::initial(zoneNamed(zone), record);
    QCOMPARE(form.name, shown);
    // Unchanged, the record keeps its name wherever the zone can hold it; the hint says so.
    QCOMPARE(form.fullName(zone), written);
    // Runs the draft's name through the store's own qualification. It must agree with fullName, or
    // the editor would announce one name and save another.
    QCOMPARE(AppStore::fqdn(form.draft().name, zone), written);
    // Typing the name anew writes what is typed.
    RecordForm typed = form;
    // Working on a copy shows that what the form knows about the record's stored name stops
    // applying once the field differs: the draft then holds exactly the new text.
    typed.name = QStringLiteral("renamed");
    QCOMPARE(typed.draft().name, QStringLiteral("renamed"));
    QCOMPARE(typed.fullName(zone), QStringLiteral("renamed.") + zone);
}

void TestDnsRules::valueText() {
    const std::vector<DNSRecord> records = sample();
    QCOMPARE(dnsrules::valueText(records[0]), QStringLiteral("192.0.2.1"));
    QCOMPARE(dnsrules::valueText(records[3]), QStringLiteral("10 mail.example.com"));
    // Zero is a real priority and has to be shown. Testing the number instead of its presence
    // would drop the "0 " prefix.
    DNSRecord zero = records[3];
    zero.priority = 0;
    QCOMPARE(dnsrules::valueText(zero), QStringLiteral("0 mail.example.com"));
}

void TestDnsRules::typeList() {
    // With no records the list still offers its first entry, so the filter is never without a
    // choice.
    QCOMPARE(dnsrules::typeList({}), QStringList{QStringLiteral("All types")});
    // Types are distinct and sorted by character code after the fixed first entry. The two MX
    // records give one "MX", while "A" and "a" stay apart, with "a" last because lower-case
    // letters sort after upper-case ones.
    QCOMPARE(dnsrules::typeList(sample()),
             (QStringList{"All types", "A", "AAAA", "CNAME", "MX", "TXT", "a"}));
}

void TestDnsRules::filter_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("everything") << "All types"
                                << "" << QStringList{"1", "2", "3", "4", "5", "6", "7"};
    QTest::newRow("type only") << "MX"
                               << "" << QStringList{"4", "6"};
    // Both conditions must hold. Record 5 has "MAIL" in its name but is AAAA, and record 6 is MX
    // but contains no "mail", which leaves record 4.
    QTest::newRow("type and search") << "MX"
                                     << "mail" << QStringList{"4"};
    QTest::newRow("search in content, any case") << "All types"
                                                 << "RELAY" << QStringList{"6"};
    // Record 4 matches through its content, mail.example.com, and record 5 through its name,
    // MAIL.example.com, so name and content are both searched without regard to case.
    QTest::newRow("search in the full name") << "All types"
                                             << "mail." << QStringList{"4", "5"};
    // The stored name is searched, not the shortened one on screen. Record 7 is displayed as "odd"
    // and has an address as content, so it could not match otherwise.
    QTest::newRow("zone name matches all")
        << "All types"
        << "example.com" << QStringList{"1", "2", "3", "4", "5", "6", "7"};
    // Neither AAAA (record 5) nor lower-case "a" (record 7) may slip in, which rules out prefix
    // and case-insensitive comparison of types.
    QTest::newRow("type is exact") << "A"
                                   << "" << QStringList{"1"};
    QTest::newRow("lower-case type") << "a"
                                     << "" << QStringList{"7"};
    // A selected type that no record has any longer gives an empty list; it does not fall back to
    // all types.
    QTest::newRow("vanished type") << "SRV"
                                   << "" << QStringList{};
    // The two spaces are searched for literally and occur in no record. Trimmed, the query would
    // be empty and match all seven.
    QTest::newRow("query not trimmed") << "All types"
                                       << "  " << QStringList{};
    // Record 4 is displayed as "10 mail.example.com", but the search looks at the content without
    // the priority in front.
    QTest::newRow("priority not searched") << "All types"
                                           << "10 mail" << QStringList{};
    QTest::newRow("type not searched") << "All types"
                                       << "CNAME" << QStringList{};
}

void TestDnsRules::filter() {
    QFETCH(QString, type);
    QFETCH(QString, query);
    QFETCH(QStringList, shown);
    // The records stay in a local variable because shown returns pointers; a temporary vector
    // could be gone before ids reads them.
    const std::vector<DNSRecord> records = sample();
    QCOMPARE(ids(dnsrules::shown(records, type, query)), shown);
}

void TestDnsRules::rowCap() {
    std::vector<DNSRecord> many;
    // Ids 0 to 449 match the host numbers h0 to h449, so the ids that come back tell directly
    // which part of the input was kept.
    for (int i = 0; i < 450; ++i)
        many.push_back(sampleRecord(QString::number(i), QStringLiteral("A"),
                                    QStringLiteral("h%1.example.com").arg(i),
                                    QStringLiteral("192.0.2.1")));
    const std::vector<const DNSRecord*> rows =
        dnsrules::shown(many, dnsrules::allTypes(), QString());
    QCOMPARE(int(rows.size()), dnsrules::kRowCap);
    QCOMPARE(rows.front()->id, QStringLiteral("0"));
    // The first matches are kept in input order: ids 0 to 299 make 300 rows, and the remaining 150
    // are dropped.
    QCOMPARE(rows.back()->id, QStringLiteral("299"));
    // The cap counts matches, not records looked at.
    const std::vector<const DNSRecord*> tail =
        dnsrules::shown(many, dnsrules::allTypes(), QStringLiteral("h44"));
    // "h44" matches h44 and h440 to h449, eleven records. Ten of them lie beyond the first 300, so
    // applying the cap before the filter would leave just "44".
    QCOMPARE(ids(tail), (QStringList{"44", "440", "441", "442", "443", "444", "445", "446", "447",
                                     "448", "449"}));
}

void TestDnsRules::counts_data() {
    // These are the A records alone; counts() adds a proxied TXT and an unproxied "a" to every
    // row. The expected footer is therefore one proxied record higher than this list suggests: {1,
    // 0} gives 2.
    QTest::addColumn<QList<int>>("proxied"); // per A record: 1 proxied, 0 not, -1 absent
    QTest::addColumn<qint64>("unproxied");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("footer");
    QTest::newRow("one") << QList<int>{1, 0} << qint64(1)
                         << "1 record is not proxied and may expose an origin address."
                         << "12 records · 2 proxied";
    // An absent flag counts as not proxied: one 0 and two -1 give 3. The proxied side is the two 1
    // entries plus the added TXT, also 3.
    QTest::newRow("three, absent counts")
        << QList<int>{0, -1, -1, 1, 1} << qint64(3)
        << "3 records are not proxied and may expose an origin address."
        << "12 records · 3 proxied";
    QTest::newRow("none") << QList<int>{1} << qint64(0) << ""
                          << "12 records · 2 proxied";
}

void TestDnsRules::counts() {
    QFETCH(QList<int>, proxied);
    QFETCH(qint64, unproxied);
    QFETCH(QString, warning);
    QFETCH(QString, footer);
    std::vector<DNSRecord> records;
    // Maps the column to the optional flag: -1 becomes no value, 0 becomes false and 1 becomes
    // true.
    for (int p : proxied)
        records.push_back(sampleRecord(QString::number(records.size()), QStringLiteral("A"),
                                       QStringLiteral("example.com"), QStringLiteral("192.0.2.1"),
                                       p < 0 ? std::nullopt : std::optional<bool>(p == 1)));
    // Neither a TXT record nor a lower-case "a" counts as unproxied; a proxied TXT counts as
    // proxied.
    records.push_back(sampleRecord(QStringLiteral("t"), QStringLiteral("TXT"),
                                   QStringLiteral("example.com"), QStringLiteral("x"), true));
    records.push_back(sampleRecord(QStringLiteral("l"), QStringLiteral("a"),
                                   QStringLiteral("example.com"), QStringLiteral("x"), false));
    QCOMPARE(dnsrules::unproxiedCount(records), unproxied);
    // The warning text is checked for positive counts only, so the empty string in the "none" row
    // is a filler that is never compared.
    if (unproxied > 0)
        QCOMPARE(dnsrules::unproxiedWarning(unproxied), warning);
    // The total of 12 is passed in as a fixed number and has no connection with the size of
    // records; only the proxied part is counted here.
    QCOMPARE(dnsrules::footerText(12, dnsrules::proxiedCount(records)), footer);
    // The placeholder and the footer keep the plural for a single record, unlike the warning,
    // which has its own singular sentence.
    QCOMPARE(dnsrules::searchPlaceholder(1), QStringLiteral("Search 1 records"));
    QCOMPARE(dnsrules::footerText(1, 0), QStringLiteral("1 records · 0 proxied"));
}

void TestDnsRules::rowActions_data() {
    QTest::addColumn<int>("editing");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<bool>("clickEdits");
    QTest::addColumn<QStringList>("menu");
    // The enum travels through the table as an int and is cast back in rowActions(), so the column
    // needs no type of its own.
    const int editable = int(Editing::editable);
    const QStringList all{"Copy value", "Edit…", "Delete…"};
    QTest::newRow("editable A") << editable << "A" << false << true << all;
    QTest::newRow("editable MX") << editable << "MX" << false << true << all;
    QTest::newRow("editable NS") << editable << "NS" << false << true << all;
    // SRV, like CAA below, cannot be opened in the editor, yet it can still be deleted. Editing
    // depends on the record type; deleting does not.
    QTest::newRow("editable SRV") << editable << "SRV" << false << false
                                  << QStringList{"Copy value", "Delete…"};
    QTest::newRow("editable CAA") << editable << "CAA" << false << false
                                  << QStringList{"Copy value", "Delete…"};
    // The type comparison is case-sensitive, so "a" is treated as a type the editor does not
    // handle.
    QTest::newRow("editable lower-case a")
        << editable << "a" << false << false << QStringList{"Copy value", "Delete…"};
    // A running delete takes away just the delete entry. Copying, the edit entry and opening by
    // click remain.
    QTest::newRow("delete running")
        << editable << "A" << true << true << QStringList{"Copy value", "Edit…"};
    QTest::newRow("read-only A") << int(Editing::readOnly) << "A" << false << false
                                 << QStringList{"Copy value"};
    QTest::newRow("read-only SRV")
        << int(Editing::readOnly) << "SRV" << false << false << QStringList{"Copy value"};
    // While editing rights are undetermined, a row offers no more than a read-only one.
    QTest::newRow("undetermined A")
        << int(Editing::undetermined) << "A" << false << false << QStringList{"Copy value"};
}

void TestDnsRules::rowActions() {
    QFETCH(int, editing);
    QFETCH(QString, type);
    QFETCH(bool, deleting);
    QFETCH(bool, clickEdits);
    QFETCH(QStringList, menu);
    const DNSRecord record =
        sampleRecord(QStringLiteral("r"), type, QStringLiteral("example.com"), QStringLiteral("x"));
    // Click and menu are decided by two functions but must agree: in every row of the table
    // clickEdits is true exactly when the menu contains "Edit…".
    QCOMPARE(dnsrules::opensEditor(Editing(editing), record), clickEdits);
    QCOMPARE(dnsrules::menuItems(Editing(editing), record, deleting), menu);
}

void TestDnsRules::ttlTexts() {
    // The proxied flag wins over the stored TTL: the same 300 seconds read "Auto" here and "5m" in
    // the next check, where the flag is false.
    QCOMPARE(dnsrules::ttlText(sampleRecord("1", "A", "x", "y", true, 300)),
             QStringLiteral("Auto"));
    QCOMPARE(dnsrules::ttlText(sampleRecord("1", "A", "x", "y", false, 300)), QStringLiteral("5m"));
    // A TTL of 1 means automatic even when the record has no proxied flag.
    QCOMPARE(dnsrules::ttlText(sampleRecord("1", "A", "x", "y", std::nullopt, 1)),
             QStringLiteral("Auto"));
    QCOMPARE(dnsrules::ttlText(sampleRecord("1", "TXT", "x", "y", std::nullopt, 7200)),
             QStringLiteral("2h"));
}

// ---- The editor -------------------------------------------------------------------------------

void TestDnsRules::priority_data() {
    // Parsing covers syntax and the 64-bit range only. The limit of 0 to 65535 belongs to
    // problem(), which is why -1 parses here but fails for an MX record in validation_data. Where
    // parses is false, value is ignored.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<qint64>("value");
    QTest::newRow("10") << "10" << true << qint64(10);
    QTest::newRow("plus") << "+10" << true << qint64(10);
    QTest::newRow("minus") << "-1" << true << qint64(-1);
    QTest::newRow("minus zero") << "-0" << true << qint64(0);
    QTest::newRow("int64 max") << "9223372036854775807" << true
                               << std::numeric_limits<qint64>::max();
    QTest::newRow("int64 min") << "-9223372036854775808" << true
                               << std::numeric_limits<qint64>::min();
    // One past the largest 64-bit value gives no result; it must neither wrap round to a negative
    // number nor be clamped.
    QTest::newRow("past int64") << "9223372036854775808" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("sign alone") << "+" << false << qint64(0);
    QTest::newRow("two signs") << "+-1" << false << qint64(0);
    // Spaces are not trimmed from a priority, whereas they are from the content.
    QTest::newRow("leading space") << " 10" << false << qint64(0);
    QTest::newRow("trailing space") << "10 " << false << qint64(0);
    QTest::newRow("inner space") << "1 0" << false << qint64(0);
    QTest::newRow("fraction") << "1.5" << false << qint64(0);
    QTest::newRow("word") << "ten" << false << qint64(0);
    // These two characters are the digits one and zero in another script. Accepting whatever
    // Unicode calls a digit would let them through, so only ASCII digits may count.
    QTest::newRow("arabic-indic digit") << QStringLiteral("\u0661\u0660") << false << qint64(0);
}

void TestDnsRules::priority() {
    QFETCH(QString, text);
    QFETCH(bool, parses);
    QFETCH(qint64, value);
    QCOMPARE(RecordForm::parsePriority(text), parses ? std::optional<qint64>(value) : std::nullopt);
}

void TestDnsRules::validation_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("priority");
    QTest::addColumn<QString>("problem"); // empty: none
    QTest::addColumn<bool>("canSave");
    const QString v4 = QStringLiteral("Not an IPv4 address.");
    const QString v6 = QStringLiteral("Not an IPv6 address.");
    const QString prio = QStringLiteral("Priority must be a number from 0 to 65535.");
    QTest::newRow("A ok") << "A"
                          << "192.0.2.1"
                          << "10"
                          << "" << true;
    // The address check sees the trimmed content, in line with draft(), which trims it too.
    QTest::newRow("A between spaces") << "A"
                                      << " 192.0.2.1 "
                                      << "10"
                                      << "" << true;
    QTest::newRow("A word") << "A"
                            << "abc"
                            << "10" << v4 << false;
    // Some address parsers expand 127.1 to 127.0.0.1. Here all four decimal parts are required,
    // and the next two rows likewise refuse hexadecimal parts and leading zeros, which some
    // parsers read as octal.
    QTest::newRow("A short form") << "A"
                                  << "127.1"
                                  << "10" << v4 << false;
    QTest::newRow("A hex part") << "A"
                                << "0x7f.0.0.1"
                                << "10" << v4 << false;
    QTest::newRow("A leading zero") << "A"
                                    << "01.2.3.4"
                                    << "10" << v4 << false;
    QTest::newRow("A v6") << "A"
                          << "2001:db8::1"
                          << "10" << v4 << false;
    QTest::newRow("AAAA ok") << "AAAA"
                             << "2001:db8::1"
                             << "10"
                             << "" << true;
    QTest::newRow("AAAA word") << "AAAA"
                               << "abc"
                               << "10" << v6 << false;
    QTest::newRow("AAAA v4") << "AAAA"
                             << "192.0.2.1"
                             << "10" << v6 << false;
    // A scope id names an interface on one machine, so it has no meaning in a DNS record even
    // though address parsers often accept it.
    QTest::newRow("AAAA scope id") << "AAAA"
                                   << "fe80::1%eth0"
                                   << "10" << v6 << false;
    // Empty content blocks saving but gives no message, so a form that has just been opened does
    // not start with an error. Content made of white space alone is treated the same way.
    QTest::newRow("empty content") << "A"
                                   << ""
                                   << "10"
                                   << "" << false;
    QTest::newRow("blank content") << "A"
                                   << " \n\t"
                                   << "10"
                                   << "" << false;
    // Host names are not checked, and the unusable priority "x" does no harm because priority is
    // validated for MX, not for CNAME.
    QTest::newRow("CNAME anything") << "CNAME"
                                    << "not a host!"
                                    << "x"
                                    << "" << true;
    QTest::newRow("TXT anything") << "TXT"
                                  << "a\nb"
                                  << ""
                                  << "" << true;
    QTest::newRow("NS anything") << "NS"
                                 << "ns1"
                                 << ""
                                 << "" << true;
    QTest::newRow("MX 65535") << "MX"
                              << "mx.example.com"
                              << "65535"
                              << "" << true;
    QTest::newRow("MX 0") << "MX"
                          << "mx.example.com"
                          << "0"
                          << "" << true;
    QTest::newRow("MX +10") << "MX"
                            << "mx.example.com"
                            << "+10"
                            << "" << true;
    QTest::newRow("MX 65536") << "MX"
                              << "mx.example.com"
                              << "65536" << prio << false;
    QTest::newRow("MX -1") << "MX"
                           << "mx.example.com"
                           << "-1" << prio << false;
    QTest::newRow("MX 1.5") << "MX"
                            << "mx.example.com"
                            << "1.5" << prio << false;
    QTest::newRow("MX ten") << "MX"
                            << "mx.example.com"
                            << "ten" << prio << false;
    QTest::newRow("MX empty") << "MX"
                              << "mx.example.com"
                              << "" << prio << false;
    QTest::newRow("MX leading space") << "MX"
                                      << "mx.example.com"
                                      << " 10" << prio << false;
    QTest::newRow("MX inner space") << "MX"
                                    << "mx.example.com"
                                    << "1 0" << prio << false;
    // Twenty digits do not fit into 64 bits, so parsing itself fails; the user gets the same
    // message as for 65536, which parses but is out of range.
    QTest::newRow("MX huge") << "MX"
                             << "mx.example.com"
                             << "99999999999999999999" << prio << false;
    // Empty content takes precedence: the bad priority "ten" is not reported, yet saving stays
    // blocked. canSave is therefore more than the absence of a problem.
    QTest::newRow("MX empty content") << "MX"
                                      << ""
                                      << "ten"
                                      << "" << false;
}

void TestDnsRules::validation() {
    QFETCH(QString, type);
    QFETCH(QString, content);
    QFETCH(QString, priority);
    QFETCH(QString, problem);
    QFETCH(bool, canSave);
    RecordForm form;
    form.type = type;
    form.content = content;
    form.priority = priority;
    // No problem is turned into an empty string so that it can be compared with the empty cells of
    // the table.
    QCOMPARE(form.problem().value_or(QString()), problem);
    QCOMPARE(form.canSave(false), canSave);
    QVERIFY(!form.canSave(true)); // never while a save or delete runs
}

void TestDnsRules::initialForm() {
    const Zone zone = zoneNamed(QStringLiteral("example.com"));
    // Without a record the form starts with the defaults for a new one: type A, proxied, automatic
    // TTL.
    const RecordForm fresh = RecordForm::initial(zone, std::nullopt);
    QCOMPARE(fresh.type, QStringLiteral("A"));
    QCOMPARE(fresh.name, QString());
    QCOMPARE(fresh.content, QString());
    QCOMPARE(fresh.priority, QStringLiteral("10"));
    QVERIFY(fresh.proxied);
    QCOMPARE(fresh.ttl, qint64(1));
    // An empty name stands for the zone itself, just as "@" does for an existing apex record.
    QCOMPARE(fresh.fullName(zone.name), QStringLiteral("example.com"));
    QCOMPARE(fresh.contentLabel(), QStringLiteral("IPv4 address"));
    QCOMPARE(fresh.placeholder(), QStringLiteral("192.0.2.1"));

    DNSRecord mx =
        sampleRecord(QStringLiteral("m"), QStringLiteral("MX"), QStringLiteral("example.com"),
                     QStringLiteral("mx.example.com"), std::nullopt, 3600);
    const RecordForm mxForm = RecordForm::initial(zone, mx);
    QCOMPARE(mxForm.name, QStringLiteral("@"));
    QCOMPARE(mxForm.priority, QStringLiteral("10")); // none on the record
    QVERIFY(!mxForm.proxied);                        // absent flag
    QCOMPARE(mxForm.ttl, qint64(3600));
    // A priority on the record replaces the default of 10, which is used just when the record has
    // none.
    mx.priority = 5;
    QCOMPARE(RecordForm::initial(zone, mx).priority, QStringLiteral("5"));

    // Every type's content label and placeholder; the SPF example is 36 characters.
    const QList<std::tuple<QString, QString, QString>> rows{
        {"AAAA", "IPv6 address", "2001:db8::1"},
        {"CNAME", "Target", "app.example.com"},
        {"MX", "Mail server", "mx.example.com"},
        {"NS", "Nameserver", "ns1.example.com"},
        {"TXT", "Content", "v=spf1 include:_spf.example.com ~all"},
        {"SRV", "Content", "v=spf1 include:_spf.example.com ~all"}};
    // SRV is included as a type the editor has no texts for; it falls back to the same label and
    // placeholder as TXT.
    for (const auto& [type, label, placeholder] : rows) {
        RecordForm f;
        f.type = type;
        QCOMPARE(f.contentLabel(), label);
        QCOMPARE(f.placeholder(), placeholder);
    }
    QCOMPARE(RecordForm{}.placeholder().size(), 9);
    RecordForm txt;
    txt.type = QStringLiteral("TXT");
    QCOMPARE(txt.placeholder().size(), 36);
    QVERIFY(txt.multiline());
}

void TestDnsRules::proxiedLock() {
    // A default form is already type A and proxied, so setting the TTL is enough to reach the
    // locked state.
    RecordForm form;
    form.ttl = 300;
    QVERIFY(form.locked()); // a proxied A
    QCOMPARE(form.shownTtl(), qint64(1));
    // The lock masks the TTL without overwriting it. Once proxying is switched off, the 300 chosen
    // earlier is shown again instead of 1.
    form.proxied = false;
    QVERIFY(!form.locked());
    QCOMPARE(form.shownTtl(), qint64(300));
    form.proxied = true;
    form.type = QStringLiteral("TXT"); // not proxiable: the flag does not lock
    QVERIFY(!form.locked());
    QCOMPARE(form.shownTtl(), qint64(300));
}

void TestDnsRules::drafts_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("priority");
    QTest::addColumn<bool>("proxied");
    QTest::addColumn<qint64>("ttl");
    QTest::addColumn<std::optional<qint64>>("draftPriority");
    // The priority is passed on even for an A record, and the TTL stays 300 although shownTtl
    // would give 1 for this form.
    QTest::newRow("proxied A keeps its TTL")
        << "A"
        << " 192.0.2.1\n"
        << "10" << true << qint64(300) << std::optional<qint64>(10);
    QTest::newRow("MX with priority")
        << "MX"
        << "mx.example.com"
        << "+20" << false << qint64(3600) << std::optional<qint64>(20);
    // draft() does not validate. This form could not be saved, but it still produces a draft,
    // simply without a priority.
    QTest::newRow("MX without priority") << "MX"
                                         << "mx.example.com"
                                         << "" << false << qint64(1) << std::optional<qint64>();
    // 70000 is kept because the range is checked in problem(), and there for MX only; a TXT record
    // can carry it into the draft.
    QTest::newRow("priority beyond range")
        << "TXT"
        << "x"
        << "70000" << false << qint64(1) << std::optional<qint64>(70000);
    QTest::newRow("priority not a number")
        << "TXT"
        << "x"
        << "ten" << false << qint64(1) << std::optional<qint64>();
}

void TestDnsRules::drafts() {
    QFETCH(QString, type);
    QFETCH(QString, content);
    QFETCH(QString, priority);
    QFETCH(bool, proxied);
    QFETCH(qint64, ttl);
    QFETCH(std::optional<qint64>, draftPriority);
    RecordForm form;
    form.type = type;
    // The capital letter and the trailing space would reveal any trimming or lower-casing of the
    // name inside draft().
    form.name = QStringLiteral("Shop ");
    form.content = content;
    form.priority = priority;
    form.proxied = proxied;
    form.ttl = ttl;
    const AppStore::DNSDraft d = form.draft();
    QCOMPARE(d.type, type);
    QCOMPARE(d.name, QStringLiteral("Shop ")); // as typed: the store qualifies it
    QCOMPARE(d.content, content.trimmed());
    QCOMPARE(d.proxied, proxied);
    QCOMPARE(d.ttl, ttl); // also while locked: the store writes 1 for a proxied record
    QCOMPARE(d.priority, draftPriority);
}

void TestDnsRules::ttlLabels() {
    QCOMPARE(RecordForm::ttls().size(), std::size_t(12));
    QCOMPARE(RecordForm::ttlLabel(1), QStringLiteral("Auto"));
    // The editor spells its units differently from the list, where ttlText gives "5m" for the same
    // 300 seconds.
    QCOMPARE(RecordForm::ttlLabel(300), QStringLiteral("5 min"));
    QCOMPARE(RecordForm::ttlLabel(3600), QStringLiteral("1 hr"));
    QCOMPARE(RecordForm::ttlLabel(86400), QStringLiteral("1 day"));
    // 14400 seconds are exactly four hours but come out as plain seconds, so a label is not worked
    // out by division for every whole number of hours.
    QCOMPARE(RecordForm::ttlLabel(14400), QStringLiteral("14400s"));
}

QTEST_MAIN(TestDnsRules)
#include "tst_dnsrules.moc"
