#include "data/schema.h"

#include "data/connection.h"

#include <QVariant>

namespace salon::data {

namespace {

// One step of the schema. A database records the version it is at in
// "schema_version"; opening it runs every later step in order, all in one
// write transaction, so that it is either wholly migrated or not at all.
struct Migration {
    int version; // the version the database is at once this step has run
    void (*apply)(Connection& connection);
};

// Version 1: the salon's three tables, as the first release made them. A
// database made by that release has them already and no version recorded;
// the statements create only what is missing.
void createTables(Connection& connection)
{
    for (const QString& statement : connection.dialect().schema)
        connection.exec(statement);
}

// Version 2: what the day's takings report needs. New columns only, NULL in
// the rows stored before (the report shows them as "not recorded"):
// Booking."desk_user", Payment."booking_id", Payment."service" and
// Payment."desk_user"; and indexes on both tables' "created_at" and on
// Payment."booking_id".
void addDeskAndServiceColumns(Connection& connection)
{
    for (const QString& statement : connection.dialect().deskAndServiceColumns)
        connection.exec(statement);
}

const Migration kMigrations[] = {
    {1, createTables},
    {2, addDeskAndServiceColumns},
};

int recordedVersion(Connection& connection)
{
    connection.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"schema_version\" (\"version\" INTEGER NOT NULL)"));
    QSqlQuery& query = connection.prepare(QStringLiteral("SELECT MAX(\"version\") FROM \"schema_version\""));
    connection.exec(query);
    const int version = query.next() ? query.value(0).toInt() : 0;
    query.finish();
    return version;
}

} // namespace

int schemaVersion()
{
    return std::end(kMigrations)[-1].version;
}

void migrate(Connection& connection, const Location& location)
{
    const Dialect& dialect = connection.dialect();
    for (const QString& statement : dialect.schemaPrologue)
        connection.exec(statement);
    WriteTransaction transaction(connection);
    for (const QString& statement : dialect.schemaLock)
        connection.exec(statement);
    const int found = recordedVersion(connection);
    if (found > schemaVersion())
        throw DatabaseError(errnum::CannotConnect,
                            QStringLiteral("Cannot open the salon database at %1: it was made by a newer release of "
                                           "this application (schema version %2; this release knows up to %3)")
                                .arg(location.display())
                                .arg(found)
                                .arg(schemaVersion()));
    for (const Migration& step : kMigrations) {
        if (step.version > found)
            step.apply(connection);
    }
    if (found < schemaVersion()) {
        connection.exec(QStringLiteral("DELETE FROM \"schema_version\""));
        connection.exec(
            QStringLiteral("INSERT INTO \"schema_version\" (\"version\") VALUES (%1)").arg(schemaVersion()));
    }
    transaction.commit();
}

void ensureSchema()
{
    withConnection([](Connection&) {});
}

} // namespace salon::data
