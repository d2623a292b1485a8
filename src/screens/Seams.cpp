/*
 * Provides the real seams, built on Qt's dialogs, menus and desktop services, and the light
 * palette they share. The alert and the save dialog run nested event loops, during which their
 * parent window, and the dialog with it, can be destroyed. Both therefore watch their dialog
 * through a QPointer, answer as if cancelled when it is gone, and otherwise read the result before
 * deleting it. live() puts these functions into a Seams value together with the system's locale
 * and time zone.
 */
#include "screens/Seams.h"

#include "kit/Palette.h"
#include "screens/AlertBox.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>

namespace Screens {

QPalette lightPalette() {
    QPalette p;
    // Qt looks colours up per group, so a group left out would keep the default palette's colours.
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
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
    // Must follow the loop, which gave the disabled group the normal text colours: Disabled Text
    // is first HL::ink and ends as HL::faint, while Active Text stays HL::ink.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, HL::faint);
    return p;
}

} // namespace Screens

namespace {

QWidget* windowOf(QWidget* over) {
    return over ? over->window() : nullptr;
}

int liveAsk(QWidget* over, const Alert& alert) {
    // Taken before the event loop runs, as the answer if the box disappears. With three buttons
    // and cancelButton at -1 it is 3 - 1 = 2.
    const int cancel = alert.cancelIndex();
    // On the heap: the box belongs to the popover, which may go while the box is open.
    QPointer<AlertBox> box = new AlertBox(alert, windowOf(over));
    box->setWindowModality(Qt::WindowModal);
    box->exec();
    if (!box)
        return cancel;
    const int chosen = box->chosen();
    delete box;
    return chosen;
}

std::optional<QString> liveSaveFileName(QWidget* over, const SaveRequest& request) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents location can come back empty when the system has none to offer; the home
    // folder then stands in.
    if (folder.isEmpty())
        folder = QDir::homePath();
    QPointer<QFileDialog> dialog = new QFileDialog(windowOf(over), request.title,
                                                   QDir(folder).filePath(request.suggestedName));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setPalette(Screens::lightPalette());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Allows a name that doesn't exist yet, as a save needs, and limits the choice to one file.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(request.suggestedName);
    const int result = dialog->exec();
    // Destroyed with its parent while open: `result` means nothing then, and the dialog must not
    // be touched.
    if (!dialog)
        return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    delete dialog;
    if (result != QDialog::Accepted || files.isEmpty())
        return std::nullopt;
    return files.constFirst();
}

QAction* liveExecMenu(QMenu* menu, const QPoint& at) {
    // The palette stays on the caller's menu afterwards, and the menu is not deleted here.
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
    // Locale and time zone are read once, when live() is called, while `now` asks the clock on
    // every call.
    seams.locale = QLocale::system();
    seams.timeZone = QTimeZone::systemTimeZone();
    return seams;
}
