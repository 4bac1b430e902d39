#include "runtime/text.h"

#include <limits>

namespace salon {

QString trimSpaces(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

std::optional<qint16> toWholeNumber(const QString& text)
{
    const QString digits = trimSpaces(text);
    qsizetype i = 0;
    if (i < digits.size() && (digits.at(i) == QLatin1Char('-') || digits.at(i) == QLatin1Char('+')))
        ++i;
    if (i == digits.size())
        return std::nullopt;
    for (qsizetype j = i; j < digits.size(); ++j) {
        if (digits.at(j) < QLatin1Char('0') || digits.at(j) > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<qint16>(value);
}

} // namespace salon
