#pragma once

namespace salon::data {

class Connection;
struct Location;

// The schema version this release makes and understands.
int schemaVersion();

// Brings the database behind `connection` to schemaVersion(), step by step in
// one write transaction. A database made by a newer release is refused. The
// connection runs it on its first use of a location in this process.
void migrate(Connection& connection, const Location& location);

// Makes sure the database at the configured location exists with its tables.
// The table operations do this themselves on their first use of a location;
// tests and benchmarks call it to prepare a database before they measure or
// look at it.
void ensureSchema();

} // namespace salon::data
