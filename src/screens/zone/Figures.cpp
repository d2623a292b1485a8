#include "screens/zone/Figures.h"

namespace Figures {

QString percent(double value) {
    return Fmt::fixed(value, 1) + QLatin1Char('%');
}

QString signedFixed(double value, const QString& suffix) {
    const QString digits = Fmt::fixed(value, 1);
    if (digits == kDash)
        return kDash; // not a number
    // printf's "+" flag: a sign on every number, "-" already written for the negative ones.
    return (digits.startsWith(QLatin1Char('-')) ? digits : QLatin1Char('+') + digits) + suffix;
}

QString change(double current, double previous) {
    if (!(previous > 0))
        return kDash;
    return signedFixed((current - previous) / previous * 100, QStringLiteral("%"));
}

double cacheRate(const Totals& totals) {
    return totals.requests > 0 ? totals.cached / totals.requests * 100 : 0;
}

} // namespace Figures
