#pragma once

// Where an exported zone file goes. The store downloads the text and hands it to the sink; the
// program's sink asks the user for a file and writes it, tests record what they receive. The
// store stays free of dialogs this way.

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class ExportSink {
public:
    // The message of every failed export, above the failure's description.
    static QString failureMessage() { return QStringLiteral("Couldn't export zone file"); }

    virtual ~ExportSink() = default;

    // Lets the user choose where the text goes, starting from the suggested file name, and writes
    // it there as UTF-8, replacing an existing file at once and whole. Gives the description of
    // a failed write; nothing when the text was written or the user cancelled.
    virtual QCoro::Task<std::optional<QString>> save(QString suggestedName, QString text) = 0;

    // Tells the user that the export failed: failureMessage() with the description beneath.
    virtual void failed(QString description) = 0;
};
