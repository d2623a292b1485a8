// The update front end's message box on an X server (run on a virtual display of its own): a
// window of its own, belonging to no other window, answered by its buttons or closed from its
// title bar, and hidden rather than destroyed, so that one window serves every question.

#include "app/updates/UpdatePresenter.h"

#include "X11Probe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

using namespace X11Probe;

namespace {

// Answers the box once it is on the screen, and notes its window.
struct Answer {
    QString button; // the button to click; empty: close it from the title bar
    xcb_window_t window = 0;

    void schedule() {
        QTimer::singleShot(0, [this] {
            QMessageBox* box = nullptr;
            QTRY_VERIFY((box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())));
            QVERIFY(QTest::qWaitForWindowExposed(box));
            window = xcb_window_t(box->winId());
            if (button.isEmpty()) {
                closeFromTitleBar(window);
                return;
            }
            for (QAbstractButton* candidate : box->buttons())
                if (candidate->text() == button)
                    candidate->click();
        });
    }
};

} // namespace

class TestX11Update : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answers_data();
    void answers();
};

void TestX11Update::answers_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("opens");
    QTest::newRow("open the release page") << QStringLiteral("Open Release Page") << true;
    QTest::newRow("later") << QStringLiteral("Later") << false;
    QTest::newRow("closed from its title bar") << QString() << false;
}

void TestX11Update::answers() {
    QFETCH(QString, button);
    QFETCH(bool, opens);
    MessageBoxPresenter presenter;

    Answer first{button};
    first.schedule();
    QCOMPARE(presenter.offer(QStringLiteral("Orvex 9.0 is out."), QStringLiteral("You have 1.0.")),
             opens);
    QVERIFY(first.window);
    // Hidden, not destroyed; a box of its own.
    QVERIFY(exists(first.window));
    QCOMPARE(cardinal(first.window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW), std::nullopt);

    // The next question comes in the same window.
    Answer second{QStringLiteral("OK")};
    second.schedule();
    presenter.inform(QStringLiteral("Updates are off in this build."), QString());
    QCOMPARE(second.window, first.window);
    QVERIFY(exists(first.window));
}

QTEST_MAIN(TestX11Update)
#include "tst_x11update.moc"
