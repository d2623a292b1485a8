// The domain list: what each zone's row says and draws, and the screen's looks in each state of
// the store and search, as tables; which part of the list region shows, and the sample
// account's list. The list as the user works with it is in tst_domainsshown. Pictures go to
// <build>/tests/screens/domains*.png.

#include "DomainsScreen.h"
#include "LookText.h"

#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Inputs.h"
#include "kit/PaintedList.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/Screen.h"
#include "kit/Titles.h"
#include "screens/zone/DomainRows.h"
#include "screens/zone/DomainsView.h"

#include <QLineEdit>
#include <QtTest>

using namespace domainstest;
using Look = DomainsView::Look;
using Data = DomainsView::Data;
// Tests the domain list at three depths: the rows that DomainRows::rows makes from zones and
// per-zone maps, the Look that DomainsView::look makes from zones, data and a query, and the texts
// and visibility read from a mounted view. What a row draws beside its text travels as a
// DomainLook inside the row's data, so the helpers pack it for expected rows and unpack it for
// checks and failure messages. The metatype declarations allow zones, data and looks as table
// columns.
Q_DECLARE_METATYPE(std::vector<Zone>)
Q_DECLARE_METATYPE(Data)
Q_DECLARE_METATYPE(Look)

namespace {

// A zone for the row table: `paused` -1 leaves it absent; `plan` "-" gives no plan block and
// "(unnamed)" a plan without a name.
Zone tableZone(const QString& status, int paused, const QString& plan) {
    // The id is fixed because `rows` files the certificate, request and sparkline entries under
    // it.
    Zone z;
    z.id = QStringLiteral("z");
    z.name = QStringLiteral("example.com");
    z.status = status;
    // -1 leaves the optional unset, 0 makes it false and 1 makes it true, so the table can tell
    // absent from false.
    if (paused >= 0)
        z.paused = paused == 1;
    // A plan without a name and no plan at all are different inputs, and the table expects both to
    // read "Free".
    if (plan == QLatin1String("(unnamed)"))
        z.plan = Zone::Plan{std::nullopt};
    else if (plan != QLatin1String("-"))
        z.plan = Zone::Plan{plan};
    return z;
}

// Gives the state a word for the table and for failure messages. The switch has no default label,
// so a compiler that warns about unhandled enumerators points here when a state is added.
QString trailingOf(const DomainLook& look) {
    switch (look.state) {
    case DomainLook::State::paused:
        return QStringLiteral("paused");
    case DomainLook::State::sparkline:
        return QStringLiteral("sparkline");
    case DomainLook::State::none:
        break;
    }
    return QStringLiteral("none");
}

// The list region as a line: what shows under the search field.
QString region(const DomainsView& view) {
    // Collects every part that shows instead of stopping at the first, so two parts showing at
    // once would appear joined by a bar and fail the comparison. An empty string means that
    // nothing shows, which is what a search without a match expects. isVisibleTo asks about
    // visibility relative to the view, so the answer does not depend on the window itself being
    // shown.
    QStringList parts;
    if (view.errorNote()->isVisibleTo(&view))
        parts << QStringLiteral("error: ") + view.errorNote()->message();
    if (view.emptyText()->isVisibleTo(&view))
        parts << QStringLiteral("text: ") + view.emptyText()->text();
    if (view.list()->isVisibleTo(&view))
        parts << QStringLiteral("rows: ") + titles(*view.list()).join(QLatin1Char(','));
    return parts.join(QStringLiteral(" | "));
}

// Joins the three figures in the order domains, active, requests, so the sample account reads
// 4/3/762.2K and one comparison covers them all.
QString counters(const DomainsView& view) {
    return view.domainsCounter()->valueLine()->text() + QLatin1Char('/') +
           view.activeCounter()->valueLine()->text() + QLatin1Char('/') +
           view.requestsCounter()->valueLine()->text();
}

// A row of the list as the table expects it.
Kit::ListRow domainRow(const char* id, const char* name, const char* subtitle, QColor dot,
                       std::vector<double> sparkline = {}) {
    // Without a sparkline the state stays at DomainLook's default, which is what a row with
    // nothing at its end is expected to have. With one, state and points are set together.
    DomainLook look;
    look.dot = dot;
    if (!sparkline.empty()) {
        look.state = DomainLook::State::sparkline;
        look.sparkline = std::move(sparkline);
    }
    Kit::ListRow row;
    row.id = QString::fromUtf8(id);
    row.title = QString::fromUtf8(name);
    row.subtitle = QString::fromUtf8(subtitle);
    // Wrapped the way the checks read it back, with value<DomainLook>(); another type in the
    // variant would come back as a default DomainLook.
    row.data = QVariant::fromValue(look);
    return row;
}

} // namespace

// The drawn part of a row is hidden in its variant, so dot colour, trailing part and sparkline
// points are written out after the row's own text. Without them two rows that differ only in
// colour would print alike. The list is already text by then, hence addText for this field.
char* toString(const DomainsView::Look& look) {
    QStringList rows;
    for (const Kit::ListRow& row : look.rows) {
        const DomainLook drawn = row.data.value<DomainLook>();
        rows.append(looktext::text(row) + QLatin1Char(' ') + drawn.dot.name() + QLatin1Char(' ') +
                    trailingOf(drawn) + QLatin1Char(' ') + looktext::text(drawn.sparkline));
    }
    return looktext::Fields()
        .add("domains", look.domains)
        .add("active", look.active)
        .add("requests", look.requests)
        .add("error", look.error)
        .add("emptyText", look.emptyText)
        .add("emptyShown", look.emptyShown)
        .addText("rows", QLatin1Char('[') + rows.join(QStringLiteral(", ")) + QLatin1Char(']'))
        .add("pending", look.pending)
        .add("tokenLabel", look.tokenLabel)
        .add("dashboardPath", look.dashboardPath)
        .release();
}

// `rows` covers a single row, `looks` the whole screen as values, and `regions` and `picture` the
// mounted widgets. A failure in the last two with the first two passing points at the wiring of
// the view and not at its rules.
class TestDomains : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rows_data();
    void rows();
    void looks_data();
    void looks();
    void regions_data();
    void regions();
    void picture();
};

// The rows pin an order of precedence for the subtitle: paused first, then a pending certificate,
// then a status other than "active", and the request count last. The dot follows the same order
// with faint, amber, amber and emerald. The values -1 and "-" stand for missing input, because the
// columns hold plain types.
void TestDomains::rows_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("paused");        // -1: absent
    QTest::addColumn<QString>("plan");      // "-": none
    QTest::addColumn<int>("cert");          // -1: no entry, 0: not pending, 1: pending
    QTest::addColumn<double>("req24Value"); // -1: no entry
    QTest::addColumn<bool>("spark");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QColor>("dot");
    QTest::addColumn<QString>("trailing");

    const QString a = QStringLiteral("active");
    // 999 is the last count written in full; the next row's 1000 already turns into 1K. "Website"
    // is dropped from the plan's name.
    QTest::newRow("active") << a << 0 << "Pro Website" << -1 << 999.0 << true
                            << "Pro \u00b7 999 requests" << HL::emerald << "sparkline";
    QTest::newRow("1K") << a << 0 << "Pro Website" << -1 << 1000.0 << true
                        << "Pro \u00b7 1K requests" << HL::emerald << "sparkline";
    QTest::newRow("1.5K") << a << 0 << "Pro" << -1 << 1500.0 << false << "Pro \u00b7 1.5K requests"
                          << HL::emerald << "none";
    // Here the paused flag is absent and the certificate entry exists without being pending; both
    // have to behave as if nothing were wrong with the zone.
    QTest::newRow("2M") << a << -1 << "Business Plan" << 0 << 2e6 << true
                        << "Business \u00b7 2M requests" << HL::emerald << "sparkline";
    // A zone without any entry in the maps reads "0 requests" and not a blank, and without a plan
    // it counts as Free.
    QTest::newRow("no count, no plan") << a << -1 << "-" << -1 << -1.0 << false
                                       << "Free \u00b7 0 requests" << HL::emerald << "none";
    QTest::newRow("plan without a name") << a << 0 << "(unnamed)" << -1 << 5.0 << false
                                         << "Free \u00b7 5 requests" << HL::emerald << "none";
    QTest::newRow("plan words removed") << a << 0 << "Free Website Plan" << -1 << 0.0 << false
                                        << "Free \u00b7 0 requests" << HL::emerald << "none";
    // The zone has 300 requests and a sparkline on offer, and neither may show: the tag takes the
    // sparkline's place and "Paused" takes the count's.
    QTest::newRow("paused") << a << 1 << "Free Website" << -1 << 300.0 << true
                            << "Free \u00b7 Paused" << HL::faint << "paused";
    QTest::newRow("paused beats pending")
        << a << 1 << "Pro" << 1 << 0.0 << false << "Pro \u00b7 Paused" << HL::faint << "paused";
    // Unlike pausing, a pending certificate replaces only the count; the sparkline stays.
    QTest::newRow("pending certificate")
        << a << 0 << "Pro Website" << 1 << 40.0 << true << "Pro \u00b7 Certificate pending"
        << HL::amber << "sparkline";
    // "moved" would give a subtitle of its own, so this row shows that the certificate is looked
    // at first.
    QTest::newRow("pending beats status")
        << "moved" << 0 << "Pro" << 1 << 0.0 << false << "Pro \u00b7 Certificate pending"
        << HL::amber << "none";
    QTest::newRow("status pending") << "pending" << 0 << "Free Website" << -1 << 0.0 << false
                                    << "Free \u00b7 Pending" << HL::amber << "none";
    // A status that is not "active" is shown as its own word with a capital first letter, so
    // initializing becomes "Initializing".
    QTest::newRow("status initializing")
        << "initializing" << -1 << "Free Website" << 0 << 0.0 << false << "Free \u00b7 Initializing"
        << HL::amber << "none";
    // "Active" differs from "active" by its capital, so it is handled as some other status: amber
    // dot, the status as text, and the 10 requests left out.
    QTest::newRow("status only compared exactly") << "Active" << 0 << "Pro" << -1 << 10.0 << false
                                                  << "Pro \u00b7 Active" << HL::amber << "none";
}

void TestDomains::rows() {
    QFETCH(QString, status);
    QFETCH(int, paused);
    QFETCH(QString, plan);
    QFETCH(int, cert);
    QFETCH(double, req24Value);
    QFETCH(bool, spark);
    QFETCH(QString, subtitle);
    QFETCH(QColor, dot);
    QFETCH(QString, trailing);

    const Zone zone = tableZone(status, paused, plan);
    QHash<QString, CertInfo> certs;
    // -1 inserts nothing, so a missing certificate entry and one that is not pending are tested as
    // separate cases.
    if (cert >= 0)
        certs.insert(zone.id, CertInfo{cert == 1, std::nullopt});
    QHash<QString, double> req24;
    // Zero is a real count and goes into the map; only -1 leaves the zone without an entry.
    if (req24Value >= 0)
        req24.insert(zone.id, req24Value);
    QHash<QString, std::vector<double>> sparks;
    if (spark)
        sparks.insert(zone.id, {1, 4, 2});

    const std::vector<Kit::ListRow> list = DomainRows::rows({zone}, certs, req24, sparks, {});
    // Checked before front() is used, which is undefined on an empty vector; a failed QCOMPARE
    // leaves the function at once.
    QCOMPARE(list.size(), std::size_t(1));
    const Kit::ListRow& row = list.front();
    QCOMPARE(row.id, zone.id);
    QCOMPARE(row.title, zone.name);
    QCOMPARE(row.subtitle.value_or(QString()), subtitle);
    const DomainLook look = row.data.value<DomainLook>();
    QCOMPARE(look.dot, dot);
    QCOMPARE(trailingOf(look), trailing);
    // The points are compared only where a sparkline is due, and must be the ones put into the map
    // above. The extra parentheses keep the macro from splitting the list at its commas.
    if (look.state == DomainLook::State::sparkline)
        QCOMPARE(look.sparkline, (std::vector<double>{1, 4, 2}));
    // Rows of equal values compare equal, so a refresh that changes nothing repaints nothing.
    QVERIFY(Kit::ListRow(row) == row);
}

// As the looks are copied from one another, a row states only what its input changes. The text for
// an empty list is filled in even where it is not shown; emptyShown alone decides whether the user
// sees it.
void TestDomains::looks_data() {
    QTest::addColumn<std::vector<Zone>>("zones");
    QTest::addColumn<Data>("data");
    QTest::addColumn<QString>("query");
    QTest::addColumn<Look>("look");

    // The four inputs without zones are the combinations of loading and a failed load, each
    // derived from this idle one.
    Data idle;
    idle.tokenLabel = QStringLiteral("Read-only token");
    Data loading = idle;
    loading.loading = true;
    Data failed = idle;
    failed.error = QStringLiteral("Authentication error");
    Data failedLoading = failed;
    failedLoading.loading = true;

    Look none;
    none.domains = none.active = none.requests = QStringLiteral("0");
    none.emptyText = QStringLiteral("No domains in this account.");
    none.emptyShown = true;
    none.tokenLabel = QStringLiteral("Read-only token");
    Look firstLoad = none;
    firstLoad.emptyText = QStringLiteral("Loading domains\u2026");
    QTest::newRow("first load") << std::vector<Zone>{} << loading << QString() << firstLoad;
    QTest::newRow("no domains") << std::vector<Zone>{} << idle << QString() << none;
    // An error hides the empty text. Loading again changes the wording of that hidden text but
    // leaves the error in place, as the row after this one shows.
    Look error = none;
    error.error = QStringLiteral("Authentication error");
    error.emptyShown = false;
    QTest::newRow("error without zones") << std::vector<Zone>{} << failed << QString() << error;
    Look errorLoading = error;
    errorLoading.emptyText = QStringLiteral("Loading domains\u2026");
    QTest::newRow("error while loading again")
        << std::vector<Zone>{} << failedLoading << QString() << errorLoading;

    // Two active zones with requests, a sparkline for the first, the token may purge and edit
    // DNS, an account selected.
    Data held = idle;
    // The totals 2 and 1500 are handed over next to the per-zone counts, and the look only formats
    // them: 1500 becomes 1.5K. The second zone has no sparkline entry, so its row ends in nothing.
    held.req24 = {{QStringLiteral("1"), 1000}, {QStringLiteral("2"), 500}};
    held.spark = {{QStringLiteral("1"), {1, 4, 2}}};
    held.active = 2;
    held.requests = 1500;
    held.tokenLabel = QStringLiteral("Purge + DNS edit");
    held.accountID = QStringLiteral("acc-7");
    const Kit::ListRow alpha =
        domainRow("1", "alpha.com", "Pro \u00b7 1K requests", HL::emerald, {1, 4, 2});
    const Kit::ListRow beta = domainRow("2", "beta.io", "Free \u00b7 500 requests", HL::emerald);
    // The selected account's id arrives in the look as the dashboard path, which the footer's link
    // uses.
    Look listed;
    listed.domains = listed.active = QStringLiteral("2");
    listed.requests = QStringLiteral("1.5K");
    listed.emptyText = QStringLiteral("No domains in this account.");
    listed.rows = {alpha, beta};
    listed.tokenLabel = QStringLiteral("Purge + DNS edit");
    listed.dashboardPath = QStringLiteral("acc-7");
    QTest::newRow("zones") << twoZones() << held << QString() << listed;
    // With zones held, neither the error nor the loading state shows: `error` stays unset in the
    // expected look, and only the wording of the hidden empty text changes.
    Data heldFailed = held;
    heldFailed.error = QStringLiteral("Authentication error");
    heldFailed.loading = true;
    Look listedLoading = listed;
    listedLoading.emptyText = QStringLiteral("Loading domains\u2026");
    QTest::newRow("a failed reload keeps the list")
        << twoZones() << heldFailed << QString() << listedLoading;

    // Capitals find the lower-case name. The counters are copied unchanged, since they count the
    // account's domains and not the matches.
    Look searched = listed;
    searched.rows = {alpha};
    QTest::newRow("query in capitals") << twoZones() << held << "ALP" << searched;
    // The empty text speaks of an account without domains, which would be untrue here, so a search
    // without a match leaves the region blank.
    Look nothingFound = listed;
    nothingFound.rows.clear();
    QTest::newRow("no match: no list, no text") << twoZones() << held << "zzz" << nothingFound;

    // Certificates pending for both: the first in list order is named, whatever the search.
    Data pending = held;
    // Zone 2 is written first on purpose: the order of the entries must not matter, only that of
    // the zones. The query "beta" removes alpha.com from the rows, and the note names it all the
    // same.
    pending.certs = {{QStringLiteral("2"), CertInfo{true, std::nullopt}},
                     {QStringLiteral("1"), CertInfo{true, std::nullopt}}};
    Look pendingLook = searched;
    pendingLook.rows = {domainRow("2", "beta.io", "Free \u00b7 Certificate pending", HL::amber)};
    pendingLook.pending = QStringLiteral("alpha.com");
    QTest::newRow("pending certificates") << twoZones() << pending << "beta" << pendingLook;
}

void TestDomains::looks() {
    QFETCH(std::vector<Zone>, zones);
    QFETCH(Data, data);
    QFETCH(QString, query);
    QFETCH(Look, look);
    QCOMPARE(DomainsView::look(zones, data, query), look);
}

// Which part of the list region shows, on the screen (what each says is in `looks`).
void TestDomains::regions_data() {
    // Whether there are zones is a flag here, and the test fills in the same two each time; an
    // empty `shown` means that the region stays blank.
    QTest::addColumn<bool>("zones");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<QString>("error"); // empty: none
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("shown");

    QTest::newRow("first load") << false << true << ""
                                << ""
                                << "text: Loading domains\u2026";
    QTest::newRow("no domains") << false << false << ""
                                << ""
                                << "text: No domains in this account.";
    QTest::newRow("error without zones") << false << false << "Authentication error"
                                         << ""
                                         << "error: Authentication error";
    QTest::newRow("error while loading again") << false << true << "Authentication error"
                                               << ""
                                               << "error: Authentication error";
    // The loading flag is set as well, so this row shows that a refresh does not cover the rows
    // already there.
    QTest::newRow("zones") << true << true << ""
                           << ""
                           << "rows: alpha.com,beta.io";
    QTest::newRow("no match") << true << false << ""
                              << "zzz"
                              << "";
}

void TestDomains::regions() {
    QFETCH(bool, zones);
    QFETCH(bool, loading);
    QFETCH(QString, error);
    QFETCH(QString, query);
    QFETCH(QString, shown);

    Domains d;
    AppStore& s = d.h.store();
    if (zones) {
        s.setZones(twoZones());
        s.setReq24({{QStringLiteral("1"), 1000}, {QStringLiteral("2"), 500}});
    }
    s.setLoading(loading);
    // Without an error the setter is not called at all, which leaves the store's error as the
    // harness made it.
    if (!error.isEmpty())
        s.setError(error);
    // The query is typed into the field key by key, so the path from the input to the list is
    // tested too. An empty query sends no keys.
    QTest::keyClicks(d.view()->search()->edit(), query);
    d.h.settle();

    QCOMPARE(region(*d.view()), shown);
    // No certificates are set in any of these cases, so the note has no zone to name.
    QVERIFY(!d.view()->pendingNote()->isVisibleTo(d.view()));
    // Only the states without rows are pictured, with the row's tag as the file name: "first load"
    // becomes domains-first-load.
    if (!zones)
        d.h.savePng(QStringLiteral("domains-") + QString::fromLatin1(QTest::currentDataTag())
                                                     .replace(QLatin1Char(' '), QLatin1Char('-')));
}

// Runs the sample account through the full screen and checks the list's order, the counters, the
// paused row and the note in one go before taking the picture.
void TestDomains::picture() {
    screentest::Harness h;
    h.sampleAccount();
    h.show();
    DomainsView* view = h.screen<DomainsView>();
    // Four zones: one paused (its tag, no sparkline), one with a pending certificate (named in
    // the note).
    QCOMPARE(titles(*view->list()),
             (QStringList{QStringLiteral("acmestudio.dev"), QStringLiteral("fernbrook.co"),
                          QStringLiteral("lumenlabs.io"), QStringLiteral("oldharbor.net")}));
    QCOMPARE(counters(*view), QStringLiteral("4/3/762.2K"));
    QCOMPARE(view->list()->row(3).subtitle,
             std::optional<QString>(QStringLiteral("Free \u00b7 Paused")));
    // The note is the zone's name followed directly by the fixed text, so the test takes that text
    // from the view and does not repeat its wording.
    QCOMPARE(view->pendingNote()->text()->text(),
             QStringLiteral("lumenlabs.io") + DomainsView::pendingText());
    const QString path = h.savePng(QStringLiteral("domains-sample"));
    // Fixes the picture's size in pixels, so a layout change that makes the page taller or shorter
    // fails here even if all texts still match.
    QCOMPARE(QImage(path).size(), QSize(760, 1208));
}

// The widgets need the application object that this main() creates before any test runs.
QTEST_MAIN(TestDomains)
#include "tst_domains.moc"
