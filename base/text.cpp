/*
 * Trims spaces at the two ends only, and makes stored text printable by writing control characters
 * and bidirectional formatting characters as escapes. printable and printableLines share one
 * escaper; they differ only in whether "\n" stays.
 */
#include "base/text.h"

namespace salon::base {

QString trimSpaces(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // For "  ab " first ends at 2 and last at 4, giving "ab"; for a text of only spaces first
    // meets last and the result is empty.
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    return text.mid(first, last - first);
}

namespace {

bool isHidden(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

QString escaped(const QString& text, bool keepLineEnds)
{
    // A first pass counts what must be escaped; when nothing is, the input is returned without
    // building a copy.
    qsizetype hidden = 0;
    for (const QChar c : text)
        hidden += isHidden(c.unicode()) && !(keepLineEnds && c == u'\n') ? 1 : 0;
    if (hidden == 0)
        return text;
    QString visible;
    visible.reserve(text.size() + hidden * 5);
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (!isHidden(code) || (keepLineEnds && c == u'\n'))
            visible += c;
        else if (code <= 0xff)
            visible += QStringLiteral("\\x%1").arg(int(code), 2, 16, QChar(u'0'));
        else
            visible += QStringLiteral("\\u%1").arg(int(code), 4, 16, QChar(u'0'));
    }
    return visible;
}

} // namespace

QString printable(const QString& text)
{
    return escaped(text, false);
}

QString printableLines(const QString& text)
{
    return escaped(text, true);
}

} // namespace salon::base
