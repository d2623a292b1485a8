#pragma once

// Sizes in bytes, as Orvex reads and adds them: whole numbers, never negative, at most the
// largest qint64. A larger one counts as the largest and a sum stops there, so no total turns
// negative. The R2 listing's sizes and the folder sums made of them follow this one rule.

#include <QStringView>
#include <QtGlobal>

namespace sizes {

// ASCII digits and nothing else, at most the largest qint64 (a larger number counts as that);
// anything else, a sign, a fraction or an exponent included, is 0.
qint64 fromText(QStringView text);

// The sum of two sizes, at most the largest qint64.
qint64 add(qint64 a, qint64 b);

} // namespace sizes
