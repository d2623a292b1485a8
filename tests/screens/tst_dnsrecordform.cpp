// The DNS record editor on existing records, on sample state without a server: the initial
// form of existing records, the TTL menu and the proxied lock, the note of a type the editor
// does not handle, Return and Alt+Return, the content growing to several lines, and pictures of
// the editor.

#include "DnsEditor.h"

#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Headers.h"
#include "kit/Inputs.h"
#include "kit/Menus.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/Screen.h"
#include "kit/Text.h"
#include "kit/Titles.h"

#include <QMenu>
#include <QScrollBar>

using namespace editortest;

class TestDnsRecordForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void existingRecords();
    void ttlMenu();
    void proxiedLock();
    void noteMode();
    void returnKeys();
    void contentGrows();
    void pictures();
};

void TestDnsRecordForm::existingRecords() {
    DNSRecord mx =
        sampleRecord(QStringLiteral("m"), QStringLiteral("MX"), QStringLiteral("acmestudio.dev"),
                     QStringLiteral("mx.acmestudio.dev"), std::nullopt, 3600);
    EditorHarness e(QStringLiteral("m"), {mx});
    DNSRecordView* v = e.view();
    QCOMPARE(v->header()->title()->plain() + v->header()->title()->accent(),
             QStringLiteral("Edit record"));
    QCOMPARE(v->typePicker()->selected(), 4);
    QCOMPARE(v->nameField()->edit()->text(), QStringLiteral("@"));
    QCOMPARE(v->priorityField()->edit()->text(), QStringLiteral("10"));
    QCOMPARE(v->contentField()->edit()->text(), QStringLiteral("mx.acmestudio.dev"));
    QVERIFY(!visible(v->proxyRow()));
    QCOMPARE(v->ttlMenu()->value(), QStringLiteral("1 hr"));
    QCOMPARE(e.footer(), (QStringList{"Delete", "Cancel", "Save"}));

    // An unproxied A record opens with the switch off.
    EditorHarness a(QStringLiteral("2"));
    QVERIFY(!a.view()->proxySwitch()->isOn());
    QCOMPARE(a.view()->proxyText()->subtitle()->text(),
             QStringLiteral("DNS only, the origin address is public"));
    QCOMPARE(a.view()->nameField()->edit()->text(), QStringLiteral("api"));
    QCOMPARE(hintOf(a.view()->nameField()),
             std::optional<QString>(QStringLiteral("api.acmestudio.dev")));
}

void TestDnsRecordForm::ttlMenu() {
    EditorHarness e(QStringLiteral("t"), {txt(QStringLiteral("t"), 14400)});
    DNSRecordView* v = e.view();
    QCOMPARE(v->ttlMenu()->value(), QStringLiteral("14400s"));
    QMenu* menu = v->ttlMenu()->open();
    QStringList items;
    for (QAction* action : menu->actions()) {
        items.append(action->text());
        QVERIFY(action->icon().isNull()); // no item is checked
    }
    QCOMPARE(items, (QStringList{"Auto", "1 min", "2 min", "5 min", "10 min", "15 min", "30 min",
                                 "1 hr", "2 hr", "5 hr", "12 hr", "1 day"}));
    menu->actions().at(7)->trigger();
    menu->close();
    e.h.settle();
    QCOMPARE(v->form().ttl, qint64(3600));
    QCOMPARE(v->ttlMenu()->value(), QStringLiteral("1 hr"));
    menu = v->ttlMenu()->open();
    for (QAction* action : menu->actions())
        QCOMPARE(!action->icon().isNull(), action->text() == QStringLiteral("1 hr"));
    menu->close();
}

void TestDnsRecordForm::proxiedLock() {
    DNSRecord a =
        sampleRecord(QStringLiteral("p"), QStringLiteral("A"), QStringLiteral("www.acmestudio.dev"),
                     QStringLiteral("192.0.2.1"), true, 300);
    EditorHarness e(QStringLiteral("p"), {a});
    DNSRecordView* v = e.view();
    QCOMPARE(v->ttlMenu()->value(), QStringLiteral("Auto"));
    QVERIFY(!v->ttlMenu()->isEnabled());
    QTest::mouseClick(v->proxySwitch(), Qt::LeftButton);
    e.h.settle();
    QVERIFY(!v->form().proxied);
    QCOMPARE(v->ttlMenu()->value(), QStringLiteral("5 min"));
    QVERIFY(v->ttlMenu()->isEnabled());
    QCOMPARE(v->proxyText()->subtitle()->text(),
             QStringLiteral("DNS only, the origin address is public"));
    QTest::mouseClick(v->proxySwitch(), Qt::LeftButton);
    e.h.settle();
    QCOMPARE(v->ttlMenu()->value(), QStringLiteral("Auto"));
    QCOMPARE(v->form().ttl, qint64(300)); // the lock changes only what is shown
}

void TestDnsRecordForm::noteMode() {
    DNSRecord srv = sampleRecord(QStringLiteral("s"), QStringLiteral("SRV"),
                                 QStringLiteral("_sip._tcp.acmestudio.dev"),
                                 QStringLiteral("10 5060 sip.acmestudio.dev"));
    EditorHarness e(QStringLiteral("s"), {srv});
    DNSRecordView* v = e.view();
    QVERIFY(!v->formMode());
    QVERIFY(!v->typePicker());
    QVERIFY(!v->scaffold()->tabs());
    QVERIFY(visible(v->note()));
    QString text;
    for (const Kit::TextRun& run : v->note()->text()->runs())
        text += run.text;
    QCOMPARE(text, QStringLiteral("SRV records are edited in the Cloudflare dashboard. You can "
                                  "still delete this one here."));
    QVERIFY(v->note()->text()->runs().at(0).font);
    QCOMPARE(e.footer(), (QStringList{"Delete", "Cancel", "Open dashboard"}));
    QCOMPARE(v->dashboardLink()->path(),
             QStringLiteral("a/acmestudio.dev/dns/records")); // the selected account
    QTest::mouseClick(v->dashboardLink(), Qt::LeftButton);
    QCOMPARE(e.h.fake().opened.size(), 1);
    QVERIFY(
        e.h.fake().opened[0].toString().endsWith(QStringLiteral("a/acmestudio.dev/dns/records")));
    e.h.savePng(QStringLiteral("dns-record-note"));
}

void TestDnsRecordForm::returnKeys() {
    // Whether Return saves is counted against a server (tst_dnsflows); here: what it types.
    EditorHarness e;
    DNSRecordView* v = e.view();
    e.type(v->nameField(), QStringLiteral("www"));
    QTest::keyClick(v->nameField()->edit(), Qt::Key_Return); // nothing to save yet
    QTest::keyClick(v->nameField()->edit(), Qt::Key_Enter);
    e.h.settle();
    QVERIFY(!v->error());
    QCOMPARE(v->nameField()->edit()->text(), QStringLiteral("www"));
    QCOMPARE(v->nameField()->edit()->shownLines(), 1);

    // The TXT content: Return and Shift+Return make a line (never a line separator inside one).
    QTest::mouseClick(v->typePicker()->segments()[3], Qt::LeftButton);
    FieldEdit* content = v->contentField()->edit();
    content->setFocus();
    QTest::keyClicks(content, QStringLiteral("first"));
    QTest::keyClick(content, Qt::Key_Return);
    QTest::keyClicks(content, QStringLiteral("second"));
    QTest::keyClick(content, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(content->text(), QStringLiteral("first\nsecond\n"));
    QCOMPARE(v->form().content, QStringLiteral("first\nsecond\n"));
    // Alt+Return adds nothing to the text.
    QTest::keyClick(content, Qt::Key_Return, Qt::AltModifier);
    QCOMPARE(content->text(), QStringLiteral("first\nsecond\n"));
    // On one line again (type CNAME) the lines run on: one line holds no line break.
    QTest::mouseClick(v->typePicker()->segments()[2], Qt::LeftButton);
    e.h.settle();
    QCOMPARE(content->text(), QStringLiteral("firstsecond"));
    QCOMPARE(v->form().content, QStringLiteral("firstsecond"));
    QCOMPARE(content->shownLines(), 1);
}

void TestDnsRecordForm::contentGrows() {
    EditorHarness e;
    DNSRecordView* v = e.view();
    QTest::mouseClick(v->typePicker()->segments()[3], Qt::LeftButton);
    e.h.settle();
    FieldEdit* content = v->contentField()->edit();
    const int oneLine = v->contentField()->box()->height();
    // One line is as high as every other input of the kit.
    QCOMPARE(oneLine, 30);
    QCOMPARE(v->nameField()->box()->height(), 30);
    QCOMPARE(content->shownLines(), 1);
    content->setFocus();
    QStringList lines;
    for (int i = 1; i <= 7; ++i) {
        if (i > 1)
            QTest::keyClick(content, Qt::Key_Return);
        QTest::keyClicks(content, QStringLiteral("line%1").arg(i));
        e.h.settle();
        QCOMPARE(content->shownLines(), std::min(i, FieldEdit::kMaxLines));
        // Every line shows while the field is as tall as its lines: none scrolled away.
        if (i <= FieldEdit::kMaxLines)
            QCOMPARE(content->verticalScrollBar()->value(), 0);
    }
    QVERIFY(v->contentField()->box()->height() > oneLine * 3);
    // A long line wraps into lines of its own.
    content->clear();
    QTest::keyClicks(content, QString(120, QLatin1Char('x')));
    e.h.settle();
    QVERIFY(content->shownLines() > 1);
    // On one line again (type A) the field does not wrap.
    QTest::mouseClick(v->typePicker()->segments()[0], Qt::LeftButton);
    e.h.settle();
    QCOMPARE(content->shownLines(), 1);
    QCOMPARE(v->contentField()->box()->height(), oneLine);
}

void TestDnsRecordForm::pictures() {
    {
        EditorHarness e(QStringLiteral("2"));
        e.h.savePng(QStringLiteral("dns-record-edit"));
    }
    {
        EditorHarness e;
        e.h.savePng(QStringLiteral("dns-record-add"));
        QTest::mouseClick(e.view()->typePicker()->segments()[4], Qt::LeftButton);
        e.type(e.view()->nameField(), QStringLiteral("mail"));
        e.type(e.view()->contentField(), QStringLiteral("mx1.acmestudio.dev"));
        e.clear(e.view()->priorityField());
        e.type(e.view()->priorityField(), QStringLiteral("ten"));
        e.h.savePng(QStringLiteral("dns-record-mx-invalid"));
    }
    {
        EditorHarness e(QStringLiteral("t"), {txt(QStringLiteral("t"), 3600)});
        FieldEdit* content = e.view()->contentField()->edit();
        content->setPlainText(QStringLiteral(
            "v=DKIM1; k=rsa; p=MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQDG81y3zEXAMPLEKEY"
            "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
        e.h.savePng(QStringLiteral("dns-record-txt"));
    }
    Kit::_flat = true;
    {
        EditorHarness e(QStringLiteral("1"));
        e.h.savePng(QStringLiteral("dns-record-flat"));
    }
    Kit::_flat = false;
}

QTEST_MAIN(TestDnsRecordForm)
#include "tst_dnsrecordform.moc"
