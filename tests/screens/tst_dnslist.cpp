// The DNS list's rows as the user works with them, on sample state without a server: what the
// rows say, the 300-row cap, outside text drawn as one line in its own order, the filter and
// search (typed and chosen, kept across store changes), a type that vanishes, the row actions
// by editing state, the "Copied" feedback, the tooltips and colour of the proxy glyph, and the
// delete confirmation cancelled.

#include "DnsList.h"

#include "kit/Buttons.h"
#include "kit/Fonts.h"
#include "kit/Inputs.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/Screen.h"
#include "kit/Text.h"
#include "kit/Titles.h"
#include "screens/zone/DNSRows.h"

#include <QLineEdit>

using namespace dnstest;

// Runs the DNS list against a fake platform and a store filled by hand. A test changes the store
// or sends input, lets the window settle where a redraw is needed, then compares the row data, the
// route or what the fake recorded. Menu choices are queued in the fake before the menu opens,
// because the menu is answered from that queue. ListHarness opens the list on the sample zone;
// clicksAndMenus uses the plain Harness instead, since it must set the edit permission before the
// first show. Rows are painted rather than built as widgets, so the tests read them through the
// list's row, rowRect and tooltipAt.
class TestDnsList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rows();
    void rowCap();
    void outsideTextOnOneLine();
    void typeAndSearch();
    void vanishedType();
    void inputSurvivesStoreChanges();
    void clicksAndMenus_data();
    void clicksAndMenus();
    void copiedFeedback();
    void proxyGlyph();
    void deleteCancelled();
};

// Row data is a string list in a fixed order: type, proxied flag as "1" or "0", then the TTL as
// short text. The painter and these tests must agree on that order.
void TestDnsList::rows() {
    ListHarness l;
    QCOMPARE(l.titles(), (QStringList{"@", "api", "@"}));
    const Kit::ListRow& mx = l.list()->row(2);
    // The priority is put in front of an MX record's content, so 10 and mail.acmestudio.dev read
    // as one text.
    QCOMPARE(mx.subtitle, std::optional<QString>(QStringLiteral("10 mail.acmestudio.dev")));
    QCOMPARE(mx.data.toStringList(), (QStringList{"MX", "0", "Auto"}));
    QCOMPARE(l.list()->row(0).data.toStringList(), (QStringList{"A", "1", "Auto"}));
    QCOMPARE(l.list()->row(1).data.toStringList(), (QStringList{"CNAME", "0", "5m"}));
    QCOMPARE(l.view()->search()->placeholder(),
             QStringLiteral("Search 28 records")); // the reported total
    // Three rows are loaded while 28 are reported: the record count follows the reported total,
    // and the one proxied record is the A record in row 0.
    QCOMPARE(l.view()->footerNote()->text(), QStringLiteral("28 records · 1 proxied"));
    QVERIFY(!visible(l.view()->status()->parentWidget()));
}

// The cap limits what is listed, not what is counted: 450 records give 300 rows, ids 0 to 299 in
// their order, while the search hint and the footer still say 450.
void TestDnsList::rowCap() {
    ListHarness l(manyRecords(450));
    QCOMPARE(l.list()->rowCount(), 300);
    QCOMPARE(l.list()->rowId(0), QStringLiteral("0"));
    QCOMPARE(l.list()->rowId(299), QStringLiteral("299"));
    QCOMPARE(l.view()->search()->placeholder(), QStringLiteral("Search 450 records"));
    QCOMPARE(l.view()->footerNote()->text(), QStringLiteral("450 records · 225 proxied"));
    // One painted list, not a widget per row.
    QVERIFY(l.list()->findChildren<QWidget*>().size() < 10);
}

void TestDnsList::outsideTextOnOneLine() {
    // A name with a NUL, content that would turn the line around, a type with a line break:
    // each control or direction character shows as U+FFFD; what is copied stays as it was.
    const QString content = QStringLiteral("v=spf1 \u202eall~ edulcni");
    // The name ends in the zone's name, which the row title drops, so the expected title is just
    // "a", the replacement character and "b".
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
    // The choice has to be queued before openRowMenu. The copy is then compared with the raw
    // content, which still holds the direction character that the subtitle replaces.
    l.h.fake().menuChoices = {QStringLiteral("Copy value")};
    l.view()->openRowMenu(QStringLiteral("x"));
    QCOMPARE(l.h.fake().copied, QStringList{content});
}

void TestDnsList::typeAndSearch() {
    ListHarness l;
    // This is a copy of the stored records; the store sees the added record only through setDns
    // below.
    std::vector<DNSRecord> records = l.h.store().dns().value(kZone).value->records;
    DNSRecord mx2 =
        sampleRecord(QStringLiteral("4"), QStringLiteral("MX"), QStringLiteral("eu.acmestudio.dev"),
                     QStringLiteral("relay.example.net"));
    mx2.priority = 20;
    records.push_back(mx2);
    l.h.store().setDns({{kZone, loadedDns(records)}});
    l.h.settle();

    // chooseType returns the entries the menu offered. Two MX records are loaded by now, yet MX is
    // offered once.
    QCOMPARE(l.chooseType(QStringLiteral("MX")), (QStringList{"All types", "A", "CNAME", "MX"}));
    QCOMPARE(l.view()->type(), QStringLiteral("MX"));
    QCOMPARE(l.view()->typeMenu()->value(), QStringLiteral("MX"));
    QCOMPARE(l.titles(), (QStringList{"@", "eu"}));

    QLineEdit* edit = l.view()->search()->edit();
    edit->setFocus();
    // Type and search narrow the list together: of the two MX rows, "@" points to
    // mail.acmestudio.dev and stays, while "eu" points to relay.example.net and goes.
    QTest::keyClicks(edit, QStringLiteral("MAIL"));
    l.h.settle();
    QCOMPARE(l.titles(), QStringList{"@"}); // content contains "mail", any case

    // The menu marks the chosen type.
    QMenu* menu = l.view()->typeMenu()->open();
    for (QAction* action : menu->actions())
        QCOMPARE(!action->icon().isNull(), action->text() == QStringLiteral("MX"));
    menu->close();

    l.chooseType(QStringLiteral("All types"));
    // The typed "MAIL" outlives the change of type. With every type allowed, the MX record at "@"
    // is still the one match among four records.
    QCOMPARE(l.titles(), QStringList{"@"});
    edit->clear();
    // The "eu" record has relay.example.net as its content, so it can match here only by its full
    // name, although its title shows just "eu".
    QTest::keyClicks(edit, QStringLiteral("acmestudio.dev"));
    QCOMPARE(l.list()->rowCount(), 4); // the zone's name is in every full name
}

void TestDnsList::vanishedType() {
    ListHarness l;
    l.chooseType(QStringLiteral("MX"));
    QCOMPARE(l.list()->rowCount(), 1);
    // A reload without MX records: the choice stays, the menu no longer offers it.
    std::vector<DNSRecord> records = l.h.store().dns().value(kZone).value->records;
    // The MX record is the last of the three, so dropping the last one leaves the types A and
    // CNAME.
    records.pop_back();
    l.h.store().setDns({{kZone, loadedDns(records)}});
    l.h.settle();
    QCOMPARE(l.view()->typeMenu()->value(), QStringLiteral("MX"));
    // Two records are still loaded, but neither is an MX, so the list gives way to the status text
    // instead of falling back to all types.
    QVERIFY(!visible(l.list()));
    QCOMPARE(l.view()->status()->text(), QStringLiteral("No matching records."));
    QMenu* menu = l.view()->typeMenu()->open();
    QCOMPARE(screentest::describeMenu(*menu), (QStringList{"All types", "A", "CNAME"}));
    menu->close();
}

void TestDnsList::inputSurvivesStoreChanges() {
    ListHarness l;
    // A QPointer turns null when its object is destroyed, so the comparison after the loop fails
    // if a store change rebuilt the view.
    const QPointer<DNSView> view = l.view();
    QLineEdit* edit = view->search()->edit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("api"));
    // The cursor is put inside the text, after the "a", because setting the text again would move
    // it and so show up in the check below.
    edit->setCursorPosition(1);
    // Five rounds flip the loading flag, ending on true, and give the "api" record new content
    // from edge0 to edge4. The filtered row must show the last one while the input is left alone.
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

// Qt Test pairs this table with clicksAndMenus by the _data suffix. A click edits only where the
// zone is editable and the editor handles the type; in the other cases it copies, which needs no
// permission.
void TestDnsList::clicksAndMenus_data() {
    QTest::addColumn<int>("edit"); // 1 editable, 0 read-only, -1 undetermined
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("clickEdits");
    QTest::addColumn<QStringList>("menu");
    const QStringList all{"Copy value", "Edit…", "Delete…"};
    QTest::newRow("editable A") << 1 << "1" << true << all;
    QTest::newRow("editable MX") << 1 << "3" << true << all;
    // SRV can be deleted in an editable zone but not edited in the app, so "Edit…" is missing and
    // a click copies.
    QTest::newRow("editable SRV") << 1 << "9" << false << QStringList{"Copy value", "Delete…"};
    QTest::newRow("read-only A") << 0 << "1" << false << QStringList{"Copy value"};
    QTest::newRow("read-only SRV") << 0 << "9" << false << QStringList{"Copy value"};
    QTest::newRow("undetermined MX") << -1 << "3" << false << QStringList{"Copy value"};
}

void TestDnsList::clicksAndMenus() {
    QFETCH(int, edit);
    QFETCH(QString, record);
    QFETCH(bool, clickEdits);
    QFETCH(QStringList, menu);
    Harness h;
    h.sampleAccount();
    std::vector<DNSRecord> records = h.store().dns().value(kZone).value->records;
    records.push_back(srv());
    h.store().setDns({{kZone, loadedDns(records)}});
    // An empty map has no entry for the zone, which is the undetermined state. It differs from a
    // stored false, but the list treats both as read-only.
    if (edit < 0)
        h.store().setDnsEditMap({});
    else
        h.store().setDNSEdit(kZone, edit == 1);
    h.store().setRoute(route::DNS{kZone});
    h.show();
    DNSView* v = h.screen<DNSView>();
    // The row is looked up by record id, so the test does not depend on where the added SRV record
    // lands in the list.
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
        // The row still reads "Copied" from the menu at this point. Both copies must be equal, so
        // the value comes from the record and not from the subtitle on show.
        QCOMPARE(h.store().route(), Route(route::DNS{kZone}));
        QCOMPARE(h.fake().copied.size(), 2);
        QCOMPARE(h.fake().copied[0], h.fake().copied[1]);
    }

    // "Edit…" opens the editor where it is offered.
    if (menu.contains(QStringLiteral("Edit…"))) {
        // The click above has left the list for the editor. The route goes back first, and the
        // view is asked for again instead of reusing v, which belongs to the screen that was left.
        h.store().setRoute(route::DNS{kZone});
        h.settle();
        h.fake().menuChoices = {QStringLiteral("Edit…")};
        h.screen<DNSView>()->openRowMenu(record);
        QCOMPARE(h.store().route(), Route(route::DNSRecord{kZone, record}));
    }
}

// The waits make a timeline: the first copy at 0 ms, the second at 600 ms, a check at about 1400
// ms. By then the second feedback is only 800 ms old and must still show, whatever became of the
// first one's timer.
void TestDnsList::copiedFeedback() {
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
    // The end of the feedback is polled for up to three seconds rather than awaited for a fixed
    // time, so a slow machine does not fail the test.
    QTRY_COMPARE_WITH_TIMEOUT(list->row(1).subtitle,
                              std::optional<QString>(QStringLiteral("edge.acmestudio.dev")), 3000);
    QCOMPARE(l.h.fake().copied, (QStringList{"10 mail.acmestudio.dev", "edge.acmestudio.dev"}));
}

void TestDnsList::proxyGlyph() {
    ListHarness l;
    Kit::PaintedList* list = l.list();
    const dnsrows::Painter painter;
    // Row 0 is the proxied A record and row 1 the unproxied CNAME; the glyph boxes are worked out
    // from these rectangles by the same painter class.
    const QRectF proxiedRow(list->rowRect(0));
    const QRectF plainRow(list->rowRect(1));
    QCOMPARE(list->tooltipAt(painter.glyphBox(proxiedRow).center().toPoint()),
             QStringLiteral("Proxied"));
    QCOMPARE(list->tooltipAt(painter.glyphBox(plainRow).center().toPoint()),
             QStringLiteral("DNS only"));
    QCOMPARE(list->tooltipAt(plainRow.center().toPoint()), QString()); // none over the texts

    // The proxied cloud is orange, the other one faint grey.
    const QImage image = l.h.render();
    // Collects the opaque, non-white pixels of a row's glyph. The box is in list coordinates, so
    // it is moved into those of the root and doubled, as the image has two pixels per unit: a box
    // starting at x 10 is read from pixel 20.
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
    // Colours match when red, green and blue each differ by less than 8, so a difference of 7
    // passes and 8 does not. This leaves room for small rendering differences.
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 &&
               std::abs(a.blue() - b.blue()) < 8;
    };
    const QList<QColor> orange = inks(proxiedRow);
    // One matching pixel is enough, because the smoothed edges of the glyph blend into the
    // background and have other colours.
    QVERIFY(std::any_of(orange.begin(), orange.end(),
                        [&](const QColor& c) { return near(c, HL::proxied); }));
    const QList<QColor> grey = inks(plainRow);
    QVERIFY(
        std::any_of(grey.begin(), grey.end(), [&](const QColor& c) { return near(c, HL::faint); }));
    QVERIFY(std::none_of(grey.begin(), grey.end(),
                         [&](const QColor& c) { return near(c, HL::proxied); }));
}

void TestDnsList::deleteCancelled() {
    ListHarness l;
    // This is a copy and not a reference, so a change in the store would show in the comparison at
    // the end.
    const AppStore::DNSList before = *l.h.store().dns().value(kZone).value;
    l.h.fake().menuChoices = {QStringLiteral("Delete…")};
    l.view()->openRowMenu(QStringLiteral("3")); // no answer queued: the alert is cancelled
    QCOMPARE(l.h.fake().alerts.size(), std::size_t(1));
    const Alert& alert = l.h.fake().alerts.front();
    // The alert names the record by its full name, where the row's title says "@", and the details
    // repeat the content with its priority.
    QCOMPARE(alert.message, QStringLiteral("Delete MX record acmestudio.dev?"));
    QCOMPARE(alert.details, QStringLiteral("10 mail.acmestudio.dev\n\nThis takes effect on "
                                           "Cloudflare right away and can't be undone."));
    QCOMPARE(alert.buttons, (QStringList{"Delete", "Cancel"}));
    // Cancel is the second button and the destructive one is the first, so dismissing the alert
    // can't be taken for "Delete".
    QCOMPARE(alert.cancelIndex(), 1);
    QCOMPARE(alert.destructiveButton, 0);
    l.h.settle();
    // The comparison comes after settling, so that a removal put off to the event loop would also
    // be caught.
    QCOMPARE(*l.h.store().dns().value(kZone).value, before);
    QVERIFY(!visible(l.view()->deleteError()));
}

// Supplies main with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDnsList)
#include "tst_dnslist.moc"
