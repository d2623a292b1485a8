#include "app/updates/UpdatePresenter.h"

#include "app/updates/ReleaseFeed.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

namespace {

// A message box that hides when answered rather than closing: from Qt 6.4 an answer closes a
// dialog's window, which destroys it on the display, and a task bar still tidying up after it
// then addresses a window that is gone.
class KeptBox : public QMessageBox {
public:
    KeptBox() {
        setWindowModality(Qt::ApplicationModal);
        connect(this, &QMessageBox::buttonClicked, this, [this] { m_answered = true; });
    }

    // Shows the box and returns once it is answered.
    void run() {
        m_answered = false;
        QEventLoop loop;
        const QMetaObject::Connection done =
            connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
        show();
        windowHandle()->removeEventFilter(this);
        windowHandle()->installEventFilter(this);
        raise();
        activateWindow();
        loop.exec(QEventLoop::DialogExec);
        disconnect(done);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != windowHandle() || event->type() != QEvent::Close)
            return QMessageBox::eventFilter(watched, event);
        hide();
        // Closed from its title bar: the answer is the escape button's, as before.
        if (!m_answered) {
            m_answered = true;
            QTimer::singleShot(0, this, &QDialog::reject);
        }
        return true;
    }

private:
    bool m_answered = false;
};

} // namespace

MessageBoxPresenter::MessageBoxPresenter() = default;

MessageBoxPresenter::~MessageBoxPresenter() = default;

QMessageBox* MessageBoxPresenter::prepare(const QString& message, const QString& detail) {
    if (m_box && m_box->isVisible()) {
        m_box->raise();
        m_box->activateWindow();
        return nullptr;
    }
    if (!m_box) {
        m_box = std::make_unique<KeptBox>();
        m_box->setWindowTitle(QStringLiteral("Orvex"));
        m_box->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
        m_box->setIcon(QMessageBox::Information);
        // Its texts are shown as they are, never as markup: the detail may quote a server.
        m_box->setTextFormat(Qt::PlainText);
    }
    // The last question's buttons go.
    for (QAbstractButton* button : m_box->buttons()) {
        m_box->removeButton(button);
        delete button;
    }
    m_box->setText(message);
    m_box->setInformativeText(detail);
    if (auto* label = m_box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    return m_box.get();
}

void MessageBoxPresenter::inform(const QString& message, const QString& detail) {
    QMessageBox* box = prepare(message, detail);
    if (!box)
        return;
    box->setStandardButtons(QMessageBox::Ok);
    static_cast<KeptBox*>(box)->run();
}

bool MessageBoxPresenter::offer(const QString& message, const QString& detail) {
    QMessageBox* box = prepare(message, detail);
    if (!box)
        return false;
    QPushButton* open =
        box->addButton(QStringLiteral("Open Release Page"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    box->setDefaultButton(open);
    static_cast<KeptBox*>(box)->run();
    return box->clickedButton() == open;
}

void MessageBoxPresenter::openPage(const QUrl& page) {
    if (ReleaseFeed::isReleasePage(page))
        QDesktopServices::openUrl(page);
}
