#include "data/schema.h"

#include "data/connection.h"

#include <QStringList>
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

// Runs `sql` with `values` bound and returns the first value of its result, or
// an invalid QVariant when it returns no row.
QVariant firstValue(Connection& connection, const QString& sql, const QVariantList& values)
{
    QSqlQuery& query = connection.prepare(sql);
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(static_cast<int>(i), values.at(i));
    connection.exec(query);
    QVariant value;
    if (query.next())
        value = query.value(0);
    query.finish();
    return value;
}

// SQLite cannot take a NOT NULL off a column in place. The table is made again
// from its own stored definition with `from` replaced by `to`, so every other
// column (whichever steps added them), the CHECK on Age and AUTOINCREMENT stay
// as they were; the rows keep their ids, the indexes are made again and the
// AUTOINCREMENT counter keeps its place, so no id is ever handed out twice.
void rebuildTable(Connection& connection, const QString& table, const QString& from, const QString& to)
{
    const QString quoted = u'"' + table + u'"';
    const QString head = QStringLiteral("CREATE TABLE ") + quoted;
    QString definition =
        firstValue(connection,
                   QStringLiteral("SELECT \"sql\" FROM \"sqlite_master\" WHERE \"type\" = 'table' AND \"name\" = ?"),
                   {table})
            .toString();
    if (!definition.startsWith(head) || definition.count(from) != 1)
        throw DatabaseError(errnum::CannotConnect,
                            QStringLiteral("Cannot update the salon database: the table %1 is not as this release "
                                           "expects it")
                                .arg(table));
    const QString rebuilt = u'"' + table + QStringLiteral("_rebuild\"");
    definition.replace(from, to);
    definition.replace(0, head.size(), QStringLiteral("CREATE TABLE ") + rebuilt);

    QStringList indexes;
    {
        QSqlQuery& query = connection.prepare(
            QStringLiteral("SELECT \"sql\" FROM \"sqlite_master\" WHERE \"type\" = 'index' AND \"tbl_name\" = ? "
                           "AND \"sql\" IS NOT NULL"));
        query.bindValue(0, table);
        connection.exec(query);
        while (query.next())
            indexes << query.value(0).toString();
        query.finish();
    }
    const QVariant counter =
        firstValue(connection, QStringLiteral("SELECT \"seq\" FROM \"sqlite_sequence\" WHERE \"name\" = ?"), {table});

    connection.exec(definition);
    connection.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(rebuilt, quoted));
    connection.exec(QStringLiteral("DROP TABLE ") + quoted);
    connection.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(rebuilt, quoted));
    for (const QString& index : indexes)
        connection.exec(index);
    if (counter.isValid()) {
        firstValue(connection, QStringLiteral("DELETE FROM \"sqlite_sequence\" WHERE \"name\" = ?"), {table});
        firstValue(connection, QStringLiteral("INSERT INTO \"sqlite_sequence\" (\"name\", \"seq\") VALUES (?, ?)"),
                   {table, counter});
    }
}

// Version 3: rows brought in from the salon's old Access file. "imports" keeps
// one row per imported file (its SHA-256, so a file is imported once); the
// bookings and payments it brought carry its id in "import_id" and no time of
// their own ("created_at" holds no value: the old file kept none), so no day's
// takings ever count them.
void recordImports(Connection& connection)
{
    const Dialect& dialect = connection.dialect();
    for (const QString& statement : dialect.importsSchema)
        connection.exec(statement);
    for (const QString& table : {QStringLiteral("Booking"), QStringLiteral("Payment")}) {
        if (dialect.dropNotNull.isEmpty())
            rebuildTable(connection, table, QStringLiteral("\"created_at\" TEXT NOT NULL"),
                         QStringLiteral("\"created_at\" TEXT"));
        else
            connection.exec(dialect.dropNotNull.arg(table, QStringLiteral("created_at")));
    }
}

const Migration kMigrations[] = {
    {1, createTables},
    {3, recordImports},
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
