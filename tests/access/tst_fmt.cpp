/*
 * Checks the text that the Fmt functions make from numbers, dates, lifetimes in seconds and words.
 * The tests come mostly in pairs: a _data function declares columns and adds rows, and its partner
 * runs once per row and reads the columns by name with QFETCH, so names and types must agree on
 * both sides. fixed(), compact(), bytes() and grouped() change the process-wide default QLocale
 * before they call Fmt, and cleanup() puts back the one that initTestCase() saved. Rounding, sign
 * and unit choice differ between these four formats, and many rows hold those differences in
 * place.
 */
#include "access/Fmt.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// The whole text expected for NaN and the infinities: neither a sign nor a unit goes with it.
const QString kDash = QStringLiteral("\u2014");
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr qint64 kMinMs = std::numeric_limits<qint64>::min();
constexpr qint64 kMaxMs = std::numeric_limits<qint64>::max();

// The texts of compact() and bytes() must not depend on the locale: every row runs once under
// an English and once under a German default locale, where "," would be the decimal point.
const char* const kLocales[] = {"en_US", "de_DE"};

// Adds one row per entry of kLocales, all with the same expected text. The values are streamed as
// locale, x, expected, so the calling _data function must have declared those columns in that
// order first. The locale is also part of the row name, which keeps the rows apart in the test
// output. Whole numbers passed as x become double here, as the column type demands.
void addNumberRow(const char* name, double x, const QString& expected) {
    for (const char* locale : kLocales)
        QTest::addRow("%s [%s]", name, locale) << QString::fromLatin1(locale) << x << expected;
}

// A fixed noon in UTC stands in for the real clock, so the ages come out the same whenever and
// wherever the tests run.
QDateTime fixedNow() {
    return QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
}

} // namespace

class TestFmt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void fixed_data();
    void fixed();
    void compact_data();
    void compact();
    void bytes_data();
    void bytes();
    void grouped_data();
    void grouped();
    void hugeValuesWrittenInFull();
    void ago_data();
    void ago();
    void agoComparesMoments();
    void ttlLabel_data();
    void ttlLabel();
    void sslLabel_data();
    void sslLabel();
    void capitalized_data();
    void capitalized();
    void trimBlanks_data();
    void trimBlanks();

private:
    QLocale savedLocale;
};

void TestFmt::initTestCase() {
    // A default-constructed QLocale is a copy of the current default, so this has to run before
    // any test calls setDefault().
    savedLocale = QLocale();
}

void TestFmt::cleanup() {
    // QtTest calls this after each row, also after a failed one, so a locale set by one row does
    // not reach the next.
    QLocale::setDefault(savedLocale);
}

void TestFmt::fixed_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("expected");
    // 2.5 has an exact binary form, so this is a true tie and goes to the even neighbour 2, not to
    // 3.
    QTest::newRow("a half rounds to even like printf") << 2.5 << 0 << "2";
    // 1.25 is exact in binary too, again a tie: the even last digit gives 1.2.
    QTest::newRow("the binary value decides") << 1.25 << 1 << "1.2";
    QTest::newRow("a carry adds a digit") << 9.96 << 1 << "10.0";
    // The double nearest to 0.45 lies slightly above it, so this is no tie and the text moves away
    // from zero to -0.5.
    QTest::newRow("negative") << -0.45 << 1 << "-0.5";
    QTest::newRow("not a number") << std::nan("") << 1 << "\u2014";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0 << "\u2014";
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << 2 << "\u2014";
}

void TestFmt::fixed() {
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(QString, expected);
    // A German default would show up as a decimal comma if fixed() followed the locale; the
    // expected texts all have a point.
    QLocale::setDefault(QLocale(QLocale::German));
    QCOMPARE(Fmt::fixed(value, digits), expected);
}

void TestFmt::compact_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");

    addNumberRow("zero", 0, "0");
    addNumberRow("below a half", 999.4, "999");
    // The unit is chosen from the value before rounding: 999.5 is below 1000, so it gets no
    // suffix, and only then rounds to 1000.
    addNumberRow("half rounds up to 1000, not 1K", 999.5, "1000");
    // Below 1000 a half goes away from zero, unlike in fixed() and unlike the scaled values
    // further down, where a tie goes to the even digit.
    addNumberRow("small half away from zero", 2.5, "3");
    addNumberRow("negative half away from zero", -2.5, "-3");
    addNumberRow("small negative is 0, not -0", -0.4, "0");
    // A negative value is below the first threshold whatever its size, so it is written as a plain
    // whole number.
    addNumberRow("negative has no suffix", -1500, "-1500");
    addNumberRow("thousand", 1000, "1K");
    addNumberRow("one decimal", 1234, "1.2K");
    // 1250 / 1000 is exactly 1.25, a tie that printf rounding takes to the even 1.2; rounding half
    // up would give 1.3K.
    addNumberRow("printf rounding, not Qt's", 1250, "1.2K");
    // 999.999 rounds to 1000.0 after K has been chosen, and the text does not move on to 1M. The
    // ".0" is dropped, as for 1K.
    addNumberRow("rounds up to 1000K", 999999, "1000K");
    addNumberRow("million", 1e6, "1M");
    addNumberRow("one and a half million", 1.5e6, "1.5M");
    addNumberRow("just below a billion", 999999999, "1000M");
    addNumberRow("billion", 1e9, "1B");
    addNumberRow("two billion", 2e9, "2B");
    addNumberRow("billions with printf rounding", 1.25e9, "1.2B");
    // Billions are the last step, so the number before the B just grows: 1e15 / 1e9 is 1000000.
    addNumberRow("beyond the largest unit", 1e15, "1000000B");
    // The lowest qint64 is about -9.2e18, so a detour through a 64-bit integer could not hold this
    // value.
    addNumberRow("negative beyond 64 bits", -1e19, "-10000000000000000000");
    addNumberRow("NaN", kNaN, kDash);
    addNumberRow("infinity", kInf, kDash);
    addNumberRow("minus infinity", -kInf, kDash);
}

void TestFmt::compact() {
    QFETCH(QString, locale);
    QFETCH(double, x);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(Fmt::compact(x), expected);
}

void TestFmt::bytes_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");

    addNumberRow("zero", 0, "0 B");
    // Under 1000 bytes() cuts the fraction off, where compact() would round 999.9 up to 1000.
    addNumberRow("truncated below a kilobyte", 999.9, "999 B");
    addNumberRow("small negative is 0, not -0", -0.5, "0 B");
    addNumberRow("negative has no unit", -1500, "-1500 B");
    addNumberRow("kilobyte", 1000, "1 KB");
    // KB, MB and TB are written without decimals and ties go to the even number: 1.5 becomes 2
    // here, and 2.5 MB below becomes 2 as well.
    addNumberRow("kilobytes without decimal", 1500, "2 KB");
    addNumberRow("rounds up to 1000 KB", 999999, "1000 KB");
    addNumberRow("megabyte", 1e6, "1 MB");
    addNumberRow("printf rounding, not Qt's", 2.5e6, "2 MB");
    addNumberRow("hundreds of megabytes", 1.23e8, "123 MB");
    // Gigabytes below 100 have one decimal, and its zero is kept, whereas compact() drops it.
    addNumberRow("gigabyte keeps .0", 1e9, "1.0 GB");
    addNumberRow("gigabytes with decimal", 1.5e9, "1.5 GB");
    addNumberRow("gigabytes with printf rounding", 1.25e9, "1.2 GB");
    // The number of decimals is settled before rounding: 99.96 is below 100 and gets one decimal,
    // which makes it 100.0. The next row starts at exactly 100 and gets none.
    addNumberRow("below 100 rounds to 100.0", 99.96e9, "100.0 GB");
    addNumberRow("100 gigabytes without decimal", 1e11, "100 GB");
    addNumberRow("terabyte", 1e12, "1 TB");
    addNumberRow("terabytes without decimal", 1.5e12, "2 TB");
    addNumberRow("terabytes with printf rounding", 2.5e12, "2 TB");
    addNumberRow("beyond the largest unit", 1e19, "10000000 TB");
    addNumberRow("negative beyond 64 bits", -1e19, "-10000000000000000000 B");
    addNumberRow("NaN", kNaN, kDash);
    addNumberRow("infinity", kInf, kDash);
    addNumberRow("minus infinity", -kInf, kDash);
}

void TestFmt::bytes() {
    QFETCH(QString, locale);
    QFETCH(double, x);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(Fmt::bytes(x), expected);
}

void TestFmt::grouped_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");

    // The expected text differs by locale here, so each row names a single locale instead of
    // running through kLocales.
    const auto row = [](const char* name, const char* locale, double x, const QString& expected) {
        QTest::addRow("%s [%s]", name, locale) << QString::fromLatin1(locale) << x << expected;
    };
    row("zero", "en_US", 0, "0");
    row("zero", "de_DE", 0, "0");
    row("below a thousand", "en_US", 999, "999");
    row("thousands", "en_US", 1234, "1,234");
    row("thousands", "de_DE", 1234, "1.234");
    row("million", "en_US", 1e6, "1,000,000");
    row("million", "de_DE", 1e6, "1.000.000");
    // The two ties meet at one number: 1234567.5 goes up and 1234568.5 goes down, both to the even
    // 1234568.
    row("fraction rounded half to even, up", "en_US", 1234567.5, "1,234,568");
    row("fraction rounded half to even, down", "de_DE", 1234568.5, "1.234.568");
    row("small half to even", "en_US", 2.5, "2");
    // Rounding comes before grouping: 999.6 has three whole digits, but the 1000 it turns into
    // needs a separator.
    row("rounds up into a group", "de_DE", 999.6, "1.000");
    row("negative", "en_US", -1234567, "-1,234,567");
    row("negative half to even", "en_US", -2.5, "-2");
    row("small negative is 0, not -0", "de_DE", -0.4, "0");
    row("beyond 64 bits", "en_US", 1e20, "100,000,000,000,000,000,000");
    row("beyond 64 bits", "de_DE", -1e20, "-100.000.000.000.000.000.000");
    // Locales whose minimum grouping is two: a four-digit number has no separator, every
    // longer one has all of its separators.
    const QString nbsp = QStringLiteral("\u00A0");
    row("four digits", "es_ES", 1000, "1000");
    row("five digits", "es_ES", 10000, "10.000");
    row("million", "es_ES", 1e6, "1.000.000");
    row("seven digits", "es_ES", 1234567, "1.234.567");
    row("negative billion", "es_ES", -1e9, "-1.000.000.000");
    row("thirteen digits", "es_ES", 1234567890123.0, "1.234.567.890.123");
    row("eight digits need no repair", "es_ES", 12345678, "12.345.678");
    for (const char* locale : {"pl_PL", "pt_PT", "bg_BG", "lv_LV"}) {
        row("four digits", locale, 1234, "1234");
        row("million", locale, 1e6, "1" + nbsp + "000" + nbsp + "000");
        row("negative seven digits", locale, -1234567, "-1" + nbsp + "234" + nbsp + "567");
    }
    row("million", "et_EE", 1e6, "1" + nbsp + "000" + nbsp + "000");
    // Estonian writes its minus as U+2212, so the sign must come from the locale and not be a
    // fixed ASCII hyphen.
    row("negative million", "et_EE", -1e6, "\u22121" + nbsp + "000" + nbsp + "000");
    // Indian grouping takes three digits at the end and then pairs, so separators cannot simply be
    // placed every three digits.
    row("million", "en_IN", 1e6, "10,00,000");
    row("ten million", "en_IN", 1e7, "1,00,00,000");
    // Digits are localised as well: the text consists of Arabic-Indic digits with U+066C between
    // the groups.
    row("million", "ar_EG", 1e6, "\u0661\u066C\u0660\u0660\u0660\u066C\u0660\u0660\u0660");
    row("NaN", "en_US", kNaN, kDash);
    row("infinity", "de_DE", kInf, kDash);
    row("minus infinity", "en_US", -kInf, kDash);
}

void TestFmt::grouped() {
    QFETCH(QString, locale);
    QFETCH(double, x);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(Fmt::grouped(x), expected);
}

// The largest doubles are written with every digit, without exponent and without truncation.
void TestFmt::hugeValuesWrittenInFull() {
    const QString largest = QString::number(kMax, 'f', 0);
    // The largest double is about 1.8e308, which takes 309 digits; this makes sure the reference
    // text is complete before it is compared with anything.
    QCOMPARE(largest.size(), 309);

    // Negative values are not scaled, so the whole number appears in both formats.
    QCOMPARE(Fmt::compact(-kMax), QLatin1Char('-') + largest);
    QCOMPARE(Fmt::bytes(-kMax), QLatin1Char('-') + largest + QLatin1String(" B"));

    // The quotient is itself rounded to a double, so its seventeenth digit is not that of kMax
    // (…157): dividing by 1e9 leads to …156, and dividing by 1e12 for the terabytes leads to …158.
    const QString billions = Fmt::compact(kMax);
    QVERIFY2(billions.startsWith(QLatin1String("17976931348623156")), qPrintable(billions));
    QVERIFY2(billions.endsWith(QLatin1String("B")), qPrintable(billions));
    QCOMPARE(billions.size(), 300 + 1); // 300 digits of the quotient, ".0" dropped, "B"

    const QString terabytes = Fmt::bytes(kMax);
    QVERIFY2(terabytes.startsWith(QLatin1String("17976931348623158")), qPrintable(terabytes));
    QVERIFY2(terabytes.endsWith(QLatin1String(" TB")), qPrintable(terabytes));
    // kMax / 1e12 is about 1.8e296, which has 297 digits; the other three characters are the space
    // and "TB".
    QCOMPARE(terabytes.size(), 297 + 3);
}

void TestFmt::ago_data() {
    QTest::addColumn<bool>("hasDate");
    QTest::addColumn<qint64>("msAgo");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no date") << false << qint64(0) << "never";
    QTest::newRow("now") << true << qint64(0) << "just now";
    QTest::newRow("4.9 s") << true << qint64(4'900) << "just now";
    // Five seconds is the first age with a number. From there the age is cut to whole units, not
    // rounded: 59.9 s stays 59s, and 3599 s is 59m.
    QTest::newRow("5 s") << true << qint64(5'000) << "5s ago";
    QTest::newRow("59.9 s") << true << qint64(59'900) << "59s ago";
    QTest::newRow("60 s") << true << qint64(60'000) << "1m ago";
    QTest::newRow("3599 s") << true << qint64(3'599'000) << "59m ago";
    QTest::newRow("3600 s") << true << qint64(3'600'000) << "1h ago";
    QTest::newRow("86399 s") << true << qint64(86'399'000) << "23h ago";
    QTest::newRow("86400 s") << true << qint64(86'400'000) << "1d ago";
    // Days are the largest unit, so a year is still counted in days.
    QTest::newRow("a year") << true << qint64(365LL * 86'400'000) << "365d ago";
    // A date after now has a negative age and reads "just now" however far ahead it lies.
    QTest::newRow("4.9 s in the future") << true << qint64(-4'900) << "just now";
    QTest::newRow("an hour in the future") << true << qint64(-3'600'000) << "just now";
}

void TestFmt::ago() {
    QFETCH(bool, hasDate);
    QFETCH(qint64, msAgo);
    QFETCH(QString, expected);
    const QDateTime now = fixedNow();
    // msAgo is subtracted, so a negative value gives a date in the future. Without a date the
    // optional stays empty, which is a different input from an invalid QDateTime.
    const std::optional<QDateTime> date =
        hasDate ? std::optional(now.addMSecs(-msAgo)) : std::nullopt;
    QCOMPARE(Fmt::ago(date, now), expected);
}

void TestFmt::agoComparesMoments() {
    const QDateTime now = fixedNow();

    // The same moment written with another offset: the age counts moments, not wall clocks.
    const QDateTime ahead = now.addSecs(-90).toOffsetFromUtc(2 * 3600);
    // 90 seconds before noon UTC is 11:58:30, written as 13:58:30 at +2 h and as 06:58:30 at -5 h.
    // Comparing clock readings would put the first in the future and the second five hours back.
    QCOMPARE(Fmt::ago(ahead, now), QStringLiteral("1m ago"));
    const QDateTime behind = now.addSecs(-90).toOffsetFromUtc(-5 * 3600);
    QCOMPARE(Fmt::ago(behind, now), QStringLiteral("1m ago"));

    // An invalid date marks no moment.
    QCOMPARE(Fmt::ago(QDateTime(), now), QStringLiteral("never"));

    // Dates at the two ends of the range are further apart than 64 bits of milliseconds hold.
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(kMinMs, Qt::UTC);
    const QDateTime last = QDateTime::fromMSecsSinceEpoch(kMaxMs, Qt::UTC);
    // An invalid date would read "never", so a failure is caught here before it can blur the
    // comparisons below.
    QVERIFY(first.isValid() && last.isValid());
    // The true distance is nearly 2^64 ms, about 213503982334 days. Capped at 2^63 - 1 ms and
    // divided by 86400000 it gives 106751991167.
    QCOMPARE(Fmt::ago(first, last), QStringLiteral("106751991167d ago"));
    // With the arguments swapped the date lies after now; a wrapped difference could come out
    // positive and show an age.
    QCOMPARE(Fmt::ago(last, first), QStringLiteral("just now"));
    // Beyond 64 bits the difference saturates: still a great many days, never a wrapped sign.
    QCOMPARE(Fmt::ago(first, fixedNow()), QStringLiteral("106751991167d ago"));
    QCOMPARE(Fmt::ago(last, fixedNow()), QStringLiteral("just now"));
}

void TestFmt::ttlLabel_data() {
    QTest::addColumn<qint64>("ttl");
    QTest::addColumn<QString>("expected");

    // 1 and everything below it reads "Auto"; the first lifetime shown as a number is 2.
    QTest::newRow("automatic") << qint64(1) << "Auto";
    QTest::newRow("zero") << qint64(0) << "Auto";
    QTest::newRow("negative") << qint64(-5) << "Auto";
    QTest::newRow("lowest") << std::numeric_limits<qint64>::min() << "Auto";
    QTest::newRow("two seconds") << qint64(2) << "2s";
    QTest::newRow("59 seconds") << qint64(59) << "59s";
    QTest::newRow("a minute") << qint64(60) << "1m";
    // A larger unit is used only if it divides the value without remainder, so nothing is lost: 90
    // stays in seconds, and 5400 below is 90 whole minutes but not whole hours.
    QTest::newRow("not whole minutes") << qint64(90) << "90s";
    QTest::newRow("59 minutes") << qint64(3540) << "59m";
    QTest::newRow("an hour") << qint64(3600) << "1h";
    QTest::newRow("not whole hours") << qint64(5400) << "90m";
    // Hours are the largest unit, so there is no "1d".
    QTest::newRow("a day in hours") << qint64(86400) << "24h";
    QTest::newRow("a week in hours") << qint64(604800) << "168h";
    QTest::newRow("highest") << std::numeric_limits<qint64>::max() << "9223372036854775807s";
    // The highest qint64 leaves 1807 when divided by 3600. Taking that off gives
    // 9223372036854774000, which is exactly 2562047788015215 hours.
    QTest::newRow("highest whole hours")
        << qint64(std::numeric_limits<qint64>::max() - 1807) << "2562047788015215h";
}

void TestFmt::ttlLabel() {
    QFETCH(qint64, ttl);
    QFETCH(QString, expected);
    QCOMPARE(Fmt::ttlLabel(ttl), expected);
}

void TestFmt::sslLabel_data() {
    QTest::addColumn<QString>("ssl");
    QTest::addColumn<QString>("expected");

    QTest::newRow("strict") << "strict"
                            << "Full (strict)";
    QTest::newRow("full") << "full"
                          << "Full";
    QTest::newRow("flexible") << "flexible"
                              << "Flexible";
    QTest::newRow("off") << "off"
                         << "Off";
    QTest::newRow("unknown") << ""
                             << "SSL";
    // Only the exact lower-case spelling gets the special label; this one falls through to plain
    // capitalisation.
    QTest::newRow("case-sensitive match") << "Strict"
                                          << "Strict";
    QTest::newRow("upper case is not off") << "OFF"
                                           << "Off";
    QTest::newRow("other mode") << "origin"
                                << "Origin";
    QTest::newRow("each word") << "full strict"
                               << "Full Strict";
    QTest::newRow("rest lower case") << "fULL  sTRICT"
                                     << "Full  Strict";
    QTest::newRow("tab separates words") << "a\tb"
                                         << "A\tB";
    QTest::newRow("underscore starts a word") << "origin_PULL"
                                              << "Origin_Pull";
    QTest::newRow("a real mode with an underscore") << "origin_pull"
                                                    << "Origin_Pull";
    QTest::newRow("hyphen starts a word") << "full-strict"
                                          << "Full-Strict";
    // A digit does not use up the capital: the letter after it still counts as the start of a
    // word.
    QTest::newRow("a digit starts a word") << "3rd"
                                           << "3Rd";
    // Apostrophe, full stop and colon sit inside a word, so the letter after them is lowered.
    QTest::newRow("apostrophe does not") << "DON'T"
                                         << "Don't";
    QTest::newRow("full stop does not") << "a.b"
                                        << "A.b";
    QTest::newRow("colon does not") << "x:Y"
                                    << "X:y";
    // The word has had no letter yet when the apostrophe passes, so the capital is still due.
    QTest::newRow("leading apostrophe: the letter after it") << "'tis"
                                                             << "'Tis";
    // The accent is a character of its own here (e followed by U+0301). It must not end the word,
    // or the T would stay a capital.
    QTest::newRow("combining mark does not")
        << QString::fromUtf8("e\u0301TE") << QString::fromUtf8("E\u0301te");
    QTest::newRow("leading space kept") << " off"
                                        << " Off";
    QTest::newRow("non-ASCII letters")
        << QString::fromUtf8("éLAN ÖL") << QString::fromUtf8("Élan Öl");
    // These letters take two UTF-16 units each, so case has to be mapped by code point; a single
    // surrogate has no upper case.
    QTest::newRow("outside the BMP") << QString::fromUtf8("𐐨𐐨 x") << QString::fromUtf8("𐐀𐐨 X");
}

void TestFmt::sslLabel() {
    QFETCH(QString, ssl);
    QFETCH(QString, expected);
    QCOMPARE(Fmt::sslLabel(ssl), expected);
}

// The words sslLabel() names itself are capitalised like any other here (the rules of words
// are sslLabel's rows above).
void TestFmt::capitalized_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty stays empty") << ""
                                       << "";
    // sslLabel() turns this same word into "Full (strict)"; capitalized() knows no such
    // exceptions.
    QTest::newRow("a word sslLabel names") << "strict"
                                           << "Strict";
    QTest::newRow("off") << "off"
                         << "Off";
    QTest::newRow("a zone status") << "initializing"
                                   << "Initializing";
    QTest::newRow("upper case") << "PENDING"
                                << "Pending";
    QTest::newRow("two words") << "read only"
                               << "Read Only";
}

void TestFmt::capitalized() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Fmt::capitalized(text), expected);
}

// The rule a DNS name, a purge line and a profile name are trimmed by: blanks go, line breaks stay.
void TestFmt::trimBlanks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Blanks are taken from the two ends only; the one between a and b stays.
    QTest::newRow("spaces and tabs") << " \t a b \t "
                                     << "a b";
    QTest::newRow("no-break and ideographic spaces") << QStringLiteral("\u00a0x\u3000") << "x";
    QTest::newRow("only blanks") << " \t\u00a0"
                                 << "";
    // QString::trimmed() would remove these line breaks too, so it cannot stand in for
    // trimBlanks().
    QTest::newRow("line breaks stay") << "\nx\r\n"
                                      << "\nx\r\n";
    // U+2028 counts as a line break, not as a blank: the spaces around it go and it stays.
    QTest::newRow("line separator stays") << QStringLiteral(" \u2028 ") << QStringLiteral("\u2028");
    QTest::newRow("empty") << ""
                           << "";
}

void TestFmt::trimBlanks() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Fmt::trimBlanks(text), expected);
}

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include that follows
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestFmt)
#include "tst_fmt.moc"
