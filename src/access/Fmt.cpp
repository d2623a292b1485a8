#include "access/Fmt.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace Fmt {

namespace {

// What a formatter shows for a value that is not a finite number.
const QString kNotANumber = QStringLiteral("\u2014");

// A finite whole number written in decimal without grouping. The value stays a double: a
// conversion to a 64-bit integer would be undefined beyond its range, while "%.0f" of a whole
// double writes exactly its digits. Adding 0.0 turns -0.0 (from rounding -0.4, say) into 0.
QString integer(double whole) {
    return fixed(whole + 0.0, 0);
}

// "%.1f" of the quotient, a trailing ".0" dropped, then the suffix.
QString scaled(double x, double size, const char* suffix) {
    QString text = fixed(x / size, 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text + QLatin1String(suffix);
}

// The number of digits between two of the locale's separators, or 0 when a 19-digit number
// shows fewer than two of them.
qsizetype groupSize(const QLocale& locale, const QString& separator) {
    const QStringList parts = locale.toString(1e18, 'f', 0).split(separator);
    return parts.size() >= 3 ? parts.at(1).toUcs4().size() : 0;
}

// Qt 6.4 leaves out the first separator where the leading group would be a single digit in the
// locales whose minimum grouping is two (es_ES writes a million "1000.000"). The separators Qt
// did write show the group size; a leading run of digits longer than that is split the same way.
QString regroupLeadingDigits(const QString& text, const QLocale& locale) {
    const QString separator = locale.groupSeparator();
    const qsizetype first = separator.isEmpty() ? -1 : text.indexOf(separator);
    if (first < 0)
        return text;
    const qsizetype size = groupSize(locale, separator);
    // Code points, so that digits outside the BMP count as one each.
    const QList<uint> head = text.left(first).toUcs4();
    qsizetype start = head.size();
    while (start > 0 && QChar::isDigit(head.at(start - 1)))
        --start;
    const qsizetype digits = head.size() - start;
    if (size <= 0 || digits <= size)
        return text;

    QString out;
    for (qsizetype i = 0; i < head.size(); ++i) {
        if (i > start && (head.size() - i) % size == 0)
            out += separator;
        out += QChar::fromUcs4(head.at(i));
    }
    return out + text.mid(first);
}

// Unicode's Case_Ignorable property: marks, format characters, modifier letters and symbols,
// and the apostrophes, full stops and colons that may stand inside a word.
bool caseIgnorable(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Letter_Modifier:
    case QChar::Symbol_Modifier:
        return true;
    default:
        break;
    }
    static constexpr char32_t inWord[] = {0x0027, 0x002E, 0x003A, 0x00B7, 0x0387, 0x055F,
                                          0x05F4, 0x2018, 0x2019, 0x2024, 0x2027, 0xFE13,
                                          0xFE52, 0xFE55, 0xFF07, 0xFF0E, 0xFF1A};
    return std::find(std::begin(inWord), std::end(inWord), c) != std::end(inWord);
}

} // namespace

// Qt's own number formatting rounds halves away from zero and is therefore not used here. The
// buffer holds the longest finite double written in full (309 digits) with its sign and fraction.
QString fixed(double value, int digits) {
    if (!std::isfinite(value))
        return kNotANumber; // to_chars would write "nan" or "inf"
    std::array<char, 400> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, digits);
    if (error != std::errc{})
        return kNotANumber;
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

QString compact(double x) {
    if (!std::isfinite(x))
        return kNotANumber;
    if (x >= 1e9)
        return scaled(x, 1e9, "B");
    if (x >= 1e6)
        return scaled(x, 1e6, "M");
    if (x >= 1e3)
        return scaled(x, 1e3, "K");
    // std::round rounds halves away from zero: 999.5 -> 1000, -2.5 -> -3.
    return integer(std::round(x));
}

QString grouped(double x) {
    if (!std::isfinite(x))
        return kNotANumber;
    // Round half to even first (the default rounding mode), so that the locale only inserts its
    // separators into a whole number and its own rounding never comes into play.
    const double whole = std::nearbyint(x) + 0.0;
    const QLocale locale;
    const QString text = locale.toString(whole, 'f', 0);
    if (text.isEmpty())
        return integer(std::trunc(x));
    return regroupLeadingDigits(text, locale);
}

QString bytes(double x) {
    if (!std::isfinite(x))
        return kNotANumber;
    struct Unit {
        const char* name;
        double size;
    };
    static constexpr std::array<Unit, 4> units{{
        {"TB", 1e12},
        {"GB", 1e9},
        {"MB", 1e6},
        {"KB", 1e3},
    }};
    for (const Unit& unit : units) {
        if (unit.size > x)
            continue;
        const double v = x / unit.size;
        // Only gigabytes below 100 carry a decimal: 1.5 GB, but 2 MB and 2 TB for 1.5.
        const bool decimal = v < 100 && qstrcmp(unit.name, "GB") == 0;
        return fixed(v, decimal ? 1 : 0) + QLatin1Char(' ') + QLatin1String(unit.name);
    }
    return integer(std::trunc(x)) + QLatin1String(" B");
}

QString ago(const std::optional<QDateTime>& date, const QDateTime& now) {
    // An invalid date marks no moment, and an invalid "now" gives no age to measure.
    if (!date || !date->isValid() || !now.isValid())
        return QStringLiteral("never");
    // The difference of two dates at the far ends of the range does not fit 64 bits; it then
    // saturates, which keeps its sign and still reads as "just now" or a great many days.
    qint64 ms = 0;
    if (__builtin_sub_overflow(now.toMSecsSinceEpoch(), date->toMSecsSinceEpoch(), &ms))
        ms = now > *date ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    const qint64 s = ms / 1000; // truncates toward zero: 4.9 s -> 4
    if (s < 5)
        return QStringLiteral("just now");
    if (s <= 59)
        return QString::number(s) + QLatin1String("s ago");
    if (s <= 3599)
        return QString::number(s / 60) + QLatin1String("m ago");
    if (s <= 86399)
        return QString::number(s / 3600) + QLatin1String("h ago");
    return QString::number(s / 86400) + QLatin1String("d ago");
}

QString ttlLabel(qint64 ttl) {
    // 1 is the API's "automatic"; 0 and negative values are shown the same way.
    if (ttl < 2)
        return QStringLiteral("Auto");
    if (ttl % 3600 == 0)
        return QString::number(ttl / 3600) + QLatin1Char('h');
    if (ttl % 60 == 0)
        return QString::number(ttl / 60) + QLatin1Char('m');
    return QString::number(ttl) + QLatin1Char('s');
}

QString sslLabel(const QString& ssl) {
    if (ssl == QLatin1String("strict"))
        return QStringLiteral("Full (strict)");
    if (ssl == QLatin1String("full"))
        return QStringLiteral("Full");
    if (ssl == QLatin1String("flexible"))
        return QStringLiteral("Flexible");
    if (ssl == QLatin1String("off"))
        return QStringLiteral("Off");
    if (ssl.isEmpty())
        return QStringLiteral("SSL");
    return capitalized(ssl);
}

QString capitalized(const QString& text) {
    // The first letter of each word upper case, the other letters lower case. A word ends at
    // every character that is neither a letter nor case-ignorable, so "origin_pull" gives
    // "Origin_Pull" and "3rd" gives "3Rd", while an apostrophe or a combining mark stays inside
    // its word. Whole code points are cased (a surrogate pair stays together), and a letter
    // whose upper case is longer, such as "ß", expands.
    QString label;
    label.reserve(text.size());
    bool inWord = false;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype length =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? 2
                : 1;
        const QString codePoint = text.mid(i, length);
        label += inWord ? codePoint.toLower() : codePoint.toUpper();
        const char32_t c = codePoint.toUcs4().value(0);
        if (QChar::isLetter(c))
            inWord = true;
        else if (!caseIgnorable(c))
            inWord = false;
        i += length;
    }
    return label;
}

QString trimBlanks(const QString& text) {
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

} // namespace Fmt
