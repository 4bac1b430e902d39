/*
 * Reads a typed whole number by checking each character itself, then converting and range-checking
 * it.
 */
#include "runtime/text.h"

#include <limits>

namespace salon {

std::optional<qint16> toWholeNumber(const QString& text)
{
    const QString digits = trimSpaces(text);
    qsizetype i = 0;
    if (i < digits.size() && (digits.at(i) == QLatin1Char('-') || digits.at(i) == QLatin1Char('+')))
        ++i;
    if (i == digits.size())
        return std::nullopt;
    // Every character after the optional sign must be an ASCII digit, so "1.5", "1e3" or "1 2" are
    // refused.
    for (qsizetype j = i; j < digits.size(); ++j) {
        if (digits.at(j) < QLatin1Char('0') || digits.at(j) > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    // "40000" converts but is above 32767, so it gives nullopt.
    if (!ok || value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<qint16>(value);
}

} // namespace salon
