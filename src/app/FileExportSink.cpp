/*
 * Asks for a path, then writes the text there through a temporary file that replaces the target
 * only on commit. The result of a save is empty both after success and after a cancelled choice;
 * otherwise it is the error text. failed() passes such a text to the alert under a fixed heading.
 * With the default panel, save() blocks in a nested event loop until the user answers, since it
 * never suspends.
 */
#include "app/FileExportSink.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSaveFile>
#include <QStandardPaths>

FileExportSink::FileExportSink(Chooser chooser, Alert alert)
    : m_chooser(std::move(chooser))
    , m_alert(std::move(alert)) {}

QCoro::Task<std::optional<QString>> FileExportSink::save(QString suggestedName, QString text) {
    const QString path = m_chooser(suggestedName);
    if (path.isEmpty())
        co_return std::nullopt;
    co_return write(path, text);
}

void FileExportSink::failed(QString description) {
    m_alert(failureMessage(), description);
}

std::optional<QString> FileExportSink::write(const QString& path, const QString& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The size to compare is in bytes, not characters: "é" is one character but two bytes in
    // UTF-8.
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        // Read before cancelWriting(), which puts an error text of its own in place.
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    // Until this succeeds an existing file at the path keeps its old content.
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

QString FileExportSink::savePanel(const QString& suggestedName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    // A window of the popover, so that the popover stays open while the panel has the focus.
    QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("Export Zone File"),
                       QDir(folder).filePath(suggestedName));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.selectFile(suggestedName);
    dialog.raise();
    dialog.activateWindow();
    // The empty path tells save() to stop without writing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void FileExportSink::messageBox(const QString& message, const QString& description) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QStringLiteral("Orvex"));
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setInformativeText(description);
    // The description may quote a server or the file system: never read it as markup.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}
