#pragma once

#include <QString>

namespace salon::base {

// Removes leading and trailing spaces, and only spaces: other characters stay.
// Sign-up and the login trim what is typed this way, and the import trims the
// old file's accounts the same, so every imported account can sign in.
QString trimSpaces(const QString& text);

} // namespace salon::base
