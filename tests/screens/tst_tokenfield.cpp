// The token input: always masked; a paste lands as it was copied (nothing trimmed); copying and
// cutting leave the clipboard as it was and the text in place (a masked line edit would delete
// the selection on Cut); nothing drags out; a screen reader
// hears the placeholder, never the token.

#include "screens/TokenField.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QtTest>

// Drives a real TokenField through keys, slots and the accessibility interface, with a new window
// for each run. A _data slot fills a table, and Qt Test runs the slot of the same name once per
// row. The clipboard is shared by the whole application, so the tests that depend on it set it
// first.
class TestTokenField : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void alwaysMasked();
    void pasteLands_data();
    void pasteLands();
    void copyAndCutLeaveTheClipboard_data();
    void copyAndCutLeaveTheClipboard();
    void screenReaderHearsThePlaceholder();
};

namespace {

// The window owns the field as its parent, so the raw pointer must not be deleted. The window has
// to stay declared first, because the field's initialiser passes its address.
struct Shown {
    QWidget window;
    TokenField* field = new TokenField(QStringLiteral("Paste token"), &window);
    Shown() {
        window.resize(300, 40);
        window.show();
        field->setFocus();
    }
};

} // namespace

void TestTokenField::alwaysMasked() {
    Shown s;
    QCOMPARE(s.field->echoMode(), QLineEdit::Password);
    QVERIFY(!s.field->dragEnabled());
    QVERIFY(s.field->inputMethodHints() & Qt::ImhSensitiveData);
    QTest::keyClicks(s.field, QStringLiteral("tok-secret"));
    // text() gives the real token and displayText() the masked one, so both are needed to show
    // that typing worked and stayed hidden.
    QCOMPARE(s.field->text(), QStringLiteral("tok-secret"));
    QVERIFY(!s.field->displayText().contains(QStringLiteral("tok")));
    QVERIFY(s.field->toolTip().isEmpty());
}

void TestTokenField::pasteLands_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("copied");
    QTest::newRow("keys") << "keys"
                          << "tok-abcd1234";
    QTest::newRow("keys, spaces kept") << "keys"
                                       << "  tok-abcd1234 ";
    QTest::newRow("the paste action") << "action"
                                      << "tok-abcd1234";
}

void TestTokenField::pasteLands() {
    QFETCH(QString, how);
    QFETCH(QString, copied);
    Shown s;
    QApplication::clipboard()->setText(copied);
    // The key sequence goes through the field's key handling, while paste() calls the slot
    // directly.
    if (how == QLatin1String("keys"))
        QTest::keySequence(s.field, QKeySequence::Paste);
    else
        s.field->paste();
    QCOMPARE(s.field->text(), copied);
}

void TestTokenField::copyAndCutLeaveTheClipboard_data() {
    QTest::addColumn<QKeySequence::StandardKey>("key");
    QTest::newRow("copy") << QKeySequence::Copy;
    QTest::newRow("cut") << QKeySequence::Cut;
}

void TestTokenField::copyAndCutLeaveTheClipboard() {
    QFETCH(QKeySequence::StandardKey, key);
    Shown s;
    QApplication::clipboard()->setText(QStringLiteral("what was there"));
    s.field->setText(QStringLiteral("tok-secret"));
    // Without a selection a line edit has nothing to copy or cut, and the checks below would prove
    // nothing.
    s.field->selectAll();
    QTest::keySequence(s.field, key);
    // Blocking the keys alone would not be enough, so the slot is tried as well.
    s.field->copy();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("what was there"));
    QCOMPARE(s.field->text(), QStringLiteral("tok-secret"));
}

void TestTokenField::screenReaderHearsThePlaceholder() {
    Shown s;
    s.field->setText(QStringLiteral("tok-secret"));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(s.field);
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Paste token"));
    QVERIFY(!face->text(QAccessible::Value).contains(QStringLiteral("tok")));
    // The text interface is optional; where there is one, its full range must be masked too.
    if (QAccessibleTextInterface* text = face->textInterface())
        QVERIFY(!text->text(0, text->characterCount()).contains(QStringLiteral("tok")));
    s.field->setPlaceholder(QStringLiteral("Paste new token for Work"));
    // The same interface is asked again, so the name has to follow a later change of the
    // placeholder.
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Paste new token for Work"));
}

QTEST_MAIN(TestTokenField)
#include "tst_tokenfield.moc"
