#pragma once

#include <QString>

#include <optional>

// Text helpers of the screens.
namespace salon {

// Removes leading and trailing spaces (only spaces: other characters stay).
QString trimSpaces(const QString& text);

// A whole number from -32768 to 32767 written in decimal, with optional sign
// and surrounding spaces; nothing else (no fraction, no letters, no empty text).
std::optional<qint16> toWholeNumber(const QString& text);

} // namespace salon
