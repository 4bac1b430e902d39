#include "data/schema.h"

#include "data/connection.h"
#include "data/salon_db.h"

#include <QSet>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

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

// Rows are keyed a page at a time, in id order, and written back in batches:
// one statement sets the keys of kKeyBatch rows.
constexpr int kKeyPage = 5000;
constexpr int kKeyBatch = 500;

// Sets `keyColumn` of the rows of `table` given as (id, key) pairs, a batch of
// rows per statement.
void writeKeys(Connection& connection, const QString& table, const QString& keyColumn,
               const std::vector<std::pair<QVariant, QString>>& keys)
{
    for (size_t start = 0; start < keys.size(); start += kKeyBatch) {
        const size_t count = std::min(keys.size() - start, size_t(kKeyBatch));
        QStringList rows;
        rows.reserve(qsizetype(count));
        for (size_t i = 0; i < count; ++i)
            rows << QStringLiteral("(CAST(? AS BIGINT), ?)");
        QSqlQuery& update = connection.prepare(
            QStringLiteral("UPDATE \"%1\" SET \"%2\" = \"keys\".\"column2\" FROM (VALUES %3) AS \"keys\" "
                           "WHERE \"%1\".\"id\" = \"keys\".\"column1\"")
                .arg(table, keyColumn, rows.join(QStringLiteral(", "))));
        int index = 0;
        for (size_t i = start; i < start + count; ++i) {
            update.bindValue(index++, keys[i].first);
            update.bindValue(index++, keys[i].second);
        }
        connection.exec(update);
        update.finish();
    }
}

// Fills `keyColumn` of every row of `table` with the key of its `nameColumn`.
// With `unique`, a key goes only to the oldest row (lowest id) of those whose
// names share it; the others keep no key (NULL, which a UNIQUE index lets
// repeat) and are found by their exact name only.
void fillKeys(Connection& connection, const QString& table, const QString& nameColumn, const QString& keyColumn,
              QString (*keyOf)(const QString&), bool unique)
{
    QSqlQuery& page =
        connection.prepare(QStringLiteral("SELECT \"id\", \"%2\" FROM \"%1\" WHERE \"id\" > ? ORDER BY \"id\" LIMIT %3")
                               .arg(table, nameColumn)
                               .arg(kKeyPage));
    QSet<QString> taken;
    QVariant after = std::numeric_limits<qint64>::min() + 1; // below every id
    std::vector<std::pair<QVariant, QString>> keys;
    keys.reserve(kKeyPage);
    for (;;) {
        keys.clear();
        page.bindValue(0, after);
        connection.exec(page);
        int rows = 0;
        while (page.next()) {
            ++rows;
            after = page.value(0);
            const QVariant name = page.value(1);
            if (name.isNull())
                continue;
            QString key = keyOf(name.toString());
            if (unique) {
                if (taken.contains(key))
                    continue;
                taken.insert(key);
            }
            keys.emplace_back(after, std::move(key));
        }
        page.finish();
        writeKeys(connection, table, keyColumn, keys);
        if (rows < kKeyPage)
            break;
    }
}

// Version 4: names are compared without regard to letter case. Each user name
// and each booking's customer name gets its case-folded key beside it
// (salon_db.h), filled here for the rows already stored, then indexed: the
// user names' key is UNIQUE, which refuses a name taken in another case. A
// database from a release that compared exactly may hold names differing only
// in case; the oldest of them holds the key and the others none, so every
// account is kept and still signs in under its own exact name.
void addNameKeys(Connection& connection)
{
    const Dialect& dialect = connection.dialect();
    for (const QString& statement : dialect.nameKeyColumns)
        connection.exec(statement);
    fillKeys(connection, QStringLiteral("users"), QStringLiteral("username"), QStringLiteral("username_key"),
             userNameKey, true);
    fillKeys(connection, QStringLiteral("Booking"), QStringLiteral("Name"), QStringLiteral("name_key"), customerNameKey,
             false);
    for (const QString& statement : dialect.nameKeyIndexes)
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

// ---------------------------------------------------------------------------
// Version 5: the owner and the desk, and the audit trail.
//
// - users."role" ('owner' or 'desk'; every account already stored becomes a
//   desk account: a database from before has no owner until
//   `belmarro --make-owner NAME`), users."active" (a disabled account is kept,
//   its name stays on what it took), users."created_at" and
//   users."last_sign_in_at" (NULL where not recorded);
// - Booking."desk_account_id" and Payment."desk_account_id": the account that
//   stored the row, by its id; the rows stored before keep the name as typed
//   in "desk_user" and get the id of the account that name names;
// - "audit", the append-only trail (triggers refuse UPDATE and DELETE, and on
//   PostgreSQL TRUNCATE), indexed by time;
// - "sign_in_failures": failed sign-ins in a row per name key, and when the
//   last one was (milliseconds since 1970), across desks and restarts;
// - "salon_settings": the salon's own settings by name (how long the desk may
//   be left alone).
// The SQLite and PostgreSQL statements of the step, side by side.
struct Version5Statements {
    QStringList sqlite;
    QStringList postgres;
};

const Version5Statements kRolesAndAudit{
    // SQLite
    {
        QStringLiteral("ALTER TABLE \"users\" ADD COLUMN \"role\" TEXT NOT NULL DEFAULT 'desk' "
                       "CHECK (\"role\" IN ('owner', 'desk'))"),
        QStringLiteral("ALTER TABLE \"users\" ADD COLUMN \"active\" INTEGER NOT NULL DEFAULT 1 "
                       "CHECK (\"active\" IN (0, 1))"),
        QStringLiteral("ALTER TABLE \"users\" ADD COLUMN \"created_at\" TEXT"),
        QStringLiteral("ALTER TABLE \"users\" ADD COLUMN \"last_sign_in_at\" TEXT"),
        QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"desk_account_id\" INTEGER"),
        QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN \"desk_account_id\" INTEGER"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"audit\" ("
                       "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "\"at\" TEXT NOT NULL, "
                       "\"desk\" TEXT NOT NULL, "
                       "\"account_id\" INTEGER, "
                       "\"action\" TEXT NOT NULL, "
                       "\"detail\" TEXT)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"audit_at\" ON \"audit\" (\"at\")"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"audit_no_update\" BEFORE UPDATE ON \"audit\" "
                       "BEGIN SELECT RAISE(ABORT, 'the audit trail is append-only: UPDATE is refused'); END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"audit_no_delete\" BEFORE DELETE ON \"audit\" "
                       "BEGIN SELECT RAISE(ABORT, 'the audit trail is append-only: DELETE is refused'); END"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"sign_in_failures\" ("
                       "\"name_key\" TEXT PRIMARY KEY, "
                       "\"failures\" INTEGER NOT NULL, "
                       "\"last_failed_at\" INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"salon_settings\" ("
                       "\"name\" TEXT PRIMARY KEY, "
                       "\"value\" TEXT NOT NULL)"),
    },
    // PostgreSQL
    {
        QStringLiteral("ALTER TABLE \"users\" ADD COLUMN IF NOT EXISTS \"role\" TEXT NOT NULL DEFAULT 'desk' "
                       "CHECK (\"role\" IN ('owner', 'desk'))"),
        QStringLiteral("ALTER TABLE \"users\" ADD COLUMN IF NOT EXISTS \"active\" INTEGER NOT NULL DEFAULT 1 "
                       "CHECK (\"active\" IN (0, 1))"),
        QStringLiteral("ALTER TABLE \"users\" ADD COLUMN IF NOT EXISTS \"created_at\" TIMESTAMPTZ"),
        QStringLiteral("ALTER TABLE \"users\" ADD COLUMN IF NOT EXISTS \"last_sign_in_at\" TIMESTAMPTZ"),
        QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN IF NOT EXISTS \"desk_account_id\" BIGINT"),
        QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN IF NOT EXISTS \"desk_account_id\" BIGINT"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"audit\" ("
                       "\"id\" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                       "\"at\" TIMESTAMPTZ NOT NULL, "
                       "\"desk\" TEXT NOT NULL, "
                       "\"account_id\" BIGINT, "
                       "\"action\" TEXT NOT NULL, "
                       "\"detail\" TEXT)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"audit_at\" ON \"audit\" (\"at\")"),
        QStringLiteral("CREATE OR REPLACE FUNCTION \"audit_append_only\"() RETURNS trigger LANGUAGE plpgsql AS "
                       "$$ BEGIN RAISE EXCEPTION 'the audit trail is append-only: % is refused', TG_OP; END $$"),
        QStringLiteral("DROP TRIGGER IF EXISTS \"audit_no_change\" ON \"audit\""),
        QStringLiteral("CREATE TRIGGER \"audit_no_change\" BEFORE UPDATE OR DELETE ON \"audit\" "
                       "FOR EACH ROW EXECUTE FUNCTION \"audit_append_only\"()"),
        QStringLiteral("DROP TRIGGER IF EXISTS \"audit_no_truncate\" ON \"audit\""),
        QStringLiteral("CREATE TRIGGER \"audit_no_truncate\" BEFORE TRUNCATE ON \"audit\" "
                       "FOR EACH STATEMENT EXECUTE FUNCTION \"audit_append_only\"()"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"sign_in_failures\" ("
                       "\"name_key\" TEXT PRIMARY KEY, "
                       "\"failures\" INTEGER NOT NULL, "
                       "\"last_failed_at\" BIGINT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"salon_settings\" ("
                       "\"name\" TEXT PRIMARY KEY, "
                       "\"value\" TEXT NOT NULL)"),
    },
};

// The desk user of the rows stored before, a name as it was typed at the
// login, becomes the id of the account that name names: the exact name first,
// else the one it matches in any letter case (as the login finds it). A name
// no account has keeps only its text.
void linkDeskUsersToAccounts(Connection& connection)
{
    QStringList names;
    {
        QSqlQuery& query = connection.prepare(
            QStringLiteral("SELECT \"desk_user\" FROM \"Booking\" WHERE \"desk_user\" IS NOT NULL UNION "
                           "SELECT \"desk_user\" FROM \"Payment\" WHERE \"desk_user\" IS NOT NULL"));
        connection.exec(query);
        while (query.next())
            names << query.value(0).toString();
        query.finish();
    }
    for (const QString& name : std::as_const(names)) {
        const QVariant id =
            firstValue(connection,
                       QStringLiteral("SELECT \"id\" FROM \"users\" WHERE \"username\" = ? OR \"username_key\" = ? "
                                      "ORDER BY CASE WHEN \"username\" = ? THEN 0 ELSE 1 END LIMIT 1"),
                       {name, userNameKey(name), name});
        if (!id.isValid())
            continue;
        for (const QString& table : {QStringLiteral("Booking"), QStringLiteral("Payment")})
            firstValue(connection,
                       QStringLiteral("UPDATE \"%1\" SET \"desk_account_id\" = ? WHERE \"desk_user\" = ?").arg(table),
                       {id, name});
    }
}

void addRolesAndAudit(Connection& connection)
{
    const bool postgres = std::string_view(connection.dialect().driver) == "QPSQL";
    for (const QString& statement : postgres ? kRolesAndAudit.postgres : kRolesAndAudit.sqlite)
        connection.exec(statement);
    linkDeskUsersToAccounts(connection);
}
// ---------------------------------------------------------------------------

const Migration kMigrations[] = {
    {1, createTables}, {2, addDeskAndServiceColumns}, {3, recordImports}, {4, addNameKeys}, {5, addRolesAndAudit},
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
