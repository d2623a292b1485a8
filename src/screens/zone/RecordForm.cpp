/*
 * Holds the state of the record editor and works out labels, validation messages and the draft
 * from it. `initial` fills the fields from a record or leaves the defaults; the other member
 * functions compute from the current fields each time they are called, so nothing has to be
 * refreshed after an edit. `problem`, `canSave` and `draft` use the same trimmed content, so what
 * is validated is what is handed on. The name goes through `savedName` for the hint as well as for
 * the draft, which keeps the two in agreement.
 */
#include "screens/zone/RecordForm.h"

#include "platform/IpAddress.h"
#include "screens/zone/DNSRules.h"

#include <charconv>

RecordForm RecordForm::initial(const Zone& zone, const std::optional<DNSRecord>& record) {
    RecordForm form;
    if (!record)
        return form;
    form.type = record->type;
    form.name = dnsrules::displayName(record->name, zone.name);
    form.content = record->content;
    // A record without a priority gets the same "10" as a new form, so changing its type to MX
    // starts from a valid number.
    form.priority = record->priority ? QString::number(*record->priority) : QStringLiteral("10");
    // An unset flag counts as not proxied, unlike the default of a new form, which is proxied.
    form.proxied = record->proxied.value_or(false);
    form.ttl = record->ttl;
    // Copied after `name` is set: `savedName` compares the two to tell whether the name was
    // edited.
    form.openedName = form.name;
    form.recordName = record->name;
    return form;
}

const std::vector<std::pair<qint64, QString>>& RecordForm::ttls() {
    static const std::vector<std::pair<qint64, QString>> choices{
        {1, QStringLiteral("Auto")},      {60, QStringLiteral("1 min")},
        {120, QStringLiteral("2 min")},   {300, QStringLiteral("5 min")},
        {600, QStringLiteral("10 min")},  {900, QStringLiteral("15 min")},
        {1800, QStringLiteral("30 min")}, {3600, QStringLiteral("1 hr")},
        {7200, QStringLiteral("2 hr")},   {18000, QStringLiteral("5 hr")},
        {43200, QStringLiteral("12 hr")}, {86400, QStringLiteral("1 day")},
    };
    return choices;
}

QString RecordForm::ttlLabel(qint64 seconds) {
    for (const auto& [value, label] : ttls())
        if (value == seconds)
            return label;
    return QString::number(seconds) + QLatin1Char('s');
}

std::optional<qint64> RecordForm::parsePriority(QStringView text) {
    QStringView digits = text;
    // Drops one sign at most, so "+-5" fails the digit check below and a lone "-" is left empty.
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    // A plain range test instead of `QChar::isDigit`, which also accepts digits of other scripts.
    // It also makes the conversion to Latin-1 below lossless.
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    // from_chars reads a minus sign but not a plus sign.
    const QByteArray bytes = (text.startsWith(u'-') ? text : digits).toLatin1();
    qint64 value = 0;
    const auto [end, error] =
        std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    // Digits beyond 64 bits give an error here and so no value. "-5" parses to -5; refusing
    // negative numbers is left to `problem`.
    if (error != std::errc() || end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

namespace {

// The content field's label and placeholder by type; any other type (TXT included) is "Content"
// with an SPF policy as its example. Host names are under a domain reserved for documentation.
struct ContentField {
    QLatin1String type;
    QString label;
    QString placeholder;
};

// Returns a reference into static tables, so it stays valid after the call. The type must match
// exactly, including case.
const ContentField& contentField(const QString& type) {
    static const std::vector<ContentField> fields{
        {QLatin1String("A"), QStringLiteral("IPv4 address"), QStringLiteral("192.0.2.1")},
        {QLatin1String("AAAA"), QStringLiteral("IPv6 address"), QStringLiteral("2001:db8::1")},
        {QLatin1String("CNAME"), QStringLiteral("Target"), QStringLiteral("app.example.com")},
        {QLatin1String("MX"), QStringLiteral("Mail server"), QStringLiteral("mx.example.com")},
        {QLatin1String("NS"), QStringLiteral("Nameserver"), QStringLiteral("ns1.example.com")},
    };
    static const ContentField other{QLatin1String(), QStringLiteral("Content"),
                                    QStringLiteral("v=spf1 include:_spf.example.com ~all")};
    for (const ContentField& field : fields)
        if (type == field.type)
            return field;
    return other;
}

} // namespace

QString RecordForm::contentLabel() const {
    return contentField(type).label;
}

QString RecordForm::placeholder() const {
    return contentField(type).placeholder;
}

std::optional<QString> RecordForm::problem() const {
    const QString value = trimmedContent();
    // An empty field is not reported as a mistake; `canSave` tests for it separately to keep Save
    // disabled.
    if (value.isEmpty())
        return std::nullopt;
    if (type == QLatin1String("A") && !ip::isIPv4(value))
        return QStringLiteral("Not an IPv4 address.");
    if (type == QLatin1String("AAAA") && !ip::isIPv6(value))
        return QStringLiteral("Not an IPv6 address.");
    // The priority is checked for MX alone, so unusable text left in that field does not block
    // saving another type.
    if (type != QLatin1String("MX"))
        return std::nullopt;
    const std::optional<qint64> p = parsePriority(priority);
    if (!p || *p < 0 || *p > 65535)
        return QStringLiteral("Priority must be a number from 0 to 65535.");
    return std::nullopt;
}

bool RecordForm::canSave(bool busy) const {
    return !busy && !trimmedContent().isEmpty() && !problem();
}

// The comparison is by text, so typing a different name and then restoring the opening one gives
// the record's own name again. A new record has no `recordName` and gets the name as typed.
QString RecordForm::savedName() const {
    return recordName && name == openedName ? *recordName : name;
}

QString RecordForm::fullName(const QString& zoneName) const {
    return AppStore::fqdn(savedName(), zoneName);
}

AppStore::DNSDraft RecordForm::draft() const {
    AppStore::DNSDraft d;
    d.type = type;
    d.name = savedName();
    d.content = trimmedContent();
    d.ttl = ttl;
    d.proxied = proxied;
    // Text that does not parse becomes no priority.
    d.priority = parsePriority(priority);
    return d;
}
