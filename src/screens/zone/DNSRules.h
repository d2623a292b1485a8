#pragma once

// What the DNS list works out from a zone's records: the names and value texts it shows, the
// type filter and search, the row cap, the counts and the texts made from them, and what a
// click or the context menu of a row offers. Pure functions over values, shared with the record
// editor where it shows the same things.

#include "access/RestModels.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace dnsrules {

// At most this many of the shown records get a row.
inline constexpr int kRowCap = 300;

// The type filter's entry that filters nothing.
QString allTypes();

// Whether the token may edit the zone's DNS: known to be able to, known not to, not yet known.
enum class Editing { undetermined, editable, readOnly };
Editing editing(std::optional<bool> dnsEdit);

// How a record's name is shown, and what the editor's name field starts with: "@" for the zone's
// own name; otherwise the name without a trailing "." and the zone's name; otherwise (a name
// outside the zone) the name as it is. Exact, case-sensitive matching.
QString displayName(const QString& name, const QString& zoneName);

// The record's value: its content, after the priority and a space when it has one.
QString valueText(const DNSRecord& record);

// The type menu's entries: "All types", then every type of the records once, in code-unit
// order (the API's types are upper-case ASCII).
QStringList typeList(const std::vector<DNSRecord>& records);

// Whether a record passes the type filter and the search: `type` is "All types" or the record's
// type; `query` is empty or found, ignoring case, in the record's full name or content.
bool matches(const DNSRecord& record, const QString& type, const QString& query);

// The records that pass, in the store's order, at most `cap` of them.
std::vector<const DNSRecord*> shown(const std::vector<DNSRecord>& records, const QString& type,
                                    const QString& query, int cap = kRowCap);

// A, AAAA and CNAME records (exact types) that are not proxied (false or absent).
qint64 unproxiedCount(const std::vector<DNSRecord>& records);
// Records of any type that are proxied.
qint64 proxiedCount(const std::vector<DNSRecord>& records);

// "1 record is not proxied …" or "3 records are not proxied …".
QString unproxiedWarning(qint64 count);
// "Search 42 records"; "42 records · 17 proxied" (never singular).
QString searchPlaceholder(qint64 total);
QString footerText(qint64 total, qint64 proxied);
// What a row shows right of its glyph: "Auto" when proxied, else the record's TTL label.
QString ttlText(const DNSRecord& record);

// A click on the row opens the editor (else it copies the value).
bool opensEditor(Editing editing, const DNSRecord& record);

// The context menu of a row, in order: "Copy value", "Edit…" when a click opens the editor,
// "Delete…" when the token may edit and no delete of this record runs.
QStringList menuItems(Editing editing, const DNSRecord& record, bool deleting);

} // namespace dnsrules
