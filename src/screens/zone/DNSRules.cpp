/*
 * Works out the texts, filters, counts and offered actions of the DNS list from plain values,
 * keeping no state between calls. Filtering goes through `matches` for each record, and the row
 * menu builds on `opensEditor`, so a click and the menu agree on which records can be edited.
 */
#include "screens/zone/DNSRules.h"

#include <algorithm>

namespace dnsrules {

QString allTypes() {
    return QStringLiteral("All types");
}

Editing editing(std::optional<bool> dnsEdit) {
    if (!dnsEdit)
        return Editing::undetermined;
    return *dnsEdit ? Editing::editable : Editing::readOnly;
}

QString displayName(const QString& name, const QString& zoneName) {
    if (name == zoneName)
        return QStringLiteral("@");
    const qsizetype suffix = zoneName.size() + 1;
    if (name.size() > suffix && name.endsWith(zoneName) && name.at(name.size() - suffix) == u'.')
        return name.left(name.size() - suffix);
    return name;
}

QString valueText(const DNSRecord& record) {
    if (!record.priority)
        return record.content;
    return QString::number(*record.priority) + QLatin1Char(' ') + record.content;
}

QStringList typeList(const std::vector<DNSRecord>& records) {
    QStringList types;
    for (const DNSRecord& r : records)
        types.append(r.type);
    // `unique` drops only neighbouring duplicates, so the sort must come first; "All types" is
    // added after it to stay at the top.
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());
    types.prepend(allTypes());
    return types;
}

bool matches(const DNSRecord& record, const QString& type, const QString& query) {
    if (type != allTypes() && record.type != type)
        return false;
    return query.isEmpty() || record.name.contains(query, Qt::CaseInsensitive) ||
           record.content.contains(query, Qt::CaseInsensitive);
}

std::vector<const DNSRecord*> shown(const std::vector<DNSRecord>& records, const QString& type,
                                    const QString& query, int cap) {
    // The pointers refer into `records`, so they hold only while that vector lives unchanged.
    std::vector<const DNSRecord*> kept;
    for (const DNSRecord& r : records) {
        // Checked before the match, so a cap of 0 gives no rows and the scan stops once the cap is
        // reached.
        if (int(kept.size()) >= cap)
            break;
        if (matches(r, type, query))
            kept.push_back(&r);
    }
    return kept;
}

qint64 unproxiedCount(const std::vector<DNSRecord>& records) {
    return std::count_if(records.begin(), records.end(), [](const DNSRecord& r) {
        // An absent flag also differs from true, so it counts as not proxied.
        return DNSRecord::proxiableTypes.contains(r.type) && r.proxied != true;
    });
}

qint64 proxiedCount(const std::vector<DNSRecord>& records) {
    return std::count_if(records.begin(), records.end(),
                         [](const DNSRecord& r) { return r.proxied == true; });
}

QString unproxiedWarning(qint64 count) {
    // Only 1 is singular: "1 record is", but "0 records are" and "3 records are".
    return QString::number(count) + QStringLiteral(" record") +
           (count == 1 ? QStringLiteral(" is") : QStringLiteral("s are")) +
           QStringLiteral(" not proxied and may expose an origin address.");
}

QString searchPlaceholder(qint64 total) {
    return QStringLiteral("Search ") + QString::number(total) + QStringLiteral(" records");
}

QString footerText(qint64 total, qint64 proxied) {
    return QString::number(total) + QStringLiteral(" records · ") + QString::number(proxied) +
           QStringLiteral(" proxied");
}

QString ttlText(const DNSRecord& record) {
    return record.proxied == true ? QStringLiteral("Auto") : record.ttlLabel();
}

bool opensEditor(Editing editing, const DNSRecord& record) {
    return editing == Editing::editable && DNSRecord::editableTypes.contains(record.type);
}

QStringList menuItems(Editing editing, const DNSRecord& record, bool deleting) {
    QStringList items{QStringLiteral("Copy value")};
    // With an editable token and a type the editor does not handle, the menu is "Copy value" and
    // "Delete…", without "Edit…".
    if (opensEditor(editing, record))
        items.append(QStringLiteral("Edit…"));
    if (editing == Editing::editable && !deleting)
        items.append(QStringLiteral("Delete…"));
    return items;
}

} // namespace dnsrules
