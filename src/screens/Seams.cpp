#include "screens/Seams.h"

#include "kit/Palette.h"
#include "kit/PlainText.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>

namespace Screens {

QPalette lightPalette() {
    QPalette p;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, HL::white);
        p.setColor(group, QPalette::WindowText, HL::ink);
        p.setColor(group, QPalette::Base, HL::white);
        p.setColor(group, QPalette::AlternateBase, HL::paper);
        p.setColor(group, QPalette::Text, HL::ink);
        p.setColor(group, QPalette::Button, HL::white);
        p.setColor(group, QPalette::ButtonText, HL::ink);
        p.setColor(group, QPalette::BrightText, HL::white);
        p.setColor(group, QPalette::Highlight, HL::ink); // the tint of every control
        p.setColor(group, QPalette::HighlightedText, HL::white);
        p.setColor(group, QPalette::Link, HL::ink);
        p.setColor(group, QPalette::LinkVisited, HL::inkSoft);
        p.setColor(group, QPalette::ToolTipBase, HL::white);
        p.setColor(group, QPalette::ToolTipText, HL::ink);
        p.setColor(group, QPalette::PlaceholderText, HL::faint);
        p.setColor(group, QPalette::Light, HL::white);
        p.setColor(group, QPalette::Midlight, HL::stone);
        p.setColor(group, QPalette::Mid, HL::lineStrong);
        p.setColor(group, QPalette::Dark, HL::faint);
        p.setColor(group, QPalette::Shadow, HL::muted);
    }
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, HL::faint);
    return p;
}

} // namespace Screens

namespace {

QWidget* windowOf(QWidget* over) {
    return over ? over->window() : nullptr;
}

int liveAsk(QWidget* over, const Alert& alert) {
    const int cancel = alert.cancelIndex();
    // On the heap: the box belongs to the popover, which may go while the box is open.
    QPointer<QMessageBox> box = new QMessageBox(windowOf(over));
    box->setWindowModality(Qt::WindowModal);
    box->setPalette(Screens::lightPalette());
    box->setWindowTitle(QStringLiteral("Orvex"));
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.message);
    box->setInformativeText(alert.details);
    // The informative text may quote a record or a server: never read it as markup.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    if (!alert.detailedText.isEmpty())
        box->setDetailedText(alert.detailedText); // shown as plain text
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < alert.buttons.size(); ++i) {
        const QMessageBox::ButtonRole role = i == alert.destructiveButton ? QMessageBox::DestructiveRole
                                             : i == cancel                ? QMessageBox::RejectRole
                                                                          : QMessageBox::AcceptRole;
        buttons.append(box->addButton(Kit::menuText(alert.buttons[i]), role));
    }
    if (alert.defaultButton >= 0 && alert.defaultButton < buttons.size())
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons[alert.defaultButton]));
    if (cancel >= 0 && cancel < buttons.size())
        box->setEscapeButton(buttons[cancel]);
    box->exec();
    if (!box)
        return cancel;
    const int chosen = int(buttons.indexOf(box->clickedButton()));
    delete box;
    return chosen >= 0 ? chosen : cancel;
}

std::optional<QString> liveSaveFileName(QWidget* over, const SaveRequest& request) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QPointer<QFileDialog> dialog =
        new QFileDialog(windowOf(over), request.title, QDir(folder).filePath(request.suggestedName));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setPalette(Screens::lightPalette());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(request.suggestedName);
    const int result = dialog->exec();
    if (!dialog)
        return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    delete dialog;
    if (result != QDialog::Accepted || files.isEmpty())
        return std::nullopt;
    return files.constFirst();
}

QAction* liveExecMenu(QMenu* menu, const QPoint& at) {
    menu->setPalette(Screens::lightPalette());
    return menu->exec(at);
}

} // namespace

Seams Seams::live() {
    Seams seams;
    seams.ask = liveAsk;
    seams.saveFileName = liveSaveFileName;
    seams.execMenu = liveExecMenu;
    seams.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    seams.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    seams.now = [] { return QDateTime::currentDateTimeUtc(); };
    seams.locale = QLocale::system();
    seams.timeZone = QTimeZone::systemTimeZone();
    return seams;
}
