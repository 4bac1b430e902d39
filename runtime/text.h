#pragma once

#include "base/text.h"

#include <QString>

#include <optional>

// Text helpers of the screens.
namespace salon {

// Screens trim what is typed as the import trims what it reads.
using base::trimSpaces;

// A whole number from -32768 to 32767 written in decimal, with optional sign
// and surrounding spaces; nothing else (no fraction, no letters, no empty text).
std::optional<qint16> toWholeNumber(const QString& text);

} // namespace salon
