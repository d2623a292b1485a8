/*
 * Turns text and doubles into sizes and adds them, stopping at the qint64 limits instead of
 * wrapping.
 */
#include "access/Sizes.h"

#include <cmath>
#include <limits>

namespace sizes {

namespace {

constexpr qint64 largest = std::numeric_limits<qint64>::max();

} // namespace

qint64 fromText(QStringView text) {
    if (text.isEmpty())
        return 0;
    qint64 value = 0;
    bool saturated = false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        // Once saturated, the loop still checks the remaining characters: twenty nines give the
        // largest value, but twenty nines and an "x" give 0.
        if (!saturated && (__builtin_mul_overflow(value, 10, &value) ||
                           __builtin_add_overflow(value, c.unicode() - u'0', &value)))
            saturated = true;
    }
    return saturated ? largest : value;
}

qint64 fromNumber(double value) {
    if (!(value >= 0)) // NaN too
        return 0;
    if (value >= 0x1p63) // the first double past the largest qint64
        return largest;
    if (std::trunc(value) != value)
        return 0;
    return static_cast<qint64>(value);
}

qint64 add(qint64 a, qint64 b) {
    qint64 sum = 0;
    // Overflow needs two operands of the same sign, so the sign of b alone tells which limit was
    // passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b < 0 ? std::numeric_limits<qint64>::min() : largest;
    return sum;
}

} // namespace sizes
