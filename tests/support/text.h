#pragma once

#include <QString>

namespace salon::test {

// `piece` repeated to exactly `length` UTF-16 units, never ending in half of a
// surrogate pair: a long value for the hostile-input tests.
QString repeatedText(const QString& piece, qsizetype length);

} // namespace salon::test
