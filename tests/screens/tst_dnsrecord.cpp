// The DNS record editor as the user sees it, on sample state without a server: the new-record
// form, the hint that follows the name, the type switch (rows, labels, the field growing into
// several lines with its text, focus and cursor kept), the priority field, the messages of
// validation, the initial form of existing records, the TTL menu and the proxied lock, the note
// of a type the editor does not handle, Return and Alt+Return, and pictures of the editor.

#include "ScreenHarness.h"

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
#include "screens/zone/DNSRecordView.h"
#include "screens/zone/RecordField.h"

#include <QLayout>
#include <QMenu>
#include <QScrollBar>
#include <QtTest>

using screentest::Harness;
using screentest::loadedDns;
using screentest::sampleRecord;

namespace {

const QString kZone = QStringLiteral("1"); // acmestudio.dev

// The sample account with these records in zone 1, showing the editor of `record` (none: new).
struct EditorHarness {
    explicit EditorHarness(std::optional<QString> record = std::nullopt,
                           std::vector<DNSRecord> extra = {}) {
        h.sampleAccount();
        std::vector<DNSRecord> records = h.store().dns().value(kZone).value->records;
        records.insert(records.end(), extra.begin(), extra.end());
        h.store().setDns({{kZone, loadedDns(records, 28)}});
        h.store().setRoute(route::DNSRecord{kZone, record});
        h.show();
    }
    DNSRecordView* view() const { return h.screen<DNSRecordView>(); }
    // Types into a field as the user does.
    void type(RecordField* field, const QString& text) {
        field->edit()->setFocus();
        QTest::keyClicks(field->edit(), text);
        h.settle();
    }
    void clear(RecordField* field) {
        field->edit()->selectAll();
        QTest::keyClick(field->edit(), Qt::Key_Delete);
        h.settle();
    }
    QStringList footer() const {
        QStringList titles;
        const QLayout* row = view()->scaffold()->footer()->layout();
        for (int i = 0; i < row->count(); ++i)
            if (auto* button = qobject_cast<Kit::TitledButton*>(row->itemAt(i)->widget()))
                titles.append(button->title() +
                              (button->isEnabled() ? QString() : QStringLiteral(" (disabled)")));
        return titles;
    }

    Harness h;
};

bool visible(QWidget* w) {
    return w && !w->isHidden();
}

std::optional<QString> hintOf(RecordField* field) {
    return visible(field->hint()->parentWidget()) ? std::optional<QString>(field->hint()->text())
                                                  : std::nullopt;
}

DNSRecord txt(const QString& id, qint64 ttl) {
    return sampleRecord(id, QStringLiteral("TXT"), QStringLiteral("acmestudio.dev"),
                        QStringLiteral("v=spf1 -all"), std::nullopt, ttl);
}

} // namespace

class TestDnsRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newRecord();
    void hintFollowsTheName_data();
    void hintFollowsTheName();
    void longHintCutInTheMiddle();
    void typeSwitch();
    void priorityField();
    void messages_data();
    void messages();
    void existingRecords();
    void ttlMenu();
    void proxiedLock();
    void noteMode();
    void returnKeys();
    void contentGrows();
    void pictures();
};

void TestDnsRecord::newRecord() {
    EditorHarness e;
    DNSRecordView* v = e.view();
    QVERIFY(v);
    QVERIFY(v->formMode());
    QCOMPARE(v->typePicker()->selected(), 0);
    QCOMPARE(v->typePicker()->segments().size(), 6);
    QCOMPARE(v->nameField()->edit()->text(), QString());
    QCOMPARE(v->nameField()->edit()->placeholderText(), QStringLiteral("@ or subdomain"));
    QCOMPARE(hintOf(v->nameField()), std::optional<QString>(QStringLiteral("acmestudio.dev")));
    QVERIFY(!visible(v->priorityField()));
    QCOMPARE(v->contentField()->label()->left()->text(), QStringLiteral("IPV4 ADDRESS"));
    QCOMPARE(v->contentField()->edit()->placeholderText(), QStringLiteral("192.0.2.1"));
    QCOMPARE(hintOf(v->contentField()), std::nullopt);
    QVERIFY(!v->contentField()->edit()->multiline());
    QVERIFY(visible(v->proxyRow()));
    QVERIFY(v->proxySwitch()->isOn());
    QCOMPARE(v->proxyText()->subtitle()->text(), QStringLiteral("Hides the origin address"));
    QCOMPARE(v->ttlMenu()->value(), QStringLiteral("Auto"));
    QVERIFY(!v->ttlMenu()->isEnabled()); // dimmed to 0.4 by the menu face
    QCOMPARE(v->ttlText()->subtitle()->text(), QStringLiteral("Proxied records always use Auto"));
    QCOMPARE(e.footer(), (QStringList{"Cancel", "Add record (disabled)"}));
    QVERIFY(!v->deleteButton());
    QVERIFY(!visible(v->errorNote()));
    // No field takes the focus by itself.
    for (RecordField* field : {v->nameField(), v->priorityField(), v->contentField()})
        QVERIFY(!field->edit()->hasFocus());

    e.type(v->contentField(), QStringLiteral("192.0.2.1"));
    QCOMPARE(e.footer(), (QStringList{"Cancel", "Add record"}));
    QTest::mouseClick(v->cancelButton(), Qt::LeftButton);
    QCOMPARE(e.h.store().route(), Route(route::DNS{kZone}));
}

void TestDnsRecord::hintFollowsTheName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("hint");
    QTest::newRow("label") << "shop"
                           << "shop.acmestudio.dev";
    QTest::newRow("apex") << "@"
                          << "acmestudio.dev";
    QTest::newRow("spaces") << "   "
                            << "acmestudio.dev";
    QTest::newRow("dots") << "..."
                          << "acmestudio.dev";
    QTest::newRow("capitals and dots") << ".Shop.EU."
                                       << "shop.eu.acmestudio.dev";
    QTest::newRow("already qualified") << "Www.AcmeStudio.dev"
                                       << "www.acmestudio.dev";
}

void TestDnsRecord::hintFollowsTheName() {
    QFETCH(QString, typed);
    QFETCH(QString, hint);
    EditorHarness e;
    e.type(e.view()->nameField(), typed);
    QCOMPARE(hintOf(e.view()->nameField()), std::optional<QString>(hint));
}

void TestDnsRecord::longHintCutInTheMiddle() {
    EditorHarness e;
    const QString label =
        QStringLiteral("a-very-long-label-that-goes-on-and-on.and-another-one-of-them.eu");
    e.type(e.view()->nameField(), label);
    Kit::TextLine* hint = e.view()->nameField()->hint();
    QCOMPARE(hint->text(), label + QStringLiteral(".acmestudio.dev"));
    const QString shown = hint->fit(hint->width()).text;
    QVERIFY(shown.contains(QChar(0x2026)));
    QVERIFY(shown.startsWith(QStringLiteral("a-very")));
    QVERIFY(shown.endsWith(QStringLiteral(".acmestudio.dev"))); // the zone stays in sight
}

void TestDnsRecord::typeSwitch() {
    EditorHarness e;
    DNSRecordView* v = e.view();
    e.type(v->nameField(), QStringLiteral("mail"));
    e.type(v->contentField(), QStringLiteral("v=spf1"));
    FieldEdit* content = v->contentField()->edit();
    QTextCursor cursor = content->textCursor();
    cursor.setPosition(3);
    content->setTextCursor(cursor);
    QVERIFY(content->hasFocus());

    QTest::mouseClick(v->typePicker()->segments()[3], Qt::LeftButton); // TXT
    e.h.settle();
    QCOMPARE(v->form().type, QStringLiteral("TXT"));
    QCOMPARE(v->typePicker()->selected(), 3);
    QVERIFY(!visible(v->proxyRow()));
    QCOMPARE(v->ttlMenu()->value(), QStringLiteral("Auto"));
    QVERIFY(v->ttlMenu()->isEnabled());
    QCOMPARE(v->ttlText()->subtitle()->text(),
             QStringLiteral("How long resolvers cache the answer"));
    QCOMPARE(v->contentField()->label()->left()->text(), QStringLiteral("CONTENT"));
    QVERIFY(content->multiline());
    // The same field: text, focus and cursor stay.
    QCOMPARE(v->contentField()->edit(), content);
    QCOMPARE(content->text(), QStringLiteral("v=spf1"));
    QVERIFY(content->hasFocus());
    QCOMPARE(content->textCursor().position(), 3);
    QCOMPARE(v->nameField()->edit()->text(), QStringLiteral("mail"));

    // Back to A: the proxy row and the lock return, the stored proxied flag is still on.
    QTest::mouseClick(v->typePicker()->segments()[0], Qt::LeftButton);
    e.h.settle();
    QVERIFY(visible(v->proxyRow()));
    QVERIFY(!v->ttlMenu()->isEnabled());
    QCOMPARE(hintOf(v->contentField()),
             std::optional<QString>(QStringLiteral("Not an IPv4 address.")));
}

void TestDnsRecord::priorityField() {
    EditorHarness e;
    DNSRecordView* v = e.view();
    QTest::mouseClick(v->typePicker()->segments()[4], Qt::LeftButton); // MX
    e.h.settle();
    QVERIFY(visible(v->priorityField()));
    QCOMPARE(v->priorityField()->edit()->text(), QStringLiteral("10"));
    QCOMPARE(v->priorityField()->edit()->placeholderText(), QStringLiteral("10"));
    QCOMPARE(hintOf(v->priorityField()), std::nullopt);
    // Between the name and the content.
    QVERIFY(v->priorityField()->y() > v->nameField()->y());
    QVERIFY(v->priorityField()->y() < v->contentField()->y());
    QCOMPARE(v->contentField()->label()->left()->text(), QStringLiteral("MAIL SERVER"));

    // With no content, no message, but no saving either.
    e.clear(v->priorityField());
    QCOMPARE(hintOf(v->contentField()), std::nullopt);
    QVERIFY(!v->primaryButton()->isEnabled());
    e.type(v->contentField(), QStringLiteral("mx.acmestudio.dev"));
    QCOMPARE(hintOf(v->contentField()),
             std::optional<QString>(QStringLiteral("Priority must be a number from 0 to 65535.")));
    QVERIFY(!v->primaryButton()->isEnabled());
    e.type(v->priorityField(), QStringLiteral("+5"));
    QCOMPARE(hintOf(v->contentField()), std::nullopt);
    QVERIFY(v->primaryButton()->isEnabled());
}

void TestDnsRecord::messages_data() {
    QTest::addColumn<int>("type"); // segment
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("canSave");
    QTest::newRow("A between spaces") << 0 << " 192.0.2.1 "
                                      << "" << true;
    QTest::newRow("A word") << 0 << "abc"
                            << "Not an IPv4 address." << false;
    QTest::newRow("A short form") << 0 << "127.1"
                                  << "Not an IPv4 address." << false;
    QTest::newRow("AAAA") << 1 << "2001:db8::1"
                          << "" << true;
    QTest::newRow("AAAA word") << 1 << "abc"
                               << "Not an IPv6 address." << false;
    QTest::newRow("CNAME") << 2 << "anything at all"
                           << "" << true;
    QTest::newRow("NS") << 5 << "ns1"
                        << "" << true;
    QTest::newRow("blank") << 0 << "   "
                           << "" << false;
}

void TestDnsRecord::messages() {
    QFETCH(int, type);
    QFETCH(QString, content);
    QFETCH(QString, message);
    QFETCH(bool, canSave);
    EditorHarness e;
    DNSRecordView* v = e.view();
    QTest::mouseClick(v->typePicker()->segments()[type], Qt::LeftButton);
    e.type(v->contentField(), content);
    QCOMPARE(hintOf(v->contentField()),
             message.isEmpty() ? std::nullopt : std::optional<QString>(message));
    QCOMPARE(v->primaryButton()->isEnabled(), canSave);
}

void TestDnsRecord::existingRecords() {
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

void TestDnsRecord::ttlMenu() {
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

void TestDnsRecord::proxiedLock() {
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

void TestDnsRecord::noteMode() {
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

void TestDnsRecord::returnKeys() {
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

void TestDnsRecord::contentGrows() {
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

void TestDnsRecord::pictures() {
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

QTEST_MAIN(TestDnsRecord)
#include "tst_dnsrecord.moc"
