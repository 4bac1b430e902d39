#pragma once

#include <functional>

namespace salon {

// Runs a screen's data call. A database failure is reported to the user
// ("Error connecting to the database: " and the description, titled "Database
// Error") and the screen carries on: returns false so that the handler can stop
// there, with everything typed still in its boxes. Only a database failure is
// caught here; wrap the data call alone, never a screen switch or a control
// lookup, so that a programming fault keeps its own uncaught-error report.
bool withDatabase(const std::function<void()>& dataCall);

} // namespace salon
