#include "data/dialect.h"

namespace salon::data {

namespace {

// How SQLite stores "created_at": UTC text, which sorts as it reads.
constexpr const char* kSqliteTimestampFormat = "yyyy-MM-dd HH:mm:ss.zzz";

// SQLite: WAL lets one desk read while another writes, and survives in the file
// once set. BEGIN IMMEDIATE takes the write lock up front, so two writers queue
// on the busy timeout instead of failing with "database is locked" when a
// deferred transaction tries to upgrade its lock.
const Dialect kSqlite{
    "QSQLITE",
    {QStringLiteral("PRAGMA synchronous=FULL")},
    {QStringLiteral("PRAGMA journal_mode=WAL")},
    QStringLiteral("BEGIN IMMEDIATE"),
    {}, // BEGIN IMMEDIATE already holds the write lock
    {
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"users\" ("
                       "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "\"username\" TEXT, "
                       "\"password\" TEXT, "
                       "\"recovery\" TEXT)"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"users_username\" ON \"users\" (\"username\")"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"Booking\" ("
                       "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "\"Name\" TEXT, "
                       "\"Style\" TEXT, "
                       "\"Age\" INTEGER CHECK (\"Age\" IS NULL OR "
                       "(typeof(\"Age\") = 'integer' AND \"Age\" BETWEEN -32768 AND 32767)), "
                       "\"Contact\" TEXT, "
                       "\"created_at\" TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Booking_Name\" ON \"Booking\" (\"Name\")"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"Payment\" ("
                       "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "\"Name\" TEXT, "
                       "\"Amount\" TEXT, "
                       "\"Card_no\" TEXT, "
                       "\"created_at\" TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')))"),
    },
    {
        QStringLiteral("ALTER TABLE \"users\" ADD COLUMN \"username_key\" TEXT"),
        QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"name_key\" TEXT"),
    },
    {
        QStringLiteral("CREATE UNIQUE INDEX \"users_username_key\" ON \"users\" (\"username_key\")"),
        QStringLiteral("CREATE INDEX \"Booking_name_key\" ON \"Booking\" (\"name_key\")"),
    },
    // SQLITE_CONSTRAINT and its extended form SQLITE_CONSTRAINT_UNIQUE.
    {QStringLiteral("19"), QStringLiteral("2067")},
    true,
    {
        QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"desk_user\" TEXT"),
        QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN \"booking_id\" INTEGER"),
        QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN \"service\" TEXT"),
        QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN \"desk_user\" TEXT"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Booking_created_at\" ON \"Booking\" (\"created_at\")"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Payment_created_at\" ON \"Payment\" (\"created_at\")"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Payment_booking_id\" ON \"Payment\" (\"booking_id\")"),
    },
    // julianday() reads the stored UTC text; 2440587.5 is 1970-01-01 00:00.
    QStringLiteral("CAST(ROUND((julianday(%1) - 2440587.5) * 86400000.0) AS INTEGER)"),
    [](const QDateTime& utc) -> QVariant { return utc.toUTC().toString(QString::fromLatin1(kSqliteTimestampFormat)); },
    {
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"imports\" ("
                       "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "\"sha256\" TEXT NOT NULL UNIQUE, "
                       "\"file_name\" TEXT NOT NULL, "
                       "\"imported_at\" TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')), "
                       "\"accounts\" INTEGER NOT NULL DEFAULT 0, "
                       "\"bookings\" INTEGER NOT NULL DEFAULT 0, "
                       "\"payments\" INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"import_id\" INTEGER REFERENCES \"imports\" (\"id\")"),
        QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN \"import_id\" INTEGER REFERENCES \"imports\" (\"id\")"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Payment_import_id\" ON \"Payment\" (\"import_id\")"),
    },
    {},
};

// PostgreSQL: two desks starting at once would race on CREATE TABLE IF NOT
// EXISTS (it is not atomic against itself), so the schema transaction first
// takes an advisory lock. Booking names are looked up by equality only, so a
// hash index serves them and, unlike a btree, takes names of any length.
const Dialect kPostgres{
    "QPSQL",
    {},
    {},
    QStringLiteral("BEGIN"),
    {QStringLiteral("SELECT pg_advisory_xact_lock(7262010)")},
    {
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"users\" ("
                       "\"id\" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                       "\"username\" TEXT, "
                       "\"password\" TEXT, "
                       "\"recovery\" TEXT)"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"users_username\" ON \"users\" (\"username\")"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"Booking\" ("
                       "\"id\" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                       "\"Name\" TEXT, "
                       "\"Style\" TEXT, "
                       "\"Age\" SMALLINT, "
                       "\"Contact\" TEXT, "
                       "\"created_at\" TIMESTAMPTZ NOT NULL DEFAULT now())"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Booking_Name\" ON \"Booking\" USING hash (\"Name\")"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"Payment\" ("
                       "\"id\" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                       "\"Name\" TEXT, "
                       "\"Amount\" TEXT, "
                       "\"Card_no\" TEXT, "
                       "\"created_at\" TIMESTAMPTZ NOT NULL DEFAULT now())"),
    },
    {
        QStringLiteral("ALTER TABLE \"users\" ADD COLUMN \"username_key\" TEXT"),
        QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"name_key\" TEXT"),
    },
    {
        // A UNIQUE index must be a btree; the booking keys, like the names,
        // are only compared for equality and get a hash index.
        QStringLiteral("CREATE UNIQUE INDEX \"users_username_key\" ON \"users\" (\"username_key\")"),
        QStringLiteral("CREATE INDEX \"Booking_name_key\" ON \"Booking\" USING hash (\"name_key\")"),
    },
    // SQLSTATE unique_violation.
    {QStringLiteral("23505")},
    // Forward-only results switch QPSQL to single-row mode, which does not mix
    // well with statements kept prepared across operations.
    false,
    {
        QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN IF NOT EXISTS \"desk_user\" TEXT"),
        QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN IF NOT EXISTS \"booking_id\" BIGINT"),
        QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN IF NOT EXISTS \"service\" TEXT"),
        QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN IF NOT EXISTS \"desk_user\" TEXT"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Booking_created_at\" ON \"Booking\" (\"created_at\")"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Payment_created_at\" ON \"Payment\" (\"created_at\")"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Payment_booking_id\" ON \"Payment\" (\"booking_id\")"),
    },
    QStringLiteral("CAST(ROUND(EXTRACT(EPOCH FROM %1) * 1000) AS BIGINT)"),
    // ISO text with its offset; PostgreSQL reads it as the instant it names.
    [](const QDateTime& utc) -> QVariant { return utc.toUTC().toString(Qt::ISODateWithMs); },
    {
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"imports\" ("
                       "\"id\" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                       "\"sha256\" TEXT NOT NULL UNIQUE, "
                       "\"file_name\" TEXT NOT NULL, "
                       "\"imported_at\" TIMESTAMPTZ NOT NULL DEFAULT now(), "
                       "\"accounts\" INTEGER NOT NULL DEFAULT 0, "
                       "\"bookings\" INTEGER NOT NULL DEFAULT 0, "
                       "\"payments\" INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"import_id\" BIGINT REFERENCES \"imports\" (\"id\")"),
        QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN \"import_id\" BIGINT REFERENCES \"imports\" (\"id\")"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Payment_import_id\" ON \"Payment\" (\"import_id\")"),
    },
    QStringLiteral("ALTER TABLE \"%1\" ALTER COLUMN \"%2\" DROP NOT NULL"),
};

} // namespace

const Dialect& Dialect::of(Location::Kind kind)
{
    return kind == Location::Kind::Postgres ? kPostgres : kSqlite;
}

} // namespace salon::data
