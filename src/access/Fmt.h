#pragma once

// Display formatters shared by every screen. Numbers written with a decimal use "." in every
// locale and printf's rounding; only grouped() follows the user's locale.

#include <QDateTime>
#include <QString>

#include <optional>

namespace Fmt {

// printf's "%.<digits>f" in the C locale: "." as the decimal point in every locale, and the
// rounding of the exact binary value that printf uses (2.5 -> "2", 1.25 -> "1.2"); an em dash
// for a value that is not a finite number.
QString fixed(double value, int digits);

// Counts with K, M and B suffixes: 1234 -> "1.2K".
QString compact(double x);
// Counts with the current locale's grouping separators and no fraction digits.
QString grouped(double x);
// Sizes in decimal units: 1.5e9 -> "1.5 GB".
QString bytes(double x);
// The age of a moment relative to `now`: "just now", "5s ago", "3m ago", "2h ago", "4d ago",
// or "never" without a date.
QString ago(const std::optional<QDateTime>& date,
            const QDateTime& now = QDateTime::currentDateTimeUtc());
// A DNS record's TTL in seconds: "Auto", "1h", "5m", "90s".
QString ttlLabel(qint64 ttl);
// A zone's SSL mode as the overview names it: "Full (strict)", "Flexible", ...
QString sslLabel(const QString& ssl);
// The first letter of each word upper case, the other letters lower case: "healthy" ->
// "Healthy", "origin_pull" -> "Origin_Pull".
QString capitalized(const QString& text);
// The text with its blanks cut at both ends: tabs and space separators (the space, the no-break
// space, ...). Line breaks of every kind stay.
QString trimBlanks(const QString& text);

} // namespace Fmt
