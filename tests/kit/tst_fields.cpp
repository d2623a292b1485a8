// The token forms' fields: the token is always masked, reaches neither the clipboard (copy, cut,
// the context menu, the primary selection) nor a screen reader, and is never lost to a key that
// would copy it; pasting works by key, menu and middle click; Return submits; a click in the
// field's padding puts the cursor in it.

#include "kit/Fields.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The checks in masked() look for the word "secret" inside this value, so a new value must keep
// that word or they would pass whatever the field showed.
const QString secret = QStringLiteral("tok-secret-5f2e9a");

// A field in a shown, active window, holding the secret.
struct Form {
    // The window is shown and activated before the edit takes focus, since a widget only gets
    // keyboard focus in an active window. A QVERIFY here would leave just the constructor and not
    // the test, so the outcome is kept in active for a test to check.
    Form() {
        window.resize(320, 60);
        field->setGeometry(10, 10, 300, 30);
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
        field->edit()->setFocus();
        field->edit()->setText(secret);
    }
    QLineEdit* edit() const { return field->edit(); }

    // Must stay above field: members are initialised in order of declaration, and field takes this
    // window as its parent. The window then deletes the field.
    QWidget window;
    TokenField* field = new TokenField(QStringLiteral("Paste token"), &window);
    bool active = false;
};

// Gives the actions' object names in menu order, which don't depend on the labels. An action
// without a name adds an empty string, so it still shows up in a comparison.
QStringList menuNames(QMenu& menu) {
    QStringList texts;
    for (QAction* action : menu.actions())
        if (!action->isSeparator())
            texts << action->objectName();
    return texts;
}

} // namespace

// Each test builds a Form or fields of its own, so no text or focus carries over. The clipboard is
// shared, which is why init() resets it.
class TestFields : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before every test function and every data row, so a clipboard that still
    // reads "before" was not written to.
    void init() { QGuiApplication::clipboard()->setText(QStringLiteral("before")); }
    void masked();
    void copyAndCutDoNothing_data();
    void copyAndCutDoNothing();
    void contextMenuKeepsTheToken();
    void selectionStaysPrivate();
    void paste_data();
    void paste();
    void returnSubmits();
    void paddingFocusesTheEdit();
    void namedByThePlaceholder();
};

void TestFields::masked() {
    Form f;
    QCOMPARE(f.edit()->echoMode(), QLineEdit::Password);
    // Expects the first shown character repeated once per character of the token, 17 times here,
    // so the test holds for whichever mask character the style uses.
    QCOMPARE(f.edit()->displayText(), QString(secret.size(), f.edit()->displayText().at(0)));
    QVERIFY(!f.edit()->displayText().contains(QStringLiteral("secret")));
    QVERIFY(!f.edit()->dragEnabled());
    QVERIFY(f.edit()->inputMethodHints().testFlag(Qt::ImhSensitiveData));
    QCOMPARE(f.edit()->toolTip(), QString());
    QCOMPARE(f.field->toolTip(), QString());

    // A screen reader hears the field's name, and neither the token nor a part of it.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f.edit());
    QVERIFY(a);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("API token"));
    QVERIFY(!a->text(QAccessible::Value).contains(QStringLiteral("secret")));
    QVERIFY(!a->text(QAccessible::Description).contains(QStringLiteral("secret")));
    // The text interface is optional. Where there is one, it is asked both for the whole text and
    // for a line, as a reader may use either call.
    if (QAccessibleTextInterface* text = a->textInterface()) {
        QVERIFY(!text->text(0, text->characterCount()).contains(QStringLiteral("secret")));
        int start = 0;
        int end = 0;
        QVERIFY(!text->textAtOffset(0, QAccessible::LineBoundary, &start, &end)
                     .contains(QStringLiteral("secret")));
    }
}

void TestFields::copyAndCutDoNothing_data() {
    QTest::addColumn<QKeySequence::StandardKey>("key");
    QTest::newRow("copy") << QKeySequence::Copy;
    QTest::newRow("cut") << QKeySequence::Cut;
}

void TestFields::copyAndCutDoNothing() {
    QFETCH(QKeySequence::StandardKey, key);
    Form f;
    // This test passes when nothing happens, so it must not run in an inactive window, where keys
    // could go unhandled for that reason alone.
    QVERIFY(f.active);
    f.edit()->selectAll();
    // A platform can bind several sequences to one standard key, such as Ctrl+C and Ctrl+Insert
    // for copy, and each is tried.
    for (const QKeySequence& sequence : QKeySequence::keyBindings(key))
        QTest::keySequence(f.edit(), sequence);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QCOMPARE(f.edit()->text(), secret); // a cut that copies nothing deletes nothing either
}

void TestFields::contextMenuKeepsTheToken() {
    Form f;
    f.edit()->selectAll();
    auto* edit = qobject_cast<Kit::SecretEdit*>(f.edit());
    QVERIFY(edit);
    // The caller owns the menu. Declared after f, it is destroyed before the edit it acts on.
    std::unique_ptr<QMenu> menu(edit->makeContextMenu());
    const QStringList names = menuNames(*menu);
    // The whole list is compared, so an added copy or cut entry fails as well as a missing one.
    QCOMPARE(names, (QStringList{QStringLiteral("edit-paste"), QStringLiteral("edit-delete"),
                                 QStringLiteral("select-all")}));

    // Its Paste puts the clipboard's text in; Delete removes the selection.
    for (QAction* action : menu->actions())
        if (action->objectName() == QLatin1String("edit-delete"))
            action->trigger();
    QCOMPARE(f.edit()->text(), QString());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    menu.reset(edit->makeContextMenu());
    // Set after the menu is built, so Paste has to read the clipboard when triggered. The field is
    // empty by now, so the result is the pasted text alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("tok-from-menu"));
    for (QAction* action : menu->actions())
        if (action->objectName() == QLatin1String("edit-paste"))
            action->trigger();
    QCOMPARE(f.edit()->text(), QStringLiteral("tok-from-menu"));
}

void TestFields::selectionStaysPrivate() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        QSKIP("this platform has no primary selection");
    clipboard->setText(QStringLiteral("before"), QClipboard::Selection);
    Form f;
    // Selects once with the mouse and once by call; neither may replace the marker put in the
    // primary selection above.
    QTest::mouseDClick(f.edit(), Qt::LeftButton);
    f.edit()->selectAll();
    QCOMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("before"));
}

void TestFields::paste_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("paste key") << "key";
    QTest::newRow("shift insert") << "shift-insert";
    QTest::newRow("middle click") << "middle";
}

void TestFields::paste() {
    QFETCH(QString, how);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (how == QLatin1String("middle") && !clipboard->supportsSelection())
        QSKIP("this platform has no primary selection");
    Form f;
    QVERIFY(f.active);
    // Without this the pasted text would join the token already in the field and the final
    // comparison would fail.
    f.edit()->clear();
    const QString pasted = QStringLiteral("tok-pasted-1234");
    if (how == QLatin1String("key")) {
        clipboard->setText(pasted);
        QTest::keySequence(f.edit(), QKeySequence(QKeySequence::Paste));
    } else if (how == QLatin1String("shift-insert")) {
        clipboard->setText(pasted);
        QTest::keyClick(f.edit(), Qt::Key_Insert, Qt::ShiftModifier);
    } else {
        // Only the primary selection gets the new text. The clipboard still reads "before", so a
        // middle click that pasted from there would fail.
        clipboard->setText(pasted, QClipboard::Selection);
        QTest::mouseClick(f.edit(), Qt::MiddleButton, {}, QPoint(5, f.edit()->height() / 2));
    }
    QCOMPARE(f.edit()->text(), pasted);
}

void TestFields::returnSubmits() {
    Form f;
    // The spies start after Form has set the token, so that change is not counted.
    QSignalSpy submitted(f.field, &InputField::submitted);
    QSignalSpy edited(f.field, &InputField::edited);
    QTest::keyClick(f.edit(), Qt::Key_Return);
    // Return and the keypad's Enter are different keys; each submits once, and neither counts as
    // an edit.
    QTest::keyClick(f.edit(), Qt::Key_Enter);
    QCOMPARE(submitted.size(), 2);
    QCOMPARE(edited.size(), 0);
    QTest::keyClicks(f.edit(), QStringLiteral("x"));
    QCOMPARE(edited.size(), 1);
}

void TestFields::paddingFocusesTheEdit() {
    Form f;
    QVERIFY(f.active);
    // Form leaves the focus in the token's edit, so another widget has to take it first or the
    // click would prove nothing.
    auto* other = new QLineEdit(&f.window);
    other->show();
    other->setFocus();
    QVERIFY(!f.edit()->hasFocus());
    QTest::mouseClick(f.field, Qt::LeftButton, {}, QPoint(3, 15)); // left of the lock symbol
    QVERIFY(f.edit()->hasFocus());
}

// A plain field is named by its placeholder, as it changes; the token field keeps its own name.
void TestFields::namedByThePlaceholder() {
    InputField name("tag", QStringLiteral("Name"));
    // The name is already set by the constructor, before any call to setPlaceholder().
    QCOMPARE(name.edit()->accessibleName(), QStringLiteral("Name"));
    name.setPlaceholder(QStringLiteral("Name (optional)"));
    QCOMPARE(name.edit()->placeholderText(), QStringLiteral("Name (optional)"));
    QCOMPARE(name.edit()->accessibleName(), QStringLiteral("Name (optional)"));

    TokenField token(QStringLiteral("Paste token"));
    token.setPlaceholder(QStringLiteral("Paste new token for Work"));
    QCOMPARE(token.edit()->placeholderText(), QStringLiteral("Paste new token for Work"));
    QCOMPARE(token.edit()->accessibleName(), QStringLiteral("API token"));
}

QTEST_MAIN(TestFields)
#include "tst_fields.moc"
