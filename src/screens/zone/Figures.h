#pragma once

// How the zone screens write their figures: shares in percent, changes against the period
// before, and a period's cache hit rate. Decimals use printf's rounding and "." in every locale.

#include "access/Values.h"

#include <QString>

namespace Figures {

// What a figure shows while its data are not there.
inline const QString kDash = QStringLiteral("\u2014");

// "%.1f%%": 87.5%.
QString percent(double value);
// "%+.1f" followed by `suffix`: +2.3 pts, -0.4%, +0.0 pts.
QString signedFixed(double value, const QString& suffix);
// The change of a figure against the period before, "%+.1f%%"; "—" when the previous figure is
// not above 0.
QString change(double current, double previous);
// The cached share of the period's requests in percent; 0 without requests.
double cacheRate(const Totals& totals);

} // namespace Figures
