/*
 * Builds long test strings by repeating a piece, cutting to length, and replacing a trailing high
 * surrogate with "x".
 */
#include "tests/support/text.h"

namespace salon::test {

QString repeatedText(const QString& piece, qsizetype length)
{
    QString text;
    while (text.size() < length)
        text += piece;
    text.truncate(length);
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.back() = u'x';
    return text;
}

} // namespace salon::test
