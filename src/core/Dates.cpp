// The store's date forms. Qt's own ISO reader accepts more than these forms (no offset, which it
// reads as local time; an optional fraction), so each form is read by a strict pattern first.

#include "core/AppStore.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

// Reads one of two forms that exclude each other: with `fraction` set a text without a fraction is
// refused, otherwise a text with one is. The result is in UTC.
std::optional<QDateTime> readIso(QStringView text, bool fraction) {
    static const QRegularExpression plain(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})"
                       "(Z|[+-]\\d{2}:\\d{2})$"));
    static const QRegularExpression frac(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})\\.(\\d{1,9})"
                       "(Z|[+-]\\d{2}:\\d{2})$"));
    const QRegularExpressionMatch m = (fraction ? frac : plain).match(text.toString());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int ms = 0;
    // Digits beyond the third are cut, not rounded, and a short fraction is filled up on the
    // right: "5" gives 500 ms, "123987" gives 123.
    if (fraction)
        ms = m.captured(7).left(3).leftJustified(3, u'0').toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    // The pattern only counts digits, so month 13, 30 February or hour 24 get this far and are
    // refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QString zone = m.captured(fraction ? 8 : 7);
    int offset = 0;
    if (zone != QLatin1String("Z")) {
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // Seconds east of UTC: "-05:30" gives -(5 * 60 + 30) * 60 = -19800, so 10:00 there becomes
        // 15:30 UTC.
        offset = (hours * 60 + minutes) * 60 * (zone.startsWith(u'-') ? -1 : 1);
    }
    const QDateTime local(date, time, QTimeZone(offset));
    // An offset such as +23:00 passes the check above but is beyond what QTimeZone supports, which
    // leaves the date-time invalid.
    if (!local.isValid())
        return std::nullopt;
    return local.toUTC();
}

} // namespace

QString AppStore::isoFmt(const QDateTime& date) {
    // The Z is literal text, so without the conversion a local time would be labelled as UTC.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

QString AppStore::isoFracFmt(const QDateTime& date) {
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz'Z'"));
}

QString AppStore::dayFmt(const QDateTime& date) {
    // The day in UTC: 00:30 on 1 May at +02:00 gives 30 April.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QDateTime> AppStore::parseIso(QStringView text) {
    return readIso(text, false);
}

std::optional<QDateTime> AppStore::parseIsoFrac(QStringView text) {
    return readIso(text, true);
}

std::optional<QDateTime> AppStore::parseDay(QStringView text) {
    static const QRegularExpression day(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch m = day.match(text.toString());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    // Midnight UTC, so dayFmt gives the same day back.
    return QDateTime(date, QTime(0, 0), QTimeZone::utc());
}

std::optional<QDateTime> AppStore::parse(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    // No text fits two of the forms, so the order of the attempts doesn't affect the result.
    if (auto d = parseIso(*text))
        return d;
    if (auto d = parseIsoFrac(*text))
        return d;
    return parseDay(*text);
}
