#pragma once

// Sizes in bytes and counts of objects or operations, as Orvex reads and adds them: whole
// numbers, never negative, at most the largest qint64. A larger one counts as the largest and a
// sum stops there, so no total turns negative, infinite or not a number. The R2 listing's sizes
// and the R2 analytics' sizes and counts follow this one rule.

#include <QStringView>
#include <QtGlobal>

namespace sizes {

// ASCII digits and nothing else, at most the largest qint64 (a larger number counts as that);
// anything else, a sign, a fraction or an exponent included, is 0.
qint64 fromText(QStringView text);

// A number's whole value, at most the largest qint64 (a larger one, infinity included, counts
// as that); a negative number, one with a fraction and NaN are 0.
qint64 fromNumber(double value);

// The sum of two sizes, at most the largest qint64.
qint64 add(qint64 a, qint64 b);

} // namespace sizes
