// The DNS list as the user sees it, on sample state without a server: the regions by load
// state, the filter and search (typed and chosen, kept across store changes), the 300-row cap,
// the counts and the warning, outside text drawn as one line in its own order, the hints and the
// row actions by editing state, the "Copied"
// feedback, the tooltips and colour of the proxy glyph, the delete confirmation cancelled, and
// pictures of the list editable, read-only and flat.

#include "ScreenHarness.h"

#include "kit/Buttons.h"
#include "kit/Fonts.h"
#include "kit/Inputs.h"
#include "kit/Menus.h"
#include "kit/PaintedList.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/Screen.h"
#include "kit/Text.h"
#include "kit/Titles.h"
#include "screens/zone/DNSRows.h"
#include "screens/zone/DNSView.h"

#include <QLineEdit>
#include <QMenu>
#include <QtTest>

using screentest::Harness;
using screentest::loadedDns;
using screentest::sampleRecord;

namespace {

const QString kZone = QStringLiteral("1"); // acmestudio.dev in the sample account

// The sample account showing zone 1's DNS list with these records (none: the sample's three).
struct ListHarness {
    explicit ListHarness(std::optional<std::vector<DNSRecord>> records = std::nullopt,
                         qint64 total = -1) {
        h.sampleAccount();
        if (records)
            h.store().setDns({{kZone, loadedDns(std::move(*records), total)}});
        h.store().setRoute(route::DNS{kZone});
        h.show();
    }
    DNSView* view() const { return h.screen<DNSView>(); }
    Kit::PaintedList* list() const { return view()->list(); }
    QStringList titles() const {
        QStringList out;
        for (int i = 0; i < list()->rowCount(); ++i)
            out.append(list()->row(i).title);
        return out;
    }
    // Chooses an entry of the type menu as the user does; returns the entries it offered.
    QStringList chooseType(const QString& entry) {
        QMenu* menu = view()->typeMenu()->open();
        QStringList offered;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            offered.append(action->text());
            if (action->text() == entry)
                chosen = action;
        }
        if (chosen)
            chosen->trigger();
        menu->close();
        h.settle();
        return offered;
    }

    Harness h;
};

std::vector<DNSRecord> manyRecords(int n) {
    std::vector<DNSRecord> records;
    for (int i = 0; i < n; ++i)
        records.push_back(sampleRecord(QString::number(i), QStringLiteral("A"),
                                       QStringLiteral("h%1.acmestudio.dev").arg(i),
                                       QStringLiteral("192.0.2.%1").arg(i % 250), i % 2 == 0));
    return records;
}

DNSRecord srv() {
    return sampleRecord(QStringLiteral("9"), QStringLiteral("SRV"),
                        QStringLiteral("_sip._tcp.acmestudio.dev"),
                        QStringLiteral("10 5060 sip.acmestudio.dev"), std::nullopt, 3600);
}

bool visible(QWidget* w) {
    return w && !w->isHidden();
}

} // namespace

class TestDnsView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothingLoadedYet();
    void loadFailure();
    void failedReloadKeepsRecords();
    void emptyZone();
    void rows();
    void rowCap();
    void outsideTextOnOneLine();
    void typeAndSearch();
    void vanishedType();
    void inputSurvivesStoreChanges();
    void warning_data();
    void warning();
    void hints_data();
    void hints();
    void clicksAndMenus_data();
    void clicksAndMenus();
    void copiedFeedback();
    void proxyGlyph();
    void deleteCancelled();
    void pictures();
};

void TestDnsView::nothingLoadedYet() {
    Harness h;
    h.sampleAccount();
    h.store().setDns({});
    h.store().setRoute(route::DNS{kZone});
    h.show();
    DNSView* v = h.screen<DNSView>();
    QVERIFY(v);
    QVERIFY(visible(v->status()->parentWidget()));
    QCOMPARE(v->status()->text(), QStringLiteral("Loading records…"));
    h.savePng(QStringLiteral("dns-loading"));
    QCOMPARE(v->search()->placeholder(), QStringLiteral("Search 0 records"));
    QCOMPARE(v->footerNote()->text(), QStringLiteral("0 records · 0 proxied"));
    QVERIFY(!visible(v->list()));
    QVERIFY(!visible(v->warning()));
    QVERIFY(!visible(v->loadError()));
    QMenu* menu = v->typeMenu()->open();
    QCOMPARE(screentest::describeMenu(*menu), QStringList{QStringLiteral("All types")});
    menu->close();

    // A load under way without a value shows the same.
    h.store().setDns({{kZone, Loadable<AppStore::DNSList>{std::nullopt, true, std::nullopt}}});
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
    QVERIFY(!visible(v->status()->parentWidget()));
    QCOMPARE(v->search()->placeholder(), QStringLiteral("Search 0 records"));
    QCOMPARE(v->footerNote()->text(), QStringLiteral("0 records · 0 proxied"));
}

void TestDnsView::failedReloadKeepsRecords() {
    ListHarness l;
    Loadable<AppStore::DNSList> entry = l.h.store().dns().value(kZone);
    entry.error = QStringLiteral("HTTP 500");
    l.h.store().setDns({{kZone, entry}});
    l.h.settle();
    QCOMPARE(l.list()->rowCount(), 3);
    QVERIFY(!visible(l.view()->loadError()));
    QVERIFY(!visible(l.view()->status()->parentWidget()));
}

void TestDnsView::emptyZone() {
    ListHarness l(std::vector<DNSRecord>{});
    QVERIFY(visible(l.view()->status()->parentWidget()));
    QCOMPARE(l.view()->status()->text(), QStringLiteral("No matching records."));
    QVERIFY(!visible(l.list()));
}

void TestDnsView::rows() {
    ListHarness l;
    QCOMPARE(l.titles(), (QStringList{"@", "api", "@"}));
    const Kit::ListRow& mx = l.list()->row(2);
    QCOMPARE(mx.subtitle, std::optional<QString>(QStringLiteral("10 mail.acmestudio.dev")));
    QCOMPARE(mx.data.toStringList(), (QStringList{"MX", "0", "Auto"}));
    QCOMPARE(l.list()->row(0).data.toStringList(), (QStringList{"A", "1", "Auto"}));
    QCOMPARE(l.list()->row(1).data.toStringList(), (QStringList{"CNAME", "0", "5m"}));
    QCOMPARE(l.view()->search()->placeholder(),
             QStringLiteral("Search 28 records")); // the reported total
    QCOMPARE(l.view()->footerNote()->text(), QStringLiteral("28 records · 1 proxied"));
    QVERIFY(!visible(l.view()->status()->parentWidget()));
}

void TestDnsView::rowCap() {
    ListHarness l(manyRecords(450));
    QCOMPARE(l.list()->rowCount(), 300);
    QCOMPARE(l.list()->rowId(0), QStringLiteral("0"));
    QCOMPARE(l.list()->rowId(299), QStringLiteral("299"));
    QCOMPARE(l.view()->search()->placeholder(), QStringLiteral("Search 450 records"));
    QCOMPARE(l.view()->footerNote()->text(), QStringLiteral("450 records · 225 proxied"));
    // One painted list, not a widget per row.
    QVERIFY(l.list()->findChildren<QWidget*>().size() < 10);
}

void TestDnsView::outsideTextOnOneLine() {
    // A name with a NUL, content that would turn the line around, a type with a line break:
    // each control or direction character shows as U+FFFD; what is copied stays as it was.
    const QString content = QStringLiteral("v=spf1 \u202eall~ edulcni");
    DNSRecord odd =
        sampleRecord(QStringLiteral("x"), QStringLiteral("TXT\n"),
                     QStringLiteral("a") + QChar(0) + QStringLiteral("b.acmestudio.dev"), content);
    ListHarness l({{odd}});
    const Kit::ListRow& row = l.list()->row(0);
    const QString r = QStringLiteral("\ufffd");
    QCOMPARE(row.title, QStringLiteral("a") + r + QStringLiteral("b"));
    QCOMPARE(row.subtitle, std::optional<QString>(QStringLiteral("v=spf1 ") + r +
                                                  QStringLiteral("all~ edulcni")));
    QCOMPARE(row.data.toStringList().value(0), QStringLiteral("TXT") + r);
    l.h.fake().menuChoices = {QStringLiteral("Copy value")};
    l.view()->openRowMenu(QStringLiteral("x"));
    QCOMPARE(l.h.fake().copied, QStringList{content});
}

void TestDnsView::typeAndSearch() {
    ListHarness l;
    std::vector<DNSRecord> records = l.h.store().dns().value(kZone).value->records;
    DNSRecord mx2 =
        sampleRecord(QStringLiteral("4"), QStringLiteral("MX"), QStringLiteral("eu.acmestudio.dev"),
                     QStringLiteral("relay.example.net"));
    mx2.priority = 20;
    records.push_back(mx2);
    l.h.store().setDns({{kZone, loadedDns(records)}});
    l.h.settle();

    QCOMPARE(l.chooseType(QStringLiteral("MX")), (QStringList{"All types", "A", "CNAME", "MX"}));
    QCOMPARE(l.view()->type(), QStringLiteral("MX"));
    QCOMPARE(l.view()->typeMenu()->value(), QStringLiteral("MX"));
    QCOMPARE(l.titles(), (QStringList{"@", "eu"}));

    QLineEdit* edit = l.view()->search()->edit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("MAIL"));
    l.h.settle();
    QCOMPARE(l.titles(), QStringList{"@"}); // content contains "mail", any case

    // The menu marks the chosen type.
    QMenu* menu = l.view()->typeMenu()->open();
    for (QAction* action : menu->actions())
        QCOMPARE(!action->icon().isNull(), action->text() == QStringLiteral("MX"));
    menu->close();

    l.chooseType(QStringLiteral("All types"));
    QCOMPARE(l.titles(), QStringList{"@"});
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("acmestudio.dev"));
    QCOMPARE(l.list()->rowCount(), 4); // the zone's name is in every full name
}

void TestDnsView::vanishedType() {
    ListHarness l;
    l.chooseType(QStringLiteral("MX"));
    QCOMPARE(l.list()->rowCount(), 1);
    // A reload without MX records: the choice stays, the menu no longer offers it.
    std::vector<DNSRecord> records = l.h.store().dns().value(kZone).value->records;
    records.pop_back();
    l.h.store().setDns({{kZone, loadedDns(records)}});
    l.h.settle();
    QCOMPARE(l.view()->typeMenu()->value(), QStringLiteral("MX"));
    QVERIFY(!visible(l.list()));
    QCOMPARE(l.view()->status()->text(), QStringLiteral("No matching records."));
    QMenu* menu = l.view()->typeMenu()->open();
    QCOMPARE(screentest::describeMenu(*menu), (QStringList{"All types", "A", "CNAME"}));
    menu->close();
}

void TestDnsView::inputSurvivesStoreChanges() {
    ListHarness l;
    const QPointer<DNSView> view = l.view();
    QLineEdit* edit = view->search()->edit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("api"));
    edit->setCursorPosition(1);
    for (int i = 0; i < 5; ++i) {
        l.h.store().setLoading(i % 2 == 0);
        std::vector<DNSRecord> records = l.h.store().dns().value(kZone).value->records;
        records[1].content = QStringLiteral("edge%1.acmestudio.dev").arg(i);
        l.h.store().setDns({{kZone, loadedDns(records, 28)}});
        l.h.settle();
    }
    QCOMPARE(l.view(), view.data());
    QCOMPARE(edit->text(), QStringLiteral("api"));
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->cursorPosition(), 1);
    QCOMPARE(l.titles(), QStringList{"api"});
    QCOMPARE(l.list()->row(0).subtitle,
             std::optional<QString>(QStringLiteral("edge4.acmestudio.dev")));
}

void TestDnsView::warning_data() {
    QTest::addColumn<QList<int>>("proxied"); // per A record: 1 proxied, 0 not, -1 absent
    QTest::addColumn<bool>("preference");
    QTest::addColumn<QString>("warning"); // empty: none shown
    QTest::newRow("one") << QList<int>{0, 1} << true
                         << "1 record is not proxied and may expose an origin address.";
    QTest::newRow("three") << QList<int>{0, -1, 0} << true
                           << "3 records are not proxied and may expose an origin address.";
    QTest::newRow("preference off") << QList<int>{0} << false << "";
    QTest::newRow("all proxied") << QList<int>{1, 1} << true << "";
}

void TestDnsView::warning() {
    QFETCH(QList<int>, proxied);
    QFETCH(bool, preference);
    QFETCH(QString, warning);
    std::vector<DNSRecord> records;
    for (int p : proxied)
        records.push_back(sampleRecord(
            QString::number(records.size()), QStringLiteral("A"), QStringLiteral("acmestudio.dev"),
            QStringLiteral("192.0.2.1"), p < 0 ? std::nullopt : std::optional<bool>(p == 1)));
    records.push_back(sampleRecord(QStringLiteral("t"), QStringLiteral("TXT"),
                                   QStringLiteral("acmestudio.dev"),
                                   QStringLiteral("v=spf1 -all")));
    ListHarness l(records);
    l.h.store().updatePrefs([preference](Prefs& p) { p.warnUnproxied = preference; });
    l.h.settle();
    QCOMPARE(visible(l.view()->warning()), !warning.isEmpty());
    if (!warning.isEmpty())
        QCOMPARE(l.view()->warning()->text()->text(), warning);
}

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
    if (edit == 0) {
        // The permission's name in the monospaced face, inside the note's own text.
        const Kit::TextRun& name = hint->text()->runs().at(1);
        QCOMPARE(name.text, QStringLiteral("Zone · DNS · Edit"));
        QVERIFY(name.font);
        QCOMPARE(name.font->family(), Kit::family(Kit::Design::mono));
    }
    if (addButton) {
        QTest::mouseClick(l.view()->addButton(), Qt::LeftButton);
        QCOMPARE(l.h.store().route(), Route(route::DNSRecord{kZone, std::nullopt}));
    }
}

void TestDnsView::clicksAndMenus_data() {
    QTest::addColumn<int>("edit"); // 1 editable, 0 read-only, -1 undetermined
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("clickEdits");
    QTest::addColumn<QStringList>("menu");
    const QStringList all{"Copy value", "Edit…", "Delete…"};
    QTest::newRow("editable A") << 1 << "1" << true << all;
    QTest::newRow("editable MX") << 1 << "3" << true << all;
    QTest::newRow("editable SRV") << 1 << "9" << false << QStringList{"Copy value", "Delete…"};
    QTest::newRow("read-only A") << 0 << "1" << false << QStringList{"Copy value"};
    QTest::newRow("read-only SRV") << 0 << "9" << false << QStringList{"Copy value"};
    QTest::newRow("undetermined MX") << -1 << "3" << false << QStringList{"Copy value"};
}

void TestDnsView::clicksAndMenus() {
    QFETCH(int, edit);
    QFETCH(QString, record);
    QFETCH(bool, clickEdits);
    QFETCH(QStringList, menu);
    Harness h;
    h.sampleAccount();
    std::vector<DNSRecord> records = h.store().dns().value(kZone).value->records;
    records.push_back(srv());
    h.store().setDns({{kZone, loadedDns(records)}});
    if (edit < 0)
        h.store().setDnsEditMap({});
    else
        h.store().setDNSEdit(kZone, edit == 1);
    h.store().setRoute(route::DNS{kZone});
    h.show();
    DNSView* v = h.screen<DNSView>();
    const int row = v->list()->indexOf(record);
    QVERIFY(row >= 0);

    // The row's menu, then its "Copy value".
    h.fake().menuChoices = {QStringLiteral("Copy value")};
    v->openRowMenu(record);
    QCOMPARE(h.fake().menus.back(), menu);
    QCOMPARE(h.fake().copied.size(), 1);
    QCOMPARE(v->list()->row(row).subtitle, std::optional<QString>(QStringLiteral("Copied")));

    // A click: the editor, or a copy.
    QTest::mouseClick(v->list(), Qt::LeftButton, {}, v->list()->rowRect(row).center());
    if (clickEdits) {
        QCOMPARE(h.store().route(), Route(route::DNSRecord{kZone, record}));
        QCOMPARE(h.fake().copied.size(), 1);
    } else {
        QCOMPARE(h.store().route(), Route(route::DNS{kZone}));
        QCOMPARE(h.fake().copied.size(), 2);
        QCOMPARE(h.fake().copied[0], h.fake().copied[1]);
    }

    // "Edit…" opens the editor where it is offered.
    if (menu.contains(QStringLiteral("Edit…"))) {
        h.store().setRoute(route::DNS{kZone});
        h.settle();
        h.fake().menuChoices = {QStringLiteral("Edit…")};
        h.screen<DNSView>()->openRowMenu(record);
        QCOMPARE(h.store().route(), Route(route::DNSRecord{kZone, record}));
    }
}

void TestDnsView::copiedFeedback() {
    ListHarness l;
    l.h.store().setDNSEdit(kZone, false); // every click copies
    l.h.settle();
    Kit::PaintedList* list = l.list();
    list->activate(2);
    QCOMPARE(l.h.fake().copied, QStringList{"10 mail.acmestudio.dev"});
    QCOMPARE(list->row(2).subtitle, std::optional<QString>(QStringLiteral("Copied")));
    QTest::qWait(600);
    // A second copy moves the feedback at once; the first one's end does not cut it short.
    list->activate(1);
    QCOMPARE(list->row(2).subtitle,
             std::optional<QString>(QStringLiteral("10 mail.acmestudio.dev")));
    QCOMPARE(list->row(1).subtitle, std::optional<QString>(QStringLiteral("Copied")));
    QTest::qWait(800);
    QCOMPARE(list->row(1).subtitle, std::optional<QString>(QStringLiteral("Copied")));
    QTRY_COMPARE_WITH_TIMEOUT(list->row(1).subtitle,
                              std::optional<QString>(QStringLiteral("edge.acmestudio.dev")), 3000);
    QCOMPARE(l.h.fake().copied, (QStringList{"10 mail.acmestudio.dev", "edge.acmestudio.dev"}));
}

void TestDnsView::proxyGlyph() {
    ListHarness l;
    Kit::PaintedList* list = l.list();
    const dnsrows::Painter painter;
    const QRectF proxiedRow(list->rowRect(0));
    const QRectF plainRow(list->rowRect(1));
    QCOMPARE(list->tooltipAt(painter.glyphBox(proxiedRow).center().toPoint()),
             QStringLiteral("Proxied"));
    QCOMPARE(list->tooltipAt(painter.glyphBox(plainRow).center().toPoint()),
             QStringLiteral("DNS only"));
    QCOMPARE(list->tooltipAt(plainRow.center().toPoint()), QString()); // none over the texts

    // The proxied cloud is orange, the other one faint grey.
    const QImage image = l.h.render();
    auto inks = [&](const QRectF& rowRect) {
        const QRect box =
            painter.glyphBox(rowRect).toRect().translated(list->mapTo(&l.h.root(), QPoint()));
        QList<QColor> found;
        for (int y = box.top() * 2; y < box.bottom() * 2; ++y)
            for (int x = box.left() * 2; x < box.right() * 2; ++x)
                if (const QColor c = image.pixelColor(x, y); c != Qt::white && c.alpha() == 255)
                    found.append(c);
        return found;
    };
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 &&
               std::abs(a.blue() - b.blue()) < 8;
    };
    const QList<QColor> orange = inks(proxiedRow);
    QVERIFY(std::any_of(orange.begin(), orange.end(),
                        [&](const QColor& c) { return near(c, HL::proxied); }));
    const QList<QColor> grey = inks(plainRow);
    QVERIFY(
        std::any_of(grey.begin(), grey.end(), [&](const QColor& c) { return near(c, HL::faint); }));
    QVERIFY(std::none_of(grey.begin(), grey.end(),
                         [&](const QColor& c) { return near(c, HL::proxied); }));
}

void TestDnsView::deleteCancelled() {
    ListHarness l;
    const AppStore::DNSList before = *l.h.store().dns().value(kZone).value;
    l.h.fake().menuChoices = {QStringLiteral("Delete…")};
    l.view()->openRowMenu(QStringLiteral("3")); // no answer queued: the alert is cancelled
    QCOMPARE(l.h.fake().alerts.size(), std::size_t(1));
    const Alert& alert = l.h.fake().alerts.front();
    QCOMPARE(alert.message, QStringLiteral("Delete MX record acmestudio.dev?"));
    QCOMPARE(alert.details, QStringLiteral("10 mail.acmestudio.dev\n\nThis takes effect on "
                                           "Cloudflare right away and can't be undone."));
    QCOMPARE(alert.buttons, (QStringList{"Delete", "Cancel"}));
    QCOMPARE(alert.cancelIndex(), 1);
    QCOMPARE(alert.destructiveButton, 0);
    l.h.settle();
    QCOMPARE(*l.h.store().dns().value(kZone).value, before);
    QVERIFY(!visible(l.view()->deleteError()));
}

void TestDnsView::pictures() {
    {
        ListHarness l;
        l.h.savePng(QStringLiteral("dns-editable"));
        l.h.store().setDNSEdit(kZone, false);
        l.h.savePng(QStringLiteral("dns-readonly"));
    }
    {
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
    Kit::_flat = true; // as in the screenshot mode
    {
        ListHarness l;
        QVERIFY(!l.view()->scaffold()->scrollArea());
        l.h.savePng(QStringLiteral("dns-flat"));
    }
    Kit::_flat = false;
}

QTEST_MAIN(TestDnsView)
#include "tst_dnsview.moc"
