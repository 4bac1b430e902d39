#pragma once

#include "data/book.h"

#include <QString>

#include <functional>
#include <optional>

namespace salon {

// Makes a change of the appointment book from a screen: a booking, a status
// or a move. `attempt(false)` runs it; when a clash refuses it, the owner at
// the desk is asked whether to book over it (the question names the clash)
// and, after the owner-only check, `attempt(true)` runs it again; anyone
// else is shown the clash. Any other refusal is shown under `refusedTitle`.
// Returns the outcome of a change done, or nothing when it was refused,
// declined or the database failed (reported as every data call is).
std::optional<data::BookOutcome> changeBook(const std::function<data::BookOutcome(bool overbook)>& attempt,
                                            const QString& refusedTitle);

} // namespace salon
