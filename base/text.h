#pragma once

#include <QString>

namespace salon::base {

// Removes leading and trailing spaces, and only spaces: other characters stay.
// Sign-up and the login trim what is typed this way, and the import trims the
// old file's accounts the same, so every imported account can sign in.
QString trimSpaces(const QString& text);

// A stored text as a terminal may be given it: every control character (C0,
// DEL and C1) and every bidirectional embedding, override or isolate
// (U+202A-U+202E, U+2066-U+2069) is written visibly instead, as "\x1b" for
// one up to U+00FF and "\u202e" for the others, so that a name cannot clear
// the screen, overwrite its line or turn the text around it. Everything else,
// a backslash too, stays as it is.
QString printable(const QString& text);

// The same for a whole report of lines: its own line ends ("\n") stay.
QString printableLines(const QString& text);

} // namespace salon::base
