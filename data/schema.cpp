#include "data/schema.h"

#include "data/connection.h"
#include "data/salon_db.h"

#include <QSet>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <limits>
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

// ===== Version 5: the appointment book ========================================
//
// A booking becomes an appointment: its local day ("day"), its start and end
// in minutes after that day's midnight ("start_min", "end_min"), its barber
// ("barber_id"), its status ('booked', 'arrived', 'done', 'no-show' or
// 'cancelled') and whether the owner booked it over a clash ("overbooked").
// Every change of a booking adds a row to "booking_changes" (the booking as
// the change left it, when and by which desk user); "last_change" points at
// the newest, so that the day sheet can tell cheaply that another desk
// changed its day (book.h). The barbers are "barbers" (never deleted, made
// inactive) with their hours in "barber_hours", a row per weekday (1 Monday
// to 7 Sunday; no start: a day off) with at most one break.
//
// Bookings stored before have no time (NULL "day", "start_min", "end_min")
// and the status 'booked'; they are records found by name, on no day's sheet.
//
// No barber is in two places at once. On PostgreSQL the database itself
// refuses it: an exclusion constraint over the barber, the day and the time
// range (btree_gist, a trusted extension shipped with the server, gives GiST
// its "=" on the barber and the day) for the bookings that hold their slot
// and were not booked over a clash by the owner. On SQLite every write takes
// the database's one write lock up front (BEGIN IMMEDIATE), so the check the
// book makes before it stores a booking cannot be overtaken by another desk.
const QStringList kAppointmentBookSqlite{
    QStringLiteral("CREATE TABLE IF NOT EXISTS \"barbers\" ("
                   "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                   "\"name\" TEXT NOT NULL, "
                   "\"name_key\" TEXT NOT NULL, "
                   "\"active\" INTEGER NOT NULL DEFAULT 1 CHECK (\"active\" IN (0, 1)), "
                   "\"revision\" INTEGER NOT NULL DEFAULT 0)"),
    QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"barbers_name_key\" ON \"barbers\" (\"name_key\")"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS \"barber_hours\" ("
                   "\"barber_id\" INTEGER NOT NULL REFERENCES \"barbers\" (\"id\"), "
                   "\"weekday\" INTEGER NOT NULL CHECK (\"weekday\" BETWEEN 1 AND 7), "
                   "\"start_min\" INTEGER, \"end_min\" INTEGER, \"break_start\" INTEGER, \"break_end\" INTEGER, "
                   "PRIMARY KEY (\"barber_id\", \"weekday\"), "
                   "CHECK ((\"start_min\" IS NULL AND \"end_min\" IS NULL AND \"break_start\" IS NULL) OR "
                   "(\"start_min\" IS NOT NULL AND \"end_min\" IS NOT NULL AND \"start_min\" >= 0 AND "
                   "\"end_min\" > \"start_min\" AND \"end_min\" <= 1440)), "
                   "CHECK ((\"break_start\" IS NULL AND \"break_end\" IS NULL) OR "
                   "(\"break_start\" IS NOT NULL AND \"break_end\" IS NOT NULL AND \"break_start\" >= \"start_min\" "
                   "AND \"break_end\" > \"break_start\" AND \"break_end\" <= \"end_min\")))"),
    QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"day\" TEXT CHECK (\"day\" IS date(\"day\"))"),
    QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"start_min\" INTEGER"),
    QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"end_min\" INTEGER CHECK ("
                   "(\"day\" IS NULL AND \"start_min\" IS NULL AND \"end_min\" IS NULL) OR "
                   "(\"day\" IS NOT NULL AND \"start_min\" IS NOT NULL AND \"end_min\" IS NOT NULL AND "
                   "\"start_min\" >= 0 AND \"end_min\" > \"start_min\" AND \"end_min\" <= 1440))"),
    QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"barber_id\" INTEGER REFERENCES \"barbers\" (\"id\")"),
    QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"status\" TEXT NOT NULL DEFAULT 'booked' "
                   "CHECK (\"status\" IN ('booked', 'arrived', 'done', 'no-show', 'cancelled'))"),
    QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"overbooked\" INTEGER NOT NULL DEFAULT 0 "
                   "CHECK (\"overbooked\" IN (0, 1))"),
    QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"last_change\" INTEGER"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS \"Booking_day\" ON \"Booking\" (\"day\", \"barber_id\", \"start_min\")"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS \"booking_changes\" ("
                   "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                   "\"booking_id\" INTEGER NOT NULL, "
                   "\"at\" TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')), "
                   "\"desk_user\" TEXT, "
                   "\"status\" TEXT NOT NULL, "
                   "\"day\" TEXT, \"start_min\" INTEGER, \"end_min\" INTEGER, \"barber_id\" INTEGER, "
                   "\"overbooked\" INTEGER NOT NULL DEFAULT 0)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS \"booking_changes_booking_id\" ON \"booking_changes\" (\"booking_id\")"),
};

const QStringList kAppointmentBookPostgres{
    QStringLiteral("CREATE EXTENSION IF NOT EXISTS btree_gist"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS \"barbers\" ("
                   "\"id\" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                   "\"name\" TEXT NOT NULL, "
                   "\"name_key\" TEXT NOT NULL, "
                   "\"active\" BOOLEAN NOT NULL DEFAULT TRUE, "
                   "\"revision\" INTEGER NOT NULL DEFAULT 0)"),
    QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"barbers_name_key\" ON \"barbers\" (\"name_key\")"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS \"barber_hours\" ("
                   "\"barber_id\" BIGINT NOT NULL REFERENCES \"barbers\" (\"id\"), "
                   "\"weekday\" SMALLINT NOT NULL CHECK (\"weekday\" BETWEEN 1 AND 7), "
                   "\"start_min\" INTEGER, \"end_min\" INTEGER, \"break_start\" INTEGER, \"break_end\" INTEGER, "
                   "PRIMARY KEY (\"barber_id\", \"weekday\"), "
                   "CHECK ((\"start_min\" IS NULL AND \"end_min\" IS NULL AND \"break_start\" IS NULL) OR "
                   "(\"start_min\" IS NOT NULL AND \"end_min\" IS NOT NULL AND \"start_min\" >= 0 AND "
                   "\"end_min\" > \"start_min\" AND \"end_min\" <= 1440)), "
                   "CHECK ((\"break_start\" IS NULL AND \"break_end\" IS NULL) OR "
                   "(\"break_start\" IS NOT NULL AND \"break_end\" IS NOT NULL AND \"break_start\" >= \"start_min\" "
                   "AND \"break_end\" > \"break_start\" AND \"break_end\" <= \"end_min\")))"),
    QStringLiteral("ALTER TABLE \"Booking\" "
                   "ADD COLUMN IF NOT EXISTS \"day\" DATE, "
                   "ADD COLUMN IF NOT EXISTS \"start_min\" INTEGER, "
                   "ADD COLUMN IF NOT EXISTS \"end_min\" INTEGER, "
                   "ADD COLUMN IF NOT EXISTS \"barber_id\" BIGINT REFERENCES \"barbers\" (\"id\"), "
                   "ADD COLUMN IF NOT EXISTS \"status\" TEXT NOT NULL DEFAULT 'booked', "
                   "ADD COLUMN IF NOT EXISTS \"overbooked\" BOOLEAN NOT NULL DEFAULT FALSE, "
                   "ADD COLUMN IF NOT EXISTS \"last_change\" BIGINT, "
                   "ADD CONSTRAINT \"Booking_time\" CHECK ("
                   "(\"day\" IS NULL AND \"start_min\" IS NULL AND \"end_min\" IS NULL) OR "
                   "(\"day\" IS NOT NULL AND \"start_min\" IS NOT NULL AND \"end_min\" IS NOT NULL AND "
                   "\"start_min\" >= 0 AND \"end_min\" > \"start_min\" AND \"end_min\" <= 1440)), "
                   "ADD CONSTRAINT \"Booking_status\" "
                   "CHECK (\"status\" IN ('booked', 'arrived', 'done', 'no-show', 'cancelled')), "
                   "ADD CONSTRAINT \"Booking_one_place_at_a_time\" EXCLUDE USING gist ("
                   "\"barber_id\" WITH =, \"day\" WITH =, int4range(\"start_min\", \"end_min\") WITH &&) "
                   "WHERE (\"barber_id\" IS NOT NULL AND \"status\" IN ('booked', 'arrived', 'done') "
                   "AND NOT \"overbooked\")"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS \"Booking_day\" ON \"Booking\" (\"day\", \"barber_id\", \"start_min\")"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS \"booking_changes\" ("
                   "\"id\" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                   "\"booking_id\" BIGINT NOT NULL, "
                   "\"at\" TIMESTAMPTZ NOT NULL DEFAULT now(), "
                   "\"desk_user\" TEXT, "
                   "\"status\" TEXT NOT NULL, "
                   "\"day\" DATE, \"start_min\" INTEGER, \"end_min\" INTEGER, \"barber_id\" BIGINT, "
                   "\"overbooked\" BOOLEAN NOT NULL DEFAULT FALSE)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS \"booking_changes_booking_id\" ON \"booking_changes\" (\"booking_id\")"),
};

void addAppointmentBook(Connection& connection)
{
    const bool postgres = &connection.dialect() == &Dialect::of(Location::Kind::Postgres);
    for (const QString& statement : postgres ? kAppointmentBookPostgres : kAppointmentBookSqlite)
        connection.exec(statement);
}

// ===== end of version 5 ========================================================

const Migration kMigrations[] = {
    {1, createTables}, {2, addDeskAndServiceColumns}, {3, recordImports}, {4, addNameKeys}, {5, addAppointmentBook},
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
