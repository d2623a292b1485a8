#pragma once

// The record editor's input as values, and everything worked out from it: labels and
// placeholders by type, the proxied lock, validation, whether Save is enabled and the draft a
// save hands to the store.

#include "access/RestModels.h"
#include "core/AppStore.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

struct RecordForm {
    QString type = QStringLiteral("A");
    QString name;
    QString content;
    QString priority = QStringLiteral("10");
    bool proxied = true;
    qint64 ttl = 1;

    // What the name field started with, and the record's own (fully qualified) name; none for a
    // new record. While the field still holds what it started with, a save writes the record's
    // own name, so that saving a record unchanged never renames it.
    QString openedName;
    std::optional<QString> recordName;

    // The form for a new record (no record) or for an existing one.
    static RecordForm initial(const Zone& zone, const std::optional<DNSRecord>& record);

    // The TTL menu's choices: seconds and label.
    static const std::vector<std::pair<qint64, QString>>& ttls();
    // The label of a TTL choice; a value that is none of them in seconds ("14400s").
    static QString ttlLabel(qint64 seconds);
    // A whole number as typed: an optional sign, then ASCII digits and nothing else, within
    // 64 bits. No blanks anywhere.
    static std::optional<qint64> parsePriority(QStringView text);

    QString contentLabel() const;
    QString placeholder() const;
    bool multiline() const { return type == QLatin1String("TXT"); }
    bool proxiable() const { return DNSRecord::proxiableTypes.contains(type); }
    // A proxied record of a proxiable type always uses Auto: the TTL row is locked.
    bool locked() const { return proxiable() && proxied; }
    qint64 shownTtl() const { return locked() ? 1 : ttl; }
    QString trimmedContent() const { return content.trimmed(); }

    // The validation message; none while the content is empty or passes.
    std::optional<QString> problem() const;
    bool canSave(bool busy) const;

    // The name a save writes, as typed or as the record has it (see `openedName`).
    QString savedName() const;
    // The fully qualified name a save writes, as the name field's hint shows it.
    QString fullName(const QString& zoneName) const;
    AppStore::DNSDraft draft() const;
};
