// The domain list: what each zone's row says and draws, the list region in each state of the
// store, the search, the pending-certificate note (outside text stays text), the footer, and a
// row click opening the zone. Pictures of the sample account's list go to
// <build>/tests/screens/.

#include "ScreenHarness.h"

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
#include "screens/zone/OverviewView.h"

#include <QLineEdit>
#include <QTimer>
#include <QtTest>

namespace {

// A zone for the row table: `paused` -1 leaves it absent; `plan` "-" gives no plan block and
// "(unnamed)" a plan without a name.
Zone tableZone(const QString& status, int paused, const QString& plan) {
    Zone z;
    z.id = QStringLiteral("z");
    z.name = QStringLiteral("example.com");
    z.status = status;
    if (paused >= 0)
        z.paused = paused == 1;
    if (plan == QLatin1String("(unnamed)"))
        z.plan = Zone::Plan{std::nullopt};
    else if (plan != QLatin1String("-"))
        z.plan = Zone::Plan{plan};
    return z;
}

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

QStringList titles(const Kit::PaintedList& list) {
    QStringList names;
    for (int i = 0; i < list.rowCount(); ++i)
        names << list.row(i).title;
    return names;
}

// The list region as a line: what shows under the search field.
QString region(const DomainsView& view) {
    QStringList parts;
    if (view.errorNote()->isVisibleTo(&view))
        parts << QStringLiteral("error: ") + view.errorNote()->message();
    if (view.emptyText()->isVisibleTo(&view))
        parts << QStringLiteral("text: ") + view.emptyText()->text();
    if (view.list()->isVisibleTo(&view))
        parts << QStringLiteral("rows: ") + titles(*view.list()).join(QLatin1Char(','));
    return parts.join(QStringLiteral(" | "));
}

QString counters(const DomainsView& view) {
    return view.domainsCounter()->valueLine()->text() + QLatin1Char('/') +
           view.activeCounter()->valueLine()->text() + QLatin1Char('/') +
           view.requestsCounter()->valueLine()->text();
}

std::vector<Zone> twoZones() {
    return {screentest::sampleZone(QStringLiteral("1"), QStringLiteral("alpha.com"),
                                   QStringLiteral("Pro Website"), QStringLiteral("active"), false),
            screentest::sampleZone(QStringLiteral("2"), QStringLiteral("beta.io"),
                                   QStringLiteral("Free Website"), QStringLiteral("active"),
                                   false)};
}

// A harness showing the domain list of a token with no data yet.
struct Domains {
    Domains() {
        h.store().setHasToken(true);
        h.show();
    }
    DomainsView* view() const { return h.screen<DomainsView>(); }

    screentest::Harness h;
};

} // namespace

class TestDomains : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rows_data();
    void rows();
    void regions_data();
    void regions();
    void search_data();
    void search();
    void searchSurvivesRefresh();
    void pendingNote();
    void pendingNameIsText();
    void footer();
    void ageMovesOnWhileShown();
    void rowClickOpensTheZone();
    void picture();
};

void TestDomains::rows_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("paused");   // -1: absent
    QTest::addColumn<QString>("plan"); // "-": none
    QTest::addColumn<int>("cert");     // -1: no entry, 0: not pending, 1: pending
    QTest::addColumn<double>("req24"); // -1: no entry
    QTest::addColumn<bool>("spark");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QColor>("dot");
    QTest::addColumn<QString>("trailing");

    const QString a = QStringLiteral("active");
    QTest::newRow("active") << a << 0 << "Pro Website" << -1 << 999.0 << true
                            << "Pro \u00b7 999 requests" << HL::emerald << "sparkline";
    QTest::newRow("1K") << a << 0 << "Pro Website" << -1 << 1000.0 << true
                        << "Pro \u00b7 1K requests" << HL::emerald << "sparkline";
    QTest::newRow("1.5K") << a << 0 << "Pro" << -1 << 1500.0 << false << "Pro \u00b7 1.5K requests"
                          << HL::emerald << "none";
    QTest::newRow("2M") << a << -1 << "Business Plan" << 0 << 2e6 << true
                        << "Business \u00b7 2M requests" << HL::emerald << "sparkline";
    QTest::newRow("no count, no plan") << a << -1 << "-" << -1 << -1.0 << false
                                       << "Free \u00b7 0 requests" << HL::emerald << "none";
    QTest::newRow("plan without a name") << a << 0 << "(unnamed)" << -1 << 5.0 << false
                                         << "Free \u00b7 5 requests" << HL::emerald << "none";
    QTest::newRow("plan words removed") << a << 0 << "Free Website Plan" << -1 << 0.0 << false
                                        << "Free \u00b7 0 requests" << HL::emerald << "none";
    QTest::newRow("paused") << a << 1 << "Free Website" << -1 << 300.0 << true
                            << "Free \u00b7 Paused" << HL::faint << "paused";
    QTest::newRow("paused beats pending")
        << a << 1 << "Pro" << 1 << 0.0 << false << "Pro \u00b7 Paused" << HL::faint << "paused";
    QTest::newRow("pending certificate")
        << a << 0 << "Pro Website" << 1 << 40.0 << true << "Pro \u00b7 Certificate pending"
        << HL::amber << "sparkline";
    QTest::newRow("pending beats status")
        << "moved" << 0 << "Pro" << 1 << 0.0 << false << "Pro \u00b7 Certificate pending"
        << HL::amber << "none";
    QTest::newRow("status pending") << "pending" << 0 << "Free Website" << -1 << 0.0 << false
                                    << "Free \u00b7 Pending" << HL::amber << "none";
    QTest::newRow("status initializing")
        << "initializing" << -1 << "Free Website" << 0 << 0.0 << false << "Free \u00b7 Initializing"
        << HL::amber << "none";
    QTest::newRow("status only compared exactly") << "Active" << 0 << "Pro" << -1 << 10.0 << false
                                                  << "Pro \u00b7 Active" << HL::amber << "none";
}

void TestDomains::rows() {
    QFETCH(QString, status);
    QFETCH(int, paused);
    QFETCH(QString, plan);
    QFETCH(int, cert);
    QFETCH(double, req24);
    QFETCH(bool, spark);
    QFETCH(QString, subtitle);
    QFETCH(QColor, dot);
    QFETCH(QString, trailing);

    Domains d;
    AppStore& s = d.h.store();
    const Zone zone = tableZone(status, paused, plan);
    s.setZones({zone});
    if (cert >= 0)
        s.setCerts({{zone.id, CertInfo{cert == 1, std::nullopt}}});
    if (req24 >= 0)
        s.setReq24({{zone.id, req24}});
    if (spark)
        s.setSpark({{zone.id, {1, 4, 2}}});
    d.h.settle();

    const Kit::PaintedList* list = d.view()->list();
    QCOMPARE(list->rowCount(), 1);
    const Kit::ListRow& row = list->row(0);
    QCOMPARE(row.id, zone.id);
    QCOMPARE(row.title, zone.name);
    QCOMPARE(row.subtitle.value_or(QString()), subtitle);
    const DomainLook look = row.data.value<DomainLook>();
    QCOMPARE(look.dot, dot);
    QCOMPARE(trailingOf(look), trailing);
    if (look.state == DomainLook::State::sparkline)
        QCOMPARE(look.sparkline, (std::vector<double>{1, 4, 2}));
    // Rows of equal values compare equal, so a refresh that changes nothing repaints nothing.
    QVERIFY(Kit::ListRow(row) == row);
}

void TestDomains::regions_data() {
    QTest::addColumn<bool>("zones");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<QString>("error"); // empty: none
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("figures");

    QTest::newRow("first load") << false << true << ""
                                << ""
                                << "text: Loading domains\u2026"
                                << "0/0/0";
    QTest::newRow("no domains") << false << false << ""
                                << ""
                                << "text: No domains in this account."
                                << "0/0/0";
    QTest::newRow("error without zones") << false << false << "Authentication error"
                                         << ""
                                         << "error: Authentication error"
                                         << "0/0/0";
    QTest::newRow("error while loading again") << false << true << "Authentication error"
                                               << ""
                                               << "error: Authentication error"
                                               << "0/0/0";
    QTest::newRow("error with zones") << true << false << "Authentication error"
                                      << ""
                                      << "rows: alpha.com,beta.io"
                                      << "2/2/1.5K";
    QTest::newRow("zones") << true << true << ""
                           << ""
                           << "rows: alpha.com,beta.io"
                           << "2/2/1.5K";
    QTest::newRow("query in capitals") << true << false << ""
                                       << "ALP"
                                       << "rows: alpha.com"
                                       << "2/2/1.5K";
    QTest::newRow("no match") << true << false << ""
                              << "zzz"
                              << ""
                              << "2/2/1.5K";
}

void TestDomains::regions() {
    QFETCH(bool, zones);
    QFETCH(bool, loading);
    QFETCH(QString, error);
    QFETCH(QString, query);
    QFETCH(QString, shown);
    QFETCH(QString, figures);

    Domains d;
    AppStore& s = d.h.store();
    if (zones) {
        s.setZones(twoZones());
        s.setReq24({{QStringLiteral("1"), 1000}, {QStringLiteral("2"), 500}});
    }
    s.setLoading(loading);
    if (!error.isEmpty())
        s.setError(error);
    QTest::keyClicks(d.view()->search()->edit(), query);
    d.h.settle();

    QCOMPARE(region(*d.view()), shown);
    QCOMPARE(counters(*d.view()), figures);
    QVERIFY(!d.view()->pendingNote()->isVisibleTo(d.view()));
    if (!zones)
        d.h.savePng(QStringLiteral("domains-") + QString::fromLatin1(QTest::currentDataTag())
                                                     .replace(QLatin1Char(' '), QLatin1Char('-')));
}

void TestDomains::search_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");
    const QStringList all{QStringLiteral("alpha.com"), QStringLiteral("beta.io"),
                          QStringLiteral("caf\u00e9.fr"), QStringLiteral("my site.org")};
    QTest::newRow("empty") << "" << all;
    QTest::newRow("capitals find lower case")
        << "ALPHA" << QStringList{QStringLiteral("alpha.com")};
    QTest::newRow("anywhere in the name") << ".IO" << QStringList{QStringLiteral("beta.io")};
    QTest::newRow("a space is not trimmed") << " " << QStringList{QStringLiteral("my site.org")};
    QTest::newRow("nor around a word") << " alpha" << QStringList{};
    QTest::newRow("accents are not folded") << "cafe" << QStringList{};
    QTest::newRow("accented capitals")
        << "CAF\u00c9" << QStringList{QStringLiteral("caf\u00e9.fr")};
    QTest::newRow("only the name is searched") << "Pro" << QStringList{};
}

void TestDomains::search() {
    QFETCH(QString, query);
    QFETCH(QStringList, found);

    Domains d;
    std::vector<Zone> zones = twoZones();
    zones.push_back(screentest::sampleZone(QStringLiteral("3"), QStringLiteral("caf\u00e9.fr"),
                                           QStringLiteral("Pro Website"), QStringLiteral("active"),
                                           false));
    zones.push_back(screentest::sampleZone(QStringLiteral("4"), QStringLiteral("my site.org"),
                                           QStringLiteral("Pro Website"), QStringLiteral("active"),
                                           false));
    d.h.store().setZones(zones);
    d.h.settle();
    QTest::keyClicks(d.view()->search()->edit(), query);

    QCOMPARE(d.view()->query(), query);
    QCOMPARE(titles(*d.view()->list()), found);
    QCOMPARE(d.view()->list()->isVisibleTo(d.view()), !found.isEmpty());
    QCOMPARE(d.view()->domainsCounter()->valueLine()->text(), QStringLiteral("4"));
}

void TestDomains::searchSurvivesRefresh() {
    Domains d;
    d.h.store().setZones(twoZones());
    d.h.settle();
    DomainsView* view = d.view();
    QLineEdit* edit = view->search()->edit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("bet"));

    // A refresh brings a third zone that matches, and the list follows the typed text.
    std::vector<Zone> zones = twoZones();
    zones.push_back(screentest::sampleZone(QStringLiteral("3"), QStringLiteral("alphabet.dev"),
                                           QStringLiteral("Pro"), QStringLiteral("active"), false));
    d.h.store().setZones(zones);
    d.h.store().setLoading(true);
    d.h.settle();

    QCOMPARE(d.view(), view);
    QCOMPARE(edit->text(), QStringLiteral("bet"));
    QCOMPARE(edit->cursorPosition(), 3);
    QVERIFY(edit->hasFocus());
    QCOMPARE(titles(*view->list()),
             (QStringList{QStringLiteral("beta.io"), QStringLiteral("alphabet.dev")}));
}

void TestDomains::pendingNote() {
    Domains d;
    AppStore& s = d.h.store();
    std::vector<Zone> zones = twoZones();
    zones.push_back(screentest::sampleZone(QStringLiteral("3"), QStringLiteral("gamma.net"),
                                           QStringLiteral("Pro"), QStringLiteral("active"), false));
    s.setZones(zones);
    s.setCerts({{QStringLiteral("1"), CertInfo{false, std::nullopt}},
                {QStringLiteral("3"), CertInfo{true, std::nullopt}},
                {QStringLiteral("2"), CertInfo{true, std::nullopt}}});
    d.h.settle();
    Note* note = d.view()->pendingNote();
    QVERIFY(note->isVisibleTo(d.view()));
    QCOMPARE(note->style(), NoteStyle::warn);
    // Only the first pending zone in list order is named, whatever the search shows.
    QCOMPARE(note->text()->text(), QStringLiteral("beta.io") + DomainsView::pendingText());
    QTest::keyClicks(d.view()->search()->edit(), QStringLiteral("gamma"));
    QCOMPARE(note->text()->text(), QStringLiteral("beta.io") + DomainsView::pendingText());

    // The named zone's certificate is issued: the next pending one is named; then none is left.
    s.setCerts({{QStringLiteral("3"), CertInfo{true, std::nullopt}}});
    d.h.settle();
    QCOMPARE(note->text()->text(), QStringLiteral("gamma.net") + DomainsView::pendingText());
    s.setCerts({});
    d.h.settle();
    QVERIFY(!note->isVisibleTo(d.view()));
}

void TestDomains::pendingNameIsText() {
    Domains d;
    AppStore& s = d.h.store();
    const QString name = QStringLiteral("<b>x</b>.com");
    s.setZones({screentest::sampleZone(QStringLiteral("1"), name, QStringLiteral("Pro"),
                                       QStringLiteral("active"), false)});
    s.setCerts({{QStringLiteral("1"), CertInfo{true, std::nullopt}}});
    d.h.settle();

    Kit::TextFlow* text = d.view()->pendingNote()->text();
    QCOMPARE(text->textFormat(), Qt::PlainText);
    QCOMPARE(text->text(), name + DomainsView::pendingText()); // the brackets are there to read
    // The name is a run of its own in medium weight and ink, the rest in the note's face.
    QCOMPARE(text->runs().size(), 2);
    QCOMPARE(text->runs()[0].text, name);
    QVERIFY(text->runs()[0].font);
    QCOMPARE(text->runs()[0].font->weight(), QFont::Medium);
    QCOMPARE(text->runs()[0].color, std::optional<QColor>(HL::ink));
    QVERIFY(!text->runs()[1].font);
    QCOMPARE(d.view()->list()->row(0).title, name);
    d.h.savePng(QStringLiteral("domains-markup-name"));
}

void TestDomains::footer() {
    Domains d;
    AppStore& s = d.h.store();
    s.setCap(QStringLiteral("Cache purge"), CapState::edit);
    s.setCap(QStringLiteral("DNS editing"), CapState::edit);
    d.h.settle();
    DomainsView* view = d.view();

    Tag* tag = view->tokenTag();
    QCOMPARE(tag->text(), QStringLiteral("Purge + DNS edit"));
    QVERIFY(tag->ring());
    // At its ideal size: never cut, however long the age beside it.
    QCOMPARE(tag->size(), tag->sizeHint());

    // No account known: the dashboard's start page.
    QTest::mouseClick(view->dashboardLink(), Qt::LeftButton);
    QCOMPARE(d.h.fake().opened.value(0), QUrl(QStringLiteral("https://dash.cloudflare.com/")));
    s.setAccounts({Account{QStringLiteral("acc-7"), QStringLiteral("Acme")}});
    d.h.settle();
    QTest::mouseClick(view->dashboardLink(), Qt::LeftButton);
    QCOMPARE(d.h.fake().opened.value(1), QUrl(QStringLiteral("https://dash.cloudflare.com/acc-7")));

    s.setCap(QStringLiteral("Cache purge"), CapState::none);
    d.h.settle();
    QCOMPARE(tag->text(), QStringLiteral("DNS edit enabled"));
    QCOMPARE(tag->size(), tag->sizeHint());
}

void TestDomains::ageMovesOnWhileShown() {
    screentest::Harness h;
    h.sampleAccount();
    h.show();
    auto* updated = h.screen<DomainsView>()->scaffold()->footer()->findChild<UpdatedText*>();
    QVERIFY(updated);
    QCOMPARE(updated->text(), QStringLiteral("Updated 12s ago"));
    h.fake().clock = h.fake().clock.addSecs(60);
    QTRY_COMPARE_WITH_TIMEOUT(updated->text(), QStringLiteral("Updated 1m ago"), 3000);
    auto* timer = updated->findChild<QTimer*>();
    QVERIFY(timer && timer->isActive());
    h.root().hide(); // the popover closes: the age stops ticking
    QVERIFY(!timer->isActive());
}

void TestDomains::rowClickOpensTheZone() {
    screentest::Harness h;
    h.sampleAccount();
    h.show();
    Kit::PaintedList* list = h.screen<DomainsView>()->list();
    QCOMPARE(list->rowCount(), 4);
    QVERIFY(list->clickable());
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(2).center());
    QCOMPARE(h.store().route(), Route(route::Overview{QStringLiteral("3")}));
    h.settle();
    QVERIFY(h.screen<OverviewView>());
}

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
    QCOMPARE(view->pendingNote()->text()->text(),
             QStringLiteral("lumenlabs.io") + DomainsView::pendingText());
    const QString path = h.savePng(QStringLiteral("domains-sample"));
    QCOMPARE(QImage(path).size(), QSize(760, 1208));
}

QTEST_MAIN(TestDomains)
#include "tst_domains.moc"
