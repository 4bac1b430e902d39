#pragma once

namespace salon::data {

// Makes sure the database at the configured location exists with its tables.
// The table operations do this themselves on their first use of a location;
// tests and benchmarks call it to prepare a database before they measure or
// look at it.
void ensureSchema();

} // namespace salon::data
