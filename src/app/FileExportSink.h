#pragma once

// The program's place for an exported zone file: a save panel, then an atomic write. A failure
// is shown in a message box with "Couldn't export zone file" above its description.

#include "core/ExportSink.h"

#include <functional>

class FileExportSink : public ExportSink {
public:
    // Asks where the file goes, starting from the suggested name; an empty path means cancelled.
    using Chooser = std::function<QString(const QString& suggestedName)>;
    // Shows a failure to the user.
    using Alert = std::function<void(const QString& message, const QString& description)>;

    explicit FileExportSink(Chooser chooser = savePanel, Alert alert = messageBox);

    QCoro::Task<std::optional<QString>> save(QString suggestedName, QString text) override;
    void failed(QString description) override;

    // Writes the text as UTF-8, replacing the file whole or not at all; the description of a
    // failure, or nothing.
    static std::optional<QString> write(const QString& path, const QString& text);

    static QString savePanel(const QString& suggestedName);
    static void messageBox(const QString& message, const QString& description);

private:
    Chooser m_chooser;
    Alert m_alert;
};
