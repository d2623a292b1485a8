#include "app/UpdatePresenter.h"

#include "app/ReleaseFeed.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

// A box in front of other windows; its texts are shown as they are, never as markup.
void prepare(QMessageBox& box, const QString& message, const QString& detail) {
    box.setWindowTitle(QStringLiteral("Orvex"));
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setInformativeText(detail);
    // The detail may quote a server's words: keep it from being read as markup.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
}

} // namespace

void MessageBoxPresenter::inform(const QString& message, const QString& detail) {
    QMessageBox box;
    prepare(box, message, detail);
    box.setIcon(QMessageBox::Information);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool MessageBoxPresenter::offer(const QString& message, const QString& detail) {
    QMessageBox box;
    prepare(box, message, detail);
    box.setIcon(QMessageBox::Information);
    QPushButton* open = box.addButton(QStringLiteral("Open Release Page"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    box.setDefaultButton(open);
    box.exec();
    return box.clickedButton() == open;
}

void MessageBoxPresenter::openPage(const QUrl& page) {
    if (ReleaseFeed::isReleasePage(page))
        QDesktopServices::openUrl(page);
}
