// The program's seams: the alert shows outside data as plain text, in the popover's light
// palette, window-modal to the window it is asked over, with the first button (or the one named)
// as default and Escape choosing the cancel button; a menu returns the chosen item; the light palette holds in
// every colour group.

#include "kit/Palette.h"
#include "screens/Seams.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {

// Runs `inspect` on the modal widget once it is up; the nested loop of the seam is running.
template <class F> void whenModal(QObject* context, F inspect) {
    QTimer::singleShot(0, context, [inspect] {
        if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 2000))
            return;
        inspect(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
    });
}

} // namespace

class TestSeams : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void alertShowsPlainText();
    void alertAnswers_data();
    void alertAnswers();
    void menuReturnsTheChosenItem();
    void lightPalette();
};

void TestSeams::alertShowsPlainText() {
    QWidget window;
    auto* inside = new QWidget(&window);
    window.show();
    const Alert alert{QStringLiteral("Delete TXT record <b>x</b>.example.com?"),
                      QStringLiteral("v=spf1 <i>include</i> &amp;\n\nThis takes effect on Cloudflare right away."),
                      {QStringLiteral("Delete"), QStringLiteral("R&D")}};
    QStringList labels;
    QStringList formats;
    QStringList buttons;
    bool windowModal = false;
    QString defaultButton;
    QColor base;
    whenModal(&window, [&](QMessageBox* box) {
        if (!box)
            return;
        windowModal = box->windowModality() == Qt::WindowModal && box->parentWidget() == &window;
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text().isEmpty())
                continue;
            labels.append(label->text());
            formats.append(label->textFormat() == Qt::PlainText ? QStringLiteral("plain") : QStringLiteral("rich"));
        }
        for (QAbstractButton* button : box->buttons())
            buttons.append(button->text());
        defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        base = box->palette().color(QPalette::Window);
        box->buttons().value(0)->click(); // whichever: the index is checked below
    });
    Seams::live().ask(inside, alert);
    QVERIFY(windowModal);
    QVERIFY(labels.contains(alert.message));
    QVERIFY(labels.contains(alert.details));
    QCOMPARE(formats, QStringList(formats.size(), QStringLiteral("plain")));
    QVERIFY(buttons.contains(QStringLiteral("R&&D"))); // shows as "R&D"
    QCOMPARE(defaultButton, QStringLiteral("Delete"));
    QCOMPARE(base, HL::white);
}

void TestSeams::alertAnswers_data() {
    QTest::addColumn<int>("cancelButton");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<QString>("press"); // a button's text, "Escape" or "Return"
    QTest::addColumn<int>("answer");
    QTest::newRow("the first button") << -1 << 0 << "Purge" << 0;
    QTest::newRow("the second button") << -1 << 0 << "Cancel" << 1;
    QTest::newRow("Escape: the last button") << -1 << 0 << "Escape" << 1;
    QTest::newRow("Escape: the cancel button named") << 0 << 0 << "Escape" << 0;
    QTest::newRow("Return: the first button") << -1 << 0 << "Return" << 0;
    QTest::newRow("Return: the default button named") << 1 << 1 << "Return" << 1;
}

void TestSeams::alertAnswers() {
    QFETCH(int, cancelButton);
    QFETCH(int, defaultButton);
    QFETCH(QString, press);
    QFETCH(int, answer);
    QWidget window;
    window.show();
    Alert alert{QStringLiteral("Purge everything for example.com?"), QStringLiteral("Every cached file will be removed."),
                {QStringLiteral("Purge"), QStringLiteral("Cancel")}};
    alert.cancelButton = cancelButton;
    alert.defaultButton = defaultButton;
    whenModal(&window, [press](QMessageBox* box) {
        if (!box)
            return;
        if (press == QLatin1String("Escape") || press == QLatin1String("Return")) {
            QTest::keyClick(box, press == QLatin1String("Escape") ? Qt::Key_Escape : Qt::Key_Return);
            return;
        }
        for (QAbstractButton* button : box->buttons())
            if (button->text() == press)
                button->click();
    });
    QCOMPARE(Seams::live().ask(&window, alert), answer);
}

void TestSeams::menuReturnsTheChosenItem() {
    QWidget window;
    window.show();
    QMenu menu(&window);
    menu.addAction(QStringLiteral("Copy value"));
    QAction* edit = menu.addAction(QStringLiteral("Edit\u2026"));
    bool triggered = false;
    connect(edit, &QAction::triggered, this, [&triggered] { triggered = true; });
    QTimer::singleShot(0, &menu, [&menu, edit] {
        if (!QTest::qWaitFor([&menu] { return menu.isVisible(); }, 2000))
            return;
        menu.setActiveAction(edit); // as the user picks it with the keyboard
        QTest::keyClick(&menu, Qt::Key_Return);
    });
    QCOMPARE(Seams::live().execMenu(&menu, window.mapToGlobal(QPoint(10, 10))), edit);
    QVERIFY(triggered);
    QCOMPARE(menu.palette().color(QPalette::Window), HL::white);
}

void TestSeams::lightPalette() {
    const QPalette p = Screens::lightPalette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(p.color(group, QPalette::Window), HL::white);
        QCOMPARE(p.color(group, QPalette::Base), HL::white);
        QCOMPARE(p.color(group, QPalette::Highlight), HL::ink);
        QCOMPARE(p.color(group, QPalette::PlaceholderText), HL::faint);
    }
    QCOMPARE(p.color(QPalette::Active, QPalette::Text), HL::ink);
    QCOMPARE(p.color(QPalette::Disabled, QPalette::Text), HL::faint);
}

QTEST_MAIN(TestSeams)
#include "tst_seams.moc"
