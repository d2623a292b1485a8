// The DNS record editor's looks as a table (a new record, typed, invalid, MX, TXT, an existing
// record, saving, deleted from the list, a failed save, a type the editor does not handle), and
// the editor as the user sees it on sample state without a server: the new-record form, the
// hint that follows the name, the type switch (rows, labels, the field growing into several
// lines with its text, focus and cursor kept), the priority field and the messages of
// validation. Existing records, the TTL menu, the note and the keys are in tst_dnsrecordform.

#include "DnsEditor.h"
#include "LookText.h"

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
using Look = DNSRecordView::Look;
using FormLook = DNSRecordView::FormLook;
// Checks the record editor in two ways. The table test feeds a record, a deleting flag and the
// editor's own state to the static DNSRecordView::look and compares the whole Look it returns,
// with no widgets involved. The other tests open the editor through EditorHarness, type and click
// in it, and read labels, hints and buttons back from the widgets. The types declared here as
// metatypes can then be columns of the table, and toString prints a Look when a comparison fails.
Q_DECLARE_METATYPE(std::optional<DNSRecord>)
Q_DECLARE_METATYPE(DNSRecordView::Own)
Q_DECLARE_METATYPE(Look)

char* toString(const DNSRecordView::Look& look) {
    // QCOMPARE finds this overload by its name and argument type. The optional form is flattened
    // into one text first and stays "none" for a record that has no form, so a failure shows which
    // of the two it was.
    QString form = QStringLiteral("none");
    if (const std::optional<FormLook>& f = look.form)
        form = looktext::Fields()
                   .add("type", f->type)
                   .add("fullName", f->fullName)
                   .add("priority", f->priority)
                   .add("contentLabel", f->contentLabel)
                   .add("placeholder", f->placeholder)
                   .add("problem", f->problem)
                   .add("multiline", f->multiline)
                   .add("proxiable", f->proxiable)
                   .add("proxied", f->proxied)
                   .add("proxyText", f->proxyText)
                   .add("ttlText", f->ttlText)
                   .add("ttl", f->ttl)
                   .add("ttlEnabled", f->ttlEnabled)
                   .add("primary", f->primary)
                   .add("canSave", f->canSave)
                   .joined();
    // The result has to be a heap array that the caller owns, since Qt Test frees it with delete[]
    // after printing.
    return looktext::Fields()
        .add("zoneName", look.zoneName)
        .add("dashboardPath", look.dashboardPath)
        .add("error", look.error)
        .add("canDelete", look.canDelete)
        .addText("form", form)
        .release();
}

// Each widget test builds its own EditorHarness, so no typed text or chosen type carries over from
// one to the next.
class TestDnsRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void looks_data();
    void looks();
    void newRecord();
    void hintFollowsTheName_data();
    void hintFollowsTheName();
    void longHintCutInTheMiddle();
    void typeSwitch();
    void priorityField();
    void messages_data();
    void messages();
};

// Most expected looks are copies of an earlier one with the differences written over it. A change
// to fresh or added therefore reaches the rows built from them; fields that are not set are
// expected at their defaults.
void TestDnsRecord::looks_data() {
    QTest::addColumn<std::optional<DNSRecord>>("record");
    QTest::addColumn<bool>("deleting"); // a delete of the record runs (here or from the list)
    QTest::addColumn<DNSRecordView::Own>("own");
    QTest::addColumn<Look>("look");
    using Record = std::optional<DNSRecord>;
    Zone zone;
    zone.name = QStringLiteral("acmestudio.dev");
    // The editor's own state for a record as it opens: the initial form, not busy, no error. The
    // cases below change one or more of these parts.
    const auto own = [&zone](const Record& record) {
        return DNSRecordView::Own{RecordForm::initial(zone, record), false, std::nullopt};
    };

    FormLook fresh;
    fresh.fullName = QStringLiteral("acmestudio.dev");
    fresh.contentLabel = QStringLiteral("IPv4 address");
    fresh.placeholder = QStringLiteral("192.0.2.1");
    fresh.proxiable = true;
    fresh.proxied = true;
    fresh.proxyText = QStringLiteral("Hides the origin address");
    fresh.ttlText = QStringLiteral("Proxied records always use Auto");
    fresh.ttl = QStringLiteral("Auto");
    fresh.primary = QStringLiteral("Add record");
    Look added;
    added.zoneName = QStringLiteral("acmestudio.dev");
    added.form = fresh;
    // Empty content gives no problem text, yet canSave stays false: a form that was not filled in
    // yet is incomplete, not wrong.
    QTest::newRow("a new record: nothing to save") << Record() << false << own({}) << added;

    DNSRecordView::Own typed = own({});
    typed.form.name = QStringLiteral("shop");
    // The spaces around the address are deliberate. They do not count in validation, so the look
    // has no problem and can be saved.
    typed.form.content = QStringLiteral(" 192.0.2.1 ");
    Look typedLook = added;
    typedLook.form->fullName = QStringLiteral("shop.acmestudio.dev");
    typedLook.form->canSave = true;
    QTest::newRow("a new record typed") << Record() << false << typed << typedLook;

    DNSRecordView::Own wrong = typed;
    wrong.form.content = QStringLiteral("abc");
    Look wrongLook = typedLook;
    // Content that is present but wrong does both: it sets the message and blocks saving.
    wrongLook.form->problem = QStringLiteral("Not an IPv4 address.");
    wrongLook.form->canSave = false;
    QTest::newRow("content that is not an address") << Record() << false << wrong << wrongLook;

    // MX: the priority field, no proxy row, the TTL free; a priority that is not a number.
    DNSRecordView::Own mx = typed;
    mx.form.type = QStringLiteral("MX");
    mx.form.content = QStringLiteral("mx.acmestudio.dev");
    // The content is valid for MX here, so the message can come only from the priority.
    mx.form.priority = QStringLiteral("ten");
    mx.form.ttl = 3600;
    Look mxLook = typedLook;
    // The type is the index of its segment in the picker: A 0, AAAA 1, CNAME 2, TXT 3, MX 4, NS 5.
    mxLook.form->type = 4;
    mxLook.form->priority = true;
    mxLook.form->contentLabel = QStringLiteral("Mail server");
    mxLook.form->placeholder = QStringLiteral("mx.example.com");
    mxLook.form->problem = QStringLiteral("Priority must be a number from 0 to 65535.");
    // Just proxiable turns false. The proxied flag and its text keep the values copied from the A
    // record, so the flag is not lost while a type without a proxy is chosen.
    mxLook.form->proxiable = false;
    mxLook.form->ttlText = QStringLiteral("How long resolvers cache the answer");
    mxLook.form->ttl = QStringLiteral("1 hr");
    // The form is still marked proxied, but the lock on the TTL applies only to types that can be
    // proxied, so 3600 seconds shows as "1 hr".
    mxLook.form->ttlEnabled = true;
    mxLook.form->canSave = false;
    QTest::newRow("MX with a priority that is not a number") << Record() << false << mx << mxLook;

    DNSRecordView::Own txt = typed;
    txt.form.type = QStringLiteral("TXT");
    txt.form.content = QStringLiteral("v=spf1 -all");
    // Four hours is not among the choices of the TTL menu, so the value is shown as plain seconds
    // instead of being rounded to a neighbour.
    txt.form.ttl = 14400;
    Look txtLook = typedLook;
    txtLook.form->type = 3;
    txtLook.form->contentLabel = QStringLiteral("Content");
    txtLook.form->placeholder = QStringLiteral("v=spf1 include:_spf.example.com ~all");
    txtLook.form->multiline = true;
    txtLook.form->proxiable = false;
    txtLook.form->ttlText = QStringLiteral("How long resolvers cache the answer");
    txtLook.form->ttl = QStringLiteral("14400s");
    txtLook.form->ttlEnabled = true;
    QTest::newRow("TXT on several lines, a TTL of no choice")
        << Record() << false << txt << txtLook;

    // An unproxied A record of five minutes, as it opens; then saving, deleted from the list, a
    // failure.
    const Record api(sampleRecord(QStringLiteral("2"), QStringLiteral("A"),
                                  QStringLiteral("api.acmestudio.dev"), QStringLiteral("192.0.2.7"),
                                  false, 300));
    // The 300 seconds show as "5 min" because the record is unproxied.
    Look edit = added;
    edit.canDelete = true;
    edit.form->fullName = QStringLiteral("api.acmestudio.dev");
    edit.form->proxied = false;
    edit.form->proxyText = QStringLiteral("DNS only, the origin address is public");
    edit.form->ttlText = QStringLiteral("How long resolvers cache the answer");
    edit.form->ttl = QStringLiteral("5 min");
    edit.form->ttlEnabled = true;
    edit.form->primary = QStringLiteral("Save");
    // An existing record can be saved as it opens, without a change, since its content is already
    // valid.
    edit.form->canSave = true;
    QTest::newRow("an existing record") << api << false << own(api) << edit;

    // While busy, both saving and deleting are blocked, and the primary button says so in its
    // label.
    DNSRecordView::Own saving = own(api);
    saving.busy = true;
    Look savingLook = edit;
    savingLook.canDelete = false;
    savingLook.form->primary = QStringLiteral("Saving…");
    savingLook.form->canSave = false;
    QTest::newRow("saving") << api << false << saving << savingLook;
    // The deleting flag comes from outside the editor's own state. The button keeps the label
    // "Save", as nothing is being saved, but neither action is possible.
    Look deletedElsewhere = edit;
    deletedElsewhere.canDelete = false;
    deletedElsewhere.form->canSave = false;
    QTest::newRow("deleted from the list") << api << true << own(api) << deletedElsewhere;
    // A failure leaves the form and both actions in place, so the user can try again; only the
    // error text is added.
    DNSRecordView::Own failed = own(api);
    failed.error = QStringLiteral("HTTP 500");
    Look failedLook = edit;
    failedLook.error = QStringLiteral("HTTP 500");
    QTest::newRow("the save failed") << api << false << failed << failedLook;

    // A type the editor does not handle: the note and the dashboard, deleting only.
    const Record srv(sampleRecord(QStringLiteral("s"), QStringLiteral("SRV"),
                                  QStringLiteral("_sip._tcp.acmestudio.dev"),
                                  QStringLiteral("10 5060 sip.acmestudio.dev")));
    // This look starts from nothing rather than from added, because the form must be absent. The
    // dashboard path is the account and zone path with "/dns/records" after it.
    Look note;
    note.zoneName = QStringLiteral("acmestudio.dev");
    note.dashboardPath = QStringLiteral("a/acmestudio.dev/dns/records");
    note.canDelete = true;
    QTest::newRow("SRV: the note") << srv << false << own(srv) << note;
    Look noteDeleting = note;
    noteDeleting.canDelete = false;
    QTest::newRow("SRV being deleted") << srv << true << own(srv) << noteDeleting;
}

void TestDnsRecord::looks() {
    QFETCH(std::optional<DNSRecord>, record);
    QFETCH(bool, deleting);
    QFETCH(DNSRecordView::Own, own);
    QFETCH(Look, look);
    // The whole Look is compared at once, so a field that changes by accident fails here even if
    // the row was written for another one.
    QCOMPARE(DNSRecordView::look(QStringLiteral("acmestudio.dev"),
                                 QStringLiteral("a/acmestudio.dev"), record, deleting, own),
             look);
}

void TestDnsRecord::newRecord() {
    // Without arguments the harness opens the form for a new record.
    EditorHarness e;
    DNSRecordView* v = e.view();
    QVERIFY(v);
    QVERIFY(v->formMode());
    QCOMPARE(v->typePicker()->selected(), 0);
    QCOMPARE(v->typePicker()->segments().size(), 6);
    QCOMPARE(v->nameField()->edit()->text(), QString());
    QCOMPARE(v->nameField()->edit()->placeholderText(), QStringLiteral("@ or subdomain"));
    // An empty name stands for the zone itself, so the hint is the bare zone name before anything
    // is typed.
    QCOMPARE(hintOf(v->nameField()), std::optional<QString>(QStringLiteral("acmestudio.dev")));
    QVERIFY(!visible(v->priorityField()));
    // The label is drawn in capitals; the look itself holds "IPv4 address".
    QCOMPARE(v->contentField()->label()->left()->text(), QStringLiteral("IPV4 ADDRESS"));
    QCOMPARE(v->contentField()->edit()->placeholderText(), QStringLiteral("192.0.2.1"));
    // hintOf gives nullopt when no hint shows, which is different from a hint with empty text.
    QCOMPARE(hintOf(v->contentField()), std::nullopt);
    QVERIFY(!v->contentField()->edit()->multiline());
    QVERIFY(visible(v->proxyRow()));
    QVERIFY(v->proxySwitch()->isOn());
    QCOMPARE(v->proxyText()->subtitle()->text(), QStringLiteral("Hides the origin address"));
    QCOMPARE(v->ttlMenu()->value(), QStringLiteral("Auto"));
    QVERIFY(!v->ttlMenu()->isEnabled()); // dimmed to 0.4 by the menu face
    QCOMPARE(v->ttlText()->subtitle()->text(), QStringLiteral("Proxied records always use Auto"));
    QCOMPARE(e.footer(), (QStringList{"Cancel", "Add record (disabled)"}));
    // A new record has no delete button at all, not a hidden or disabled one.
    QVERIFY(!v->deleteButton());
    QVERIFY(!visible(v->errorNote()));
    // No field takes the focus by itself.
    for (RecordField* field : {v->nameField(), v->priorityField(), v->contentField()})
        QVERIFY(!field->edit()->hasFocus());

    // Content alone is enough to save, because the name may stay empty.
    e.type(v->contentField(), QStringLiteral("192.0.2.1"));
    QCOMPARE(e.footer(), (QStringList{"Cancel", "Add record"}));
    QTest::mouseClick(v->cancelButton(), Qt::LeftButton);
    QCOMPARE(e.h.store().route(), Route(route::DNS{kZone}));
}

// The hint is the full name that results from the typed text: outer dots and spaces go, capitals
// become small, and the zone is added unless it is there already. ".Shop.EU." becomes "shop.eu"
// and then shop.eu.acmestudio.dev.
void TestDnsRecord::hintFollowsTheName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("hint");
    QTest::newRow("label") << "shop"
                           << "shop.acmestudio.dev";
    QTest::newRow("apex") << "@"
                          << "acmestudio.dev";
    QTest::newRow("spaces") << "   "
                            << "acmestudio.dev";
    // Once the dots are gone nothing is left, so this counts as an empty name.
    QTest::newRow("dots") << "..."
                          << "acmestudio.dev";
    QTest::newRow("capitals and dots") << ".Shop.EU."
                                       << "shop.eu.acmestudio.dev";
    // The zone is recognised whatever its capitals and is not added a second time.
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
    // The line keeps the full text; only what fit returns for the current width is shortened, so
    // the two are checked apart.
    QCOMPARE(hint->text(), label + QStringLiteral(".acmestudio.dev"));
    const QString shown = hint->fit(hint->width()).text;
    // U+2026 is the ellipsis. With the start and the zone both still there, the cut must lie
    // between them.
    QVERIFY(shown.contains(QChar(0x2026)));
    QVERIFY(shown.startsWith(QStringLiteral("a-very")));
    QVERIFY(shown.endsWith(QStringLiteral(".acmestudio.dev"))); // the zone stays in sight
}

void TestDnsRecord::typeSwitch() {
    EditorHarness e;
    DNSRecordView* v = e.view();
    e.type(v->nameField(), QStringLiteral("mail"));
    // This text suits TXT but is no IPv4 address, which the return to type A at the end relies on.
    e.type(v->contentField(), QStringLiteral("v=spf1"));
    FieldEdit* content = v->contentField()->edit();
    // textCursor returns a copy, so moving it does nothing until setTextCursor hands it back.
    // Position 3 lies inside the text, where a field filled anew would not leave the cursor.
    QTextCursor cursor = content->textCursor();
    cursor.setPosition(3);
    content->setTextCursor(cursor);
    QVERIFY(content->hasFocus());

    QTest::mouseClick(v->typePicker()->segments()[3], Qt::LeftButton); // TXT
    e.h.settle();
    QCOMPARE(v->form().type, QStringLiteral("TXT"));
    QCOMPARE(v->typePicker()->selected(), 3);
    QVERIFY(!visible(v->proxyRow()));
    // The value is "Auto" before and after the switch; what changes is that the menu can now be
    // used.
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
    // The text was kept through both switches and is now judged as an A record again, so the
    // message appears without any typing.
    QCOMPARE(hintOf(v->contentField()),
             std::optional<QString>(QStringLiteral("Not an IPv4 address.")));
}

void TestDnsRecord::priorityField() {
    EditorHarness e;
    DNSRecordView* v = e.view();
    QTest::mouseClick(v->typePicker()->segments()[4], Qt::LeftButton); // MX
    e.h.settle();
    QVERIFY(visible(v->priorityField()));
    // The 10 is real text in the field and not just the placeholder, so a new MX record starts
    // with a valid priority.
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
    // The priority's message appears under the content field; the priority field shows no hint of
    // its own.
    QCOMPARE(hintOf(v->contentField()),
             std::optional<QString>(QStringLiteral("Priority must be a number from 0 to 65535.")));
    QVERIFY(!v->primaryButton()->isEnabled());
    // A leading plus sign is accepted as part of a number, so the message goes and saving becomes
    // possible.
    e.type(v->priorityField(), QStringLiteral("+5"));
    QCOMPARE(hintOf(v->contentField()), std::nullopt);
    QVERIFY(v->primaryButton()->isEnabled());
}

// An empty message means that no hint is expected. Message and canSave are separate columns
// because blank content gives no message and still can't be saved.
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
    // For CNAME and NS any text that is not blank passes, even one with spaces that is no host
    // name.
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
    // The type is chosen first, so the content is judged by that type's rules as it is typed.
    QTest::mouseClick(v->typePicker()->segments()[type], Qt::LeftButton);
    e.type(v->contentField(), content);
    // The table can't hold a missing hint in a string column, so the empty string is turned into
    // nullopt before the comparison.
    QCOMPARE(hintOf(v->contentField()),
             message.isEmpty() ? std::nullopt : std::optional<QString>(message));
    QCOMPARE(v->primaryButton()->isEnabled(), canSave);
}

QTEST_MAIN(TestDnsRecord)
#include "tst_dnsrecord.moc"
