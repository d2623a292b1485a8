// The DNS list as the user sees it, on sample state without a server: its looks by load state,
// editing right, preference and the screen's own state (search, type, copied row, a failed
// delete, an export) as a table; the regions as shown by load state, the warning and its
// preference, the hints by editing state, and pictures of the list loading, editable,
// read-only, long and flat. The rows' actions are in tst_dnslist.

#include "DnsList.h"
#include "LookText.h"

#include "kit/Buttons.h"
#include "kit/Fonts.h"
#include "kit/Inputs.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/Screen.h"
#include "kit/Text.h"
#include "kit/Titles.h"

using namespace dnstest;
using Entry = std::optional<Loadable<AppStore::DNSList>>;
using Look = DNSView::Look;
// Tests the DNS list at two levels. `looks` hands plain values to the static DNSView::look and
// compares the Look it returns with a table, so no widget is involved. The remaining tests mount
// the screen through Harness or ListHarness, change the store and read the widgets, calling settle
// where the view has to catch up with a change. The metatype declarations let the table columns
// carry these types to QFETCH, and toString makes a failed comparison of two looks readable.
Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(dnsrules::Editing)
Q_DECLARE_METATYPE(DNSView::Own)
Q_DECLARE_METATYPE(Look)

char* toString(const DNSView::Look& look) {
    // QCOMPARE picks this overload up by argument lookup and frees the returned buffer itself, so
    // release() has to give the buffer away. A Look field that is not added here can still fail a
    // comparison, but the message would not show which field differs. `editing` is printed as the
    // enumerator's number.
    return looktext::Fields()
        .add("placeholder", look.placeholder)
        .add("type", look.type)
        .add("canAdd", look.canAdd)
        .add("loadError", look.loadError)
        .add("status", look.status)
        .add("rows", look.rows)
        .add("warning", look.warning)
        .add("deleteError", look.deleteError)
        .add("editing", int(look.editing))
        .add("footer", look.footer)
        .add("canExport", look.canExport)
        .release();
}

// QTest runs the private slots in this order and calls a slot's `_data` partner first to fill its
// table. Each test builds its own harness or values, so they can be run singly; the global
// Kit::_flat is switched and put back within `pictures`.
class TestDnsView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void looks_data();
    void looks();
    void nothingLoadedYet();
    void loadFailure();
    void warningFollowsThePreference();
    void hints_data();
    void hints();
    void pictures();
};

// The cells of a row must follow the order of the columns added here. An expected Look is built as
// a copy of an earlier one with only the fields changed that the row is about, so changing
// `loading` or `loaded` also changes the rows derived from them. Fields not assigned keep Look's
// defaults; canExport, for one, is touched only by the exporting row.
void TestDnsView::looks_data() {
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<dnsrules::Editing>("editing");
    QTest::addColumn<bool>("warn"); // the unproxied warning's preference
    QTest::addColumn<DNSView::Own>("own");
    QTest::addColumn<Look>("look");
    using dnsrules::Editing;

    // A proxied A record, a CNAME that is not (five minutes), a TXT record.
    const std::vector<DNSRecord> three{
        sampleRecord(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("acmestudio.dev"),
                     QStringLiteral("192.0.2.1"), true),
        sampleRecord(QStringLiteral("2"), QStringLiteral("CNAME"),
                     QStringLiteral("api.acmestudio.dev"), QStringLiteral("edge.acmestudio.dev"),
                     false, 300),
        sampleRecord(QStringLiteral("3"), QStringLiteral("TXT"), QStringLiteral("acmestudio.dev"),
                     QStringLiteral("v=spf1 -all"))};
    // Expected rows are spelled out by hand instead of being derived from the records, so a
    // mistake in the view's own conversion cannot hide in the expectation.
    const auto row = [](const char* id, const char* title, const char* value, QStringList data) {
        Kit::ListRow r;
        r.id = QString::fromUtf8(id);
        r.title = QString::fromUtf8(title);
        r.subtitle = QString::fromUtf8(value);
        r.data = data;
        return r;
    };
    // The data strings are the type, the proxied flag as 1 or 0, and the lifetime, where 300
    // seconds reads 5m and a record given none reads Auto. Titles are relative to the zone:
    // acmestudio.dev itself becomes @ and api.acmestudio.dev becomes api.
    const Kit::ListRow a = row("1", "@", "192.0.2.1", {"A", "1", "Auto"});
    const Kit::ListRow cname = row("2", "api", "edge.acmestudio.dev", {"CNAME", "0", "5m"});
    const Kit::ListRow txt = row("3", "@", "v=spf1 -all", {"TXT", "0", "Auto"});
    // The screen's state before the user does anything; its type has to come out as "All types".
    const DNSView::Own own;

    // Two different inputs must give this look: no entry for the zone at all, and an entry that is
    // loading without a value. The counts read 0 in both instead of being left blank.
    Look loading;
    loading.placeholder = QStringLiteral("Search 0 records");
    loading.type = QStringLiteral("All types");
    loading.status = QStringLiteral("Loading records…");
    loading.footer = QStringLiteral("0 records · 0 proxied");
    QTest::newRow("nothing loaded") << Entry() << Editing::undetermined << true << own << loading;
    // The parts of a Loadable are the value, the loading flag and the error, in this order.
    QTest::newRow("loading, no records yet")
        << Entry(Loadable<AppStore::DNSList>{std::nullopt, true, std::nullopt})
        << Editing::undetermined << true << own << loading;

    // An error without a value takes the place of the status line, so the copied status has to be
    // cleared; the zero counts stay.
    Look failed = loading;
    failed.status.reset();
    failed.loadError = QStringLiteral("HTTP 500");
    QTest::newRow("load failed") << Entry(Loadable<AppStore::DNSList>{std::nullopt, false,
                                                                      QStringLiteral("HTTP 500")})
                                 << Editing::undetermined << true << own << failed;

    // The warning counts one record, the CNAME, although the TXT row also carries a 0 for proxied.
    // The footer counts the other way round: one proxied record out of three.
    Look loaded;
    loaded.placeholder = QStringLiteral("Search 3 records");
    loaded.type = QStringLiteral("All types");
    loaded.canAdd = true;
    loaded.rows = {a, cname, txt};
    loaded.warning = QStringLiteral("1 record is not proxied and may expose an origin address.");
    loaded.editing = Editing::editable;
    loaded.footer = QStringLiteral("3 records · 1 proxied");
    QTest::newRow("loaded, editable")
        << Entry(loadedDns(three)) << Editing::editable << true << own << loaded;
    // With a value held, the error of a later load does not reach the look: the expectation is the
    // unchanged `loaded`, whose loadError is not set.
    Loadable<AppStore::DNSList> reloadFailed = loadedDns(three);
    reloadFailed.error = QStringLiteral("HTTP 500");
    QTest::newRow("a failed reload keeps the records")
        << Entry(reloadFailed) << Editing::editable << true << own << loaded;

    // The right to edit affects the add button and the `editing` field; rows, warning and counts
    // are the same as for an editable zone.
    Look readOnly = loaded;
    readOnly.canAdd = false;
    readOnly.editing = Editing::readOnly;
    QTest::newRow("read-only token: no adding")
        << Entry(loadedDns(three)) << Editing::readOnly << true << own << readOnly;
    // An unknown right blocks adding just as a read-only one does, but it stays a value of its own
    // because the hint is worded differently for it (see hints_data).
    Look undetermined = readOnly;
    undetermined.editing = Editing::undetermined;
    QTest::newRow("editing not known yet")
        << Entry(loadedDns(three)) << Editing::undetermined << true << own << undetermined;

    // The preference removes the warning and nothing else; the footer still gives the proxied
    // count.
    Look quiet = loaded;
    quiet.warning.reset();
    QTest::newRow("warning turned off")
        << Entry(loadedDns(three)) << Editing::editable << false << own << quiet;

    // The total of 28 replaces the number of held records in the placeholder and the footer, while
    // the proxied count still comes from the three records held.
    Look reported = loaded;
    reported.placeholder = QStringLiteral("Search 28 records");
    reported.footer = QStringLiteral("28 records · 1 proxied");
    QTest::newRow("the reported total, beyond the records held")
        << Entry(loadedDns(three, 28)) << Editing::editable << true << own << reported;

    // A loaded but empty zone shares its status text with a search that finds nothing, even though
    // nothing was searched for here.
    Look empty = loaded;
    empty.placeholder = QStringLiteral("Search 0 records");
    empty.rows.clear();
    empty.status = QStringLiteral("No matching records.");
    empty.warning.reset();
    empty.footer = QStringLiteral("0 records · 0 proxied");
    QTest::newRow("a zone without records")
        << Entry(loadedDns({})) << Editing::editable << true << own << empty;

    // The type narrows the rows to one, but placeholder, footer and warning still describe all
    // three records.
    DNSView::Own cnames;
    cnames.type = QStringLiteral("CNAME");
    Look cnameLook = loaded;
    cnameLook.type = QStringLiteral("CNAME");
    cnameLook.rows = {cname};
    QTest::newRow("one type; the counts stay the zone's")
        << Entry(loadedDns(three)) << Editing::editable << true << cnames << cnameLook;
    // Type and query are both set and no row is left, yet the warning stays: it is about the
    // zone's records, not about the rows on show.
    DNSView::Own nothingFound;
    nothingFound.type = QStringLiteral("MX");
    nothingFound.query = QStringLiteral("mail");
    Look notFound = loaded;
    notFound.type = QStringLiteral("MX");
    notFound.rows.clear();
    notFound.status = QStringLiteral("No matching records.");
    QTest::newRow("nothing matches")
        << Entry(loadedDns(three)) << Editing::editable << true << nothingFound << notFound;

    // "SPF" finds "v=spf1 -all", so the search covers the value and ignores case. The copied id 3
    // swaps that row's subtitle for "Copied" without dropping the row from the search result, and
    // a running export turns canExport off.
    DNSView::Own busy;
    busy.query = QStringLiteral("SPF");
    busy.copied = QStringLiteral("3");
    busy.deleteError = QStringLiteral("Record not found");
    busy.exporting = true;
    Look busyLook = loaded;
    busyLook.rows = {txt};
    busyLook.rows[0].subtitle = QStringLiteral("Copied");
    busyLook.deleteError = QStringLiteral("Record not found");
    busyLook.canExport = false;
    QTest::newRow("searched, copied, a delete failed, exporting")
        << Entry(loadedDns(three)) << Editing::editable << true << busy << busyLook;
}

void TestDnsView::looks() {
    QFETCH(Entry, entry);
    QFETCH(dnsrules::Editing, editing);
    QFETCH(bool, warn);
    QFETCH(DNSView::Own, own);
    QFETCH(Look, look);
    // The zone's name matters here, since the expected titles @ and api are relative to it.
    Zone zone;
    zone.id = kZone;
    zone.name = QStringLiteral("acmestudio.dev");
    // An absent entry is passed as a null pointer, which is how look() is told that the store
    // holds nothing for the zone.
    QCOMPARE(DNSView::look(zone, entry ? &*entry : nullptr, editing, warn, own), look);
}

void TestDnsView::nothingLoadedYet() {
    Harness h;
    h.sampleAccount();
    // Empties the DNS state after the sample account is set up and before the screen is shown, so
    // the first thing drawn is the state without an entry.
    h.store().setDns({});
    h.store().setRoute(route::DNS{kZone});
    h.show();
    DNSView* v = h.screen<DNSView>();
    QVERIFY(v);
    // The status text sits in a container that is shown and hidden as a whole, so the parent's
    // visibility is what is checked.
    QVERIFY(visible(v->status()->parentWidget()));
    QCOMPARE(v->status()->text(), QStringLiteral("Loading records…"));
    h.savePng(QStringLiteral("dns-loading"));
    QCOMPARE(v->search()->placeholder(), QStringLiteral("Search 0 records"));
    QCOMPARE(v->footerNote()->text(), QStringLiteral("0 records · 0 proxied"));
    QVERIFY(!visible(v->list()));
    QVERIFY(!visible(v->warning()));
    QVERIFY(!visible(v->loadError()));
    // Without records there are no types to offer, which leaves the entry that lifts the filter.
    QMenu* menu = v->typeMenu()->open();
    QCOMPARE(screentest::describeMenu(*menu), QStringList{QStringLiteral("All types")});
    menu->close();

    // A load under way without a value shows the same.
    h.store().setDns({{kZone, Loadable<AppStore::DNSList>{std::nullopt, true, std::nullopt}}});
    // The text expected next equals the one from before the change, so the view must have taken in
    // the new state first or the check would prove nothing.
    h.settle();
    QCOMPARE(v->status()->text(), QStringLiteral("Loading records…"));
}

void TestDnsView::loadFailure() {
    Harness h;
    h.sampleAccount();
    h.store().setDns(
        {{kZone, Loadable<AppStore::DNSList>{std::nullopt, false, QStringLiteral("HTTP 500")}}});
    h.store().setRoute(route::DNS{kZone});
    h.show();
    DNSView* v = h.screen<DNSView>();
    QVERIFY(visible(v->loadError()));
    QCOMPARE(v->loadError()->message(), QStringLiteral("HTTP 500"));
    // The failure and the status line exclude each other on screen, as they do in the look.
    QVERIFY(!visible(v->status()->parentWidget()));
    QCOMPARE(v->search()->placeholder(), QStringLiteral("Search 0 records"));
    QCOMPARE(v->footerNote()->text(), QStringLiteral("0 records · 0 proxied"));
}

// The warning as shown, and the preference that turns it off (the texts are in `looks`).
void TestDnsView::warningFollowsThePreference() {
    ListHarness l;
    QVERIFY(visible(l.view()->warning()));
    QCOMPARE(l.view()->warning()->text()->text(),
             QStringLiteral("1 record is not proxied and may expose an origin address."));
    // Only the preference changes and the records stay, so the warning disappearing shows that the
    // view follows the preference while it is open.
    l.h.store().updatePrefs([](Prefs& p) { p.warnUnproxied = false; });
    l.h.settle();
    QVERIFY(!visible(l.view()->warning()));
}

// The expected text is the whole note as one string, even where the view builds it from several
// runs; `hints` joins them before comparing.
void TestDnsView::hints_data() {
    QTest::addColumn<int>("edit"); // 1 editable, 0 read-only, -1 undetermined
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("addButton");
    QTest::newRow("editable")
        << 1 << "Click a record to edit it. Right-click to copy its value or delete it." << true;
    QTest::newRow("read-only")
        << 0
        << "Records are read-only with this token. Add Zone · DNS · Edit to change them. "
           "Click a row to copy its value."
        << false;
    QTest::newRow("undetermined") << -1 << "Click a row to copy its value." << false;
}

void TestDnsView::hints() {
    QFETCH(int, edit);
    QFETCH(QString, text);
    QFETCH(bool, addButton);
    ListHarness l;
    // The undetermined state is the lack of an entry for the zone, so the whole map is emptied;
    // setDNSEdit could only record a yes or a no.
    if (edit < 0)
        l.h.store().setDnsEditMap({});
    else
        l.h.store().setDNSEdit(kZone, edit == 1);
    l.h.settle();
    Note* hint = l.view()->hint();
    QVERIFY(hint);
    QString shown;
    for (const Kit::TextRun& run : hint->text()->runs())
        shown += run.text;
    QCOMPARE(shown, text);
    QCOMPARE(visible(l.view()->addButton()), addButton);
    // Only the read-only hint names a permission. Run 0 is the text in front of it and run 1 the
    // name itself.
    if (edit == 0) {
        // The permission's name in the monospaced face, inside the note's own text.
        const Kit::TextRun& name = hint->text()->runs().at(1);
        QCOMPARE(name.text, QStringLiteral("Zone · DNS · Edit"));
        QVERIFY(name.font);
        QCOMPARE(name.font->family(), Kit::family(Kit::Design::mono));
    }
    // A route without a record id stands for a new record, so the click must lead to the form with
    // no record chosen.
    if (addButton) {
        QTest::mouseClick(l.view()->addButton(), Qt::LeftButton);
        QCOMPARE(l.h.store().route(), Route(route::DNSRecord{kZone, std::nullopt}));
    }
}

void TestDnsView::pictures() {
    {
        ListHarness l;
        l.h.savePng(QStringLiteral("dns-editable"));
        l.h.store().setDNSEdit(kZone, false);
        l.h.savePng(QStringLiteral("dns-readonly"));
    }
    {
        // Thirteen records are held, twelve plus the SRV one, against a reported total of 3400.
        // Record 3 becomes a long TXT value with the proxied flag absent, which is a different
        // state from false.
        std::vector<DNSRecord> records = manyRecords(12);
        records[3].type = QStringLiteral("TXT");
        records[3].content =
            QStringLiteral("v=spf1 include:_spf.acmestudio.dev include:mail.example.net ~all");
        records[3].proxied.reset();
        records.push_back(srv());
        ListHarness l(records, 3400);
        l.h.store().setDNSEdit(kZone, true);
        l.h.store().setDns({{kZone, loadedDns(records, 3400)}});
        l.h.savePng(QStringLiteral("dns-long"));
    }
    // Set before the harness is built, so that the view is created flat; the check below expects
    // it to have no scroll area.
    Kit::_flat = true; // as in the screenshot mode
    {
        ListHarness l;
        QVERIFY(!l.view()->scaffold()->scrollArea());
        l.h.savePng(QStringLiteral("dns-flat"));
    }
    // The inner block has destroyed the flat view by now, and whatever is built later gets the
    // normal layout again.
    Kit::_flat = false;
}

// Supplies main() with the Qt application the widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDnsView)
#include "tst_dnsview.moc"
