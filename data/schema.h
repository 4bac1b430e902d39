#pragma once

#include "data/settings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <concepts>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace salon::data {

class Connection;

// One thing a step does on one engine: a SQL statement, or C++ run on the
// step's connection, inside its transaction, for what SQL alone cannot do
// (filling a new column from the rows already stored, making a table again).
struct SchemaAction {
    SchemaAction(QString statement)
        : sql(std::move(statement))
    {
    }
    SchemaAction(void (*function)(Connection&))
        : code(function)
    {
    }

    QString sql;                         // empty for C++
    void (*code)(Connection&) = nullptr; // null for a statement
};

// What one engine does in a step: its actions, run in order. A script holds
// at least one action and has no empty default, so a step that leaves out an
// engine (or gives it `{}`) does not compile.
class SchemaScript {
public:
    template <std::convertible_to<SchemaAction>... More>
    SchemaScript(SchemaAction first, More... more)
        : m_actions{std::move(first), SchemaAction(std::move(more))...}
    {
    }

    auto begin() const { return m_actions.begin(); }
    auto end() const { return m_actions.end(); }

private:
    std::vector<SchemaAction> m_actions;
};

// One step of the schema: the version a database is at once it has run, and
// what it runs on each engine, side by side.
struct SchemaStep {
    int version;
    SchemaScript sqlite;
    SchemaScript postgres;

    const SchemaScript& on(Location::Kind kind) const { return kind == Location::Kind::Postgres ? postgres : sqlite; }
};

// Every step, oldest first (schema.cpp); the first makes the tables of
// version 1.
std::span<const SchemaStep> schemaSteps();

// The schema version this release makes and understands: the last step's.
int schemaVersion();

// Brings the database behind `connection` to version `target` (this release's
// schemaVersion() unless a test asks for an earlier one), step by step in one
// write transaction. A database made by a newer release is refused. The
// connection runs it on its first use of a location in this process.
void migrate(Connection& connection, const Location& location, int target = schemaVersion());

// Runs the steps after version `from` up to `to` on `connection`, for the
// engine `kind`, inside the caller's transaction; nothing is recorded.
void runSchemaSteps(Connection& connection, Location::Kind kind, int from, int to);

// One object of a database's schema as its engine describes it
// (Dialect::schemaObjects): its kind ("table", "column", "index", "trigger",
// "view"; on PostgreSQL also "constraint" and "function"), its name (a
// column's, a constraint's and a PostgreSQL trigger's "table.name") and its
// definition with its runs of white space made one space. On SQLite an
// index's or a trigger's definition is the statement that makes it.
struct SchemaObject {
    QString kind;
    QString name;
    QString definition;
};
using SchemaObjects = QList<SchemaObject>;

// An object from a row of one of Dialect::schemaObjects' queries.
SchemaObject schemaObject(const QStringList& row);

// The objects of the database behind `connection` (PostgreSQL: of its
// current schema).
SchemaObjects schemaObjects(Connection& connection);

// What this release's steps make on SQLite up to `version`, read from an
// empty in-memory database they have just been run on; with `firstRelease`,
// from one that held the first release's tables before (as a database that
// release made does: its "Age" has no CHECK). Made once per process.
const SchemaObjects& sqliteReference(int version, bool firstRelease);

// What differs between the objects `found` and those of the references:
// each object found that no reference has ("the table \"cards\""), each
// that has a definition none of them gives it ("the trigger \"X\" differs from
// this release's") and each of the first reference that is missing ("the
// trigger \"X\" is missing"), in that order. Empty when they agree.
QStringList schemaDifferences(const SchemaObjects& found, std::initializer_list<const SchemaObjects*> references);

// Makes sure the database at the configured location exists with its tables.
// The table operations do this themselves on their first use of a location;
// tests and benchmarks call it to prepare a database before they measure or
// look at it.
void ensureSchema();

} // namespace salon::data
