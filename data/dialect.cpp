#include "data/dialect.h"

// A dialect that forgets a field does not build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace salon::data {

namespace {

// How SQLite stores "created_at": UTC text, which sorts as it reads.
constexpr const char* kSqliteTimestampFormat = "yyyy-MM-dd HH:mm:ss.zzz";

// SQLite: WAL lets one desk read while another writes, and survives in the file
// once set. BEGIN IMMEDIATE takes the write lock up front, so two writers queue
// on the busy timeout instead of failing with "database is locked" when a
// deferred transaction tries to upgrade its lock.
const Dialect kSqlite{
    .driver = "QSQLITE",
    .connectionSetup = {QStringLiteral("PRAGMA synchronous=FULL")},
    .schemaPrologue = {QStringLiteral("PRAGMA journal_mode=WAL")},
    .beginWrite = QStringLiteral("BEGIN IMMEDIATE"),
    .schemaLock = {}, // BEGIN IMMEDIATE already holds the write lock
    // SQLITE_CONSTRAINT and its extended form SQLITE_CONSTRAINT_UNIQUE.
    .uniqueViolationCodes = {QStringLiteral("19"), QStringLiteral("2067")},
    .forwardOnlyQueries = true,
    // julianday() reads the stored UTC text; 2440587.5 is 1970-01-01 00:00.
    .epochMsecs = QStringLiteral("CAST(ROUND((julianday(%1) - 2440587.5) * 86400000.0) AS INTEGER)"),
    .timestamp = [](const QDateTime& utc) -> QVariant {
        return utc.toUTC().toString(QString::fromLatin1(kSqliteTimestampFormat));
    },
    .tableExists = QStringLiteral("SELECT 1 FROM sqlite_master WHERE \"type\" = 'table' AND \"name\" = ?"),
    .deskRole = {},
    .salonRelations = {},
};

// PostgreSQL: two desks starting at once would race on CREATE TABLE IF NOT
// EXISTS (it is not atomic against itself), so the schema transaction first
// takes an advisory lock.
const Dialect kPostgres{
    .driver = "QPSQL",
    .connectionSetup = {},
    .schemaPrologue = {},
    .beginWrite = QStringLiteral("BEGIN"),
    .schemaLock = {QStringLiteral("SELECT pg_advisory_xact_lock(7262010)")},
    // SQLSTATE unique_violation.
    .uniqueViolationCodes = {QStringLiteral("23505")},
    // Forward-only results switch QPSQL to single-row mode, which does not mix
    // well with statements kept prepared across operations.
    .forwardOnlyQueries = false,
    .epochMsecs = QStringLiteral("CAST(ROUND(EXTRACT(EPOCH FROM %1) * 1000) AS BIGINT)"),
    // ISO text with its offset; PostgreSQL reads it as the instant it names.
    .timestamp = [](const QDateTime& utc) -> QVariant { return utc.toUTC().toString(Qt::ISODateWithMs); },
    .tableExists = QStringLiteral("SELECT 1 WHERE to_regclass(quote_ident(?)) IS NOT NULL"),
    .deskRole = QStringLiteral("SELECT \"r\".\"rolsuper\", pg_has_role(\"r\".\"oid\", \"c\".\"relowner\", 'MEMBER') "
                               "FROM pg_roles \"r\", pg_class \"c\" WHERE \"r\".\"rolname\" = ? "
                               "AND \"c\".\"oid\" = to_regclass('\"schema_version\"')"),
    .salonRelations = QStringLiteral(
        "SELECT \"c\".\"relname\", \"c\".\"relkind\", pg_get_userbyid(\"c\".\"relowner\") = current_user, "
        "pg_get_userbyid(\"c\".\"relowner\"), current_schema() FROM pg_class \"c\" "
        "WHERE \"c\".\"relnamespace\" = to_regnamespace(quote_ident(current_schema())) AND \"c\".\"relkind\" IN ('r', "
        "'S') "
        "ORDER BY \"c\".\"relkind\", \"c\".\"relname\""),
};

} // namespace

const Dialect& Dialect::of(Location::Kind kind)
{
    return kind == Location::Kind::Postgres ? kPostgres : kSqlite;
}

} // namespace salon::data
