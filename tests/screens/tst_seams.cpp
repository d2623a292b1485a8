// The program's seams: the alert shows outside data as plain text, in the popover's light
// palette, window-modal to the window it is asked over, with the first button (or the one named)
// as default and Escape choosing the cancel button; a menu returns the chosen item; the light
// palette holds in every colour group. The keys reach the box as a user's do: through the
// window, to the widget with the focus; ctest runs this offscreen and on an X server.

#include "kit/Palette.h"
#include "screens/AlertBox.h"
#include "screens/Seams.h"
#include "screens/account/SettingsView.h"
#include "screens/zone/DNSView.h"
#include "screens/zone/PurgeView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include <functional>

namespace {

// Runs `inspect` on the modal widget once it is up; the nested loop of the seam is running.
template <class F> void whenModal(QObject* context, F inspect) {
    QTimer::singleShot(0, context, [inspect] {
        if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 2000))
            return;
        inspect(qobject_cast<AlertBox*>(QApplication::activeModalWidget()));
    });
}

// What a user at the keyboard saw: the answer, or that the box stayed open, and the first
// step that could not be taken.
struct KeyOutcome {
    int answer = -1;
    bool stayedOpen = false;
    bool detailsShown = false;
    QString failed;
};

// Picks the button to move the focus to; null leaves it where the box put it when it opened.
using Pick = std::function<QPushButton*(const AlertBox&)>;

// Answers `alert` from the keyboard: the box activated as the window system does it, Tab pressed
// until the picked button has the focus, then `key` pressed and released on the box's window,
// which hands it to the widget with the focus. A box still open afterwards is rejected.
KeyOutcome pressKeys(const Alert& alert, const Pick& pick, Qt::Key key,
                     Qt::KeyboardModifiers modifiers) {
    KeyOutcome outcome;
    QWidget window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        outcome.failed = QStringLiteral("the window was never shown");
        return outcome;
    }
    whenModal(&window, [&](AlertBox* box) {
        if (!box)
            return;
        const auto closeLeftOpen = qScopeGuard([&] {
            outcome.stayedOpen = box->isVisible();
            outcome.detailsShown = box->detailedView() && box->detailedView()->isVisible();
            if (outcome.stayedOpen)
                box->reject();
        });
        // Not QTest::qWaitForWindowActive(box): a window counts as active while the window it
        // is transient for is, before the window system has moved the keyboard to it.
        box->activateWindow();
        if (!QTest::qWaitFor(
                [box] { return QGuiApplication::focusWindow() == box->windowHandle(); })) {
            outcome.failed = QStringLiteral("the box never had the keyboard");
            return;
        }
        QWindow* handle = box->windowHandle();
        QPushButton* target = pick(*box);
        for (int tabs = 0; target && QApplication::focusWidget() != target && tabs < 5; ++tabs)
            QTest::keyClick(handle, Qt::Key_Tab);
        if (target && QApplication::focusWidget() != target) {
            outcome.failed = QStringLiteral("Tab never reached ") + target->text();
            return;
        }
        QTest::keyClick(handle, key, modifiers);
    });
    outcome.answer = Seams::live().ask(&window, alert);
    return outcome;
}

} // namespace

Q_DECLARE_METATYPE(Alert)

class TestSeams : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void alertShowsPlainText();
    void alertKeepsLongTextsOnScreen_data();
    void alertKeepsLongTextsOnScreen();
    void alertAnswers_data();
    void alertAnswers();
    void alertKeys_data();
    void alertKeys();
    void alertDetailsButtonKeys_data();
    void alertDetailsButtonKeys();
    void menuReturnsTheChosenItem();
    void lightPalette();
};

void TestSeams::alertShowsPlainText() {
    QWidget window;
    auto* inside = new QWidget(&window);
    window.show();
    const Alert alert{
        QStringLiteral("Delete TXT record <b>x</b>.example.com?"),
        QStringLiteral(
            "v=spf1 <i>include</i> &amp;\n\nThis takes effect on Cloudflare right away."),
        {QStringLiteral("Delete"), QStringLiteral("R&D")}};
    QStringList texts;
    QStringList buttons;
    bool windowModal = false;
    bool plain = false;
    QString defaultButton;
    QColor base;
    whenModal(&window, [&](AlertBox* box) {
        if (!box)
            return;
        windowModal = box->windowModality() == Qt::WindowModal && box->parentWidget() == &window;
        texts = {box->messageView()->toPlainText(), box->detailsView()->toPlainText()};
        plain = !box->messageView()->acceptRichText() && !box->detailsView()->acceptRichText();
        for (QPushButton* button : box->buttons()) {
            buttons.append(button->text());
            if (button->isDefault())
                defaultButton = button->text();
        }
        base = box->palette().color(QPalette::Window);
        box->buttons().value(0)->click(); // whichever: the index is checked below
    });
    Seams::live().ask(inside, alert);
    QVERIFY(windowModal);
    QCOMPARE(texts, (QStringList{alert.message, alert.details})); // the markup shown as it is
    QVERIFY(plain);
    QVERIFY(buttons.contains(QStringLiteral("R&&D"))); // shows as "R&D"
    QCOMPARE(defaultButton, QStringLiteral("Delete"));
    QCOMPARE(base, HL::white);
}

// A long value wraps instead of being cut, and a long list scrolls inside the box: the box and
// its buttons stay on the screen.
void TestSeams::alertKeepsLongTextsOnScreen_data() {
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("detailedText");
    QTest::addColumn<bool>("scrolls");
    QString dkim = QStringLiteral("v=DKIM1; k=rsa; p=");
    for (int i = 0; i < 12; ++i)
        dkim += QStringLiteral("MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQ");
    QStringList urls;
    for (int i = 1; i <= 30; ++i)
        urls.append(QStringLiteral(
                        "https://acmestudio.dev/assets/images/products/gallery/%1/hero-large.jpg")
                        .arg(i));
    QTest::newRow("a DKIM record, whole") << dkim << QString() << false;
    QTest::newRow("30 long URLs") << urls.join('\n') << QString() << true;
    QTest::newRow("30 long URLs and all of them behind the button")
        << urls.join('\n') << (urls + urls).join('\n') << true;
}

void TestSeams::alertKeepsLongTextsOnScreen() {
    QFETCH(QString, details);
    QFETCH(QString, detailedText);
    QFETCH(bool, scrolls);
    QWidget window;
    window.show();
    Alert alert{QStringLiteral("Delete TXT record default._domainkey.acmestudio.dev?"),
                details,
                {QStringLiteral("Delete"), QStringLiteral("Cancel")}};
    alert.detailedText = detailedText;
    QRect available;
    QRect boxArea;
    QList<QRect> buttonAreas;
    qreal idealWidth = 0;
    int viewportWidth = 0;
    int hiddenLines = 0;
    whenModal(&window, [&](AlertBox* box) {
        if (!box)
            return;
        if (box->detailsButton())
            box->detailsButton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        available = box->screen()->availableGeometry();
        boxArea = box->frameGeometry();
        for (QPushButton* button : box->buttons())
            buttonAreas.append(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
        QTextEdit* view = box->detailsView();
        idealWidth = view->document()->idealWidth();
        viewportWidth = view->viewport()->width();
        hiddenLines = view->verticalScrollBar()->maximum();
        box->buttons().value(1)->click();
    });
    QCOMPARE(Seams::live().ask(&window, alert), 1);
    QVERIFY2(
        boxArea.height() <= available.height(),
        qPrintable(QStringLiteral("%1 high on %2").arg(boxArea.height()).arg(available.height())));
    for (const QRect& button : std::as_const(buttonAreas))
        QVERIFY(boxArea.contains(button) && !button.isEmpty());
    QVERIFY2(idealWidth <= viewportWidth,
             qPrintable(QStringLiteral("%1 in %2").arg(idealWidth).arg(viewportWidth)));
    QCOMPARE(hiddenLines > 0, scrolls);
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
    Alert alert{QStringLiteral("Purge everything for example.com?"),
                QStringLiteral("Every cached file will be removed."),
                {QStringLiteral("Purge"), QStringLiteral("Cancel")}};
    alert.cancelButton = cancelButton;
    alert.defaultButton = defaultButton;
    whenModal(&window, [press](AlertBox* box) {
        if (!box)
            return;
        if (press == QLatin1String("Escape") || press == QLatin1String("Return")) {
            QTest::keyClick(box,
                            press == QLatin1String("Escape") ? Qt::Key_Escape : Qt::Key_Return);
            return;
        }
        for (QPushButton* button : box->buttons())
            if (button->text() == press)
                button->click();
    });
    QCOMPARE(Seams::live().ask(&window, alert), answer);
}

// Return, Enter and Space press the button with the focus ring; Escape cancels wherever the
// focus is; at open the focus is on the default button, so Return presses that.
void TestSeams::alertKeys_data() {
    QTest::addColumn<Alert>("alert");
    QTest::addColumn<int>("focus"); // a button's index; -1: as the box opened
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("answer");
    DNSRecord record;
    record.type = QStringLiteral("A");
    record.name = QStringLiteral("www.example.com");
    record.content = QStringLiteral("192.0.2.1");
    struct Question {
        const char* name;
        Alert alert;
        int defaultAnswer;
    };
    const Question questions[] = {
        {"delete", DNSView::deleteAlert(record), 0},
        {"purge", PurgeView::confirmation(0, QStringLiteral("example.com"), {}), 0},
        {"sign out", SettingsView::signOutAlert(1), 1}, // Return cancels there
    };
    struct Key {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Key keys[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
                        {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
                        {"Space", Qt::Key_Space, Qt::NoModifier},
                        {"Escape", Qt::Key_Escape, Qt::NoModifier}};
    for (const Question& question : questions)
        for (int focus = -1; focus < question.alert.buttons.size(); ++focus)
            for (const Key& key : keys) {
                const QString on = focus < 0
                                       ? QStringLiteral("at open")
                                       : QStringLiteral("on ") + question.alert.buttons[focus];
                const int answer = key.key == Qt::Key_Escape ? question.alert.cancelIndex()
                                   : focus < 0               ? question.defaultAnswer
                                                             : focus;
                QTest::addRow("%s, %s: %s", question.name, qPrintable(on), key.name)
                    << question.alert << focus << int(key.key) << int(key.modifiers) << answer;
            }
}

void TestSeams::alertKeys() {
    QFETCH(Alert, alert);
    QFETCH(int, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, answer);
    const Pick pick = [focus](const AlertBox& box) { return box.buttons().value(focus); };
    const KeyOutcome outcome =
        pressKeys(alert, pick, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY2(outcome.failed.isEmpty(), qPrintable(outcome.failed));
    QVERIFY(!outcome.stayedOpen);
    QCOMPARE(alert.buttons.value(outcome.answer), alert.buttons.value(answer));
}

// "Show Details…" takes the keys as the answers do: it opens the list and the box stays.
void TestSeams::alertDetailsButtonKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
}

void TestSeams::alertDetailsButtonKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QStringList urls;
    for (int i = 0; i <= PurgeView::kListedItems; ++i)
        urls.append(QStringLiteral("https://example.com/%1.jpg").arg(i));
    const Alert alert = PurgeView::confirmation(1, QStringLiteral("example.com"), urls);
    QVERIFY(!alert.detailedText.isEmpty());
    const Pick pick = [](const AlertBox& box) { return box.detailsButton(); };
    const KeyOutcome outcome =
        pressKeys(alert, pick, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY2(outcome.failed.isEmpty(), qPrintable(outcome.failed));
    QVERIFY(outcome.stayedOpen);
    QVERIFY(outcome.detailsShown);
    QCOMPARE(outcome.answer, alert.cancelIndex()); // closed by the helper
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
