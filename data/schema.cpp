#include "data/schema.h"

#include "data/audit.h"
#include "data/connection.h"
#include "data/customers.h"
#include "data/salon_db.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

// A step or a dialect entry that forgets a field does not build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace salon::data {

namespace {

// The C++ parts of the steps, below the table.
void fillNameKeys(Connection& connection);
void letRowsHaveNoTimeSqlite(Connection& connection);
void linkDeskUsersToAccounts(Connection& connection);
void buildCustomers(Connection& connection);

// Version 7's guards of the rows nothing may change or delete. SQLite: a
// trigger for each of UPDATE (of `columns`, when given) and DELETE.
// PostgreSQL: one trigger for both, calling "salon_refuse_change".
const QString kPaymentColumnsV7 = QStringLiteral(
    "\"id\", \"Name\", \"Amount\", \"Card_no\", \"created_at\", \"booking_id\", \"service\", \"desk_user\", "
    "\"import_id\", \"desk_account_id\", \"method\", \"amount_minor\", \"tip_minor\", \"received_minor\", "
    "\"change_minor\", \"day_after_close\"");

QString sqliteKeptUpdate(const QString& table, const QString& columns = {})
{
    return QStringLiteral("CREATE TRIGGER \"%1_kept_update\" BEFORE %2 ON \"%1\" "
                          "BEGIN SELECT RAISE(ABORT, 'a stored row of %1 is never changed'); END")
        .arg(table, columns.isEmpty() ? QStringLiteral("UPDATE") : QStringLiteral("UPDATE OF ") + columns);
}

QString sqliteKeptDelete(const QString& table)
{
    return QStringLiteral("CREATE TRIGGER \"%1_kept_delete\" BEFORE DELETE ON \"%1\" "
                          "BEGIN SELECT RAISE(ABORT, 'a stored row of %1 is never deleted'); END")
        .arg(table);
}

QString postgresKept(const QString& table, const QString& columns = {})
{
    return QStringLiteral("CREATE TRIGGER \"%1_kept\" BEFORE UPDATE%2 OR DELETE ON \"%1\" FOR EACH ROW "
                          "EXECUTE FUNCTION \"salon_refuse_change\"()")
        .arg(table, columns.isEmpty() ? QString() : QStringLiteral(" OF ") + columns);
}

QString postgresKeptDelete(const QString& table)
{
    return QStringLiteral("CREATE TRIGGER \"%1_kept_delete\" BEFORE DELETE ON \"%1\" FOR EACH ROW "
                          "EXECUTE FUNCTION \"salon_refuse_change\"()")
        .arg(table);
}

QString postgresNoTruncate(const QString& table)
{
    return QStringLiteral("CREATE TRIGGER \"%1_no_truncate\" BEFORE TRUNCATE ON \"%1\" FOR EACH STATEMENT "
                          "EXECUTE FUNCTION \"salon_refuse_change\"()")
        .arg(table);
}

// Version 8: forgetting a customer is the one change a stored payment takes:
// its "Name" becomes "Erased customer N" and every other column stays.
// `nameMatches` is the engine's test of the new name.
QString erasureOnly(const QString& columns, const QString& nameMatches, const QString& isSame)
{
    QStringList same;
    for (const QString& column : columns.split(QStringLiteral(", "))) {
        if (column != QStringLiteral("\"Name\""))
            same << QStringLiteral("NEW.%1 %2 OLD.%1").arg(column, isSame);
    }
    return QStringLiteral("(%1 AND %2)").arg(nameMatches, same.join(QStringLiteral(" AND ")));
}
const QString kSqliteErasedName = QStringLiteral("NEW.\"Name\" GLOB 'Erased customer [1-9]*'");
const QString kPostgresErasedName = QStringLiteral("NEW.\"Name\" ~ '^Erased customer [1-9][0-9]*$'");
// The audit trail's entries that name a customer (a booking cancelled or
// booked over) have the name in "detail" replaced when he is forgotten: that
// change alone passes, and only with the erased name in it.
QString auditErasure(const QString& isSame)
{
    return QStringLiteral("(NEW.\"id\" = OLD.\"id\" AND NEW.\"at\" = OLD.\"at\" AND NEW.\"desk\" = OLD.\"desk\" AND "
                          "NEW.\"account_id\" %1 OLD.\"account_id\" AND NEW.\"action\" = OLD.\"action\" AND "
                          "NEW.\"action\" IN ('bookings cancelled', 'clash overridden') AND "
                          "NEW.\"detail\" LIKE '%Erased customer %')")
        .arg(isSame);
}
const QString kSqliteSame = QStringLiteral("IS");
const QString kPostgresSame = QStringLiteral("IS NOT DISTINCT FROM");

// The tables the first release made on SQLite, before any version was
// recorded: step 1's but for the CHECK on "Age". A database it made keeps
// them as they were through every later step.
const char* const kFirstReleaseSqlite[] = {
    "CREATE TABLE \"users\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"username\" TEXT, \"password\" TEXT, "
    "\"recovery\" TEXT)",
    "CREATE UNIQUE INDEX \"users_username\" ON \"users\" (\"username\")",
    "CREATE TABLE \"Booking\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Name\" TEXT, \"Style\" TEXT, "
    "\"Age\" INTEGER, \"Contact\" TEXT, \"created_at\" TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')))",
    "CREATE INDEX \"Booking_Name\" ON \"Booking\" (\"Name\")",
    "CREATE TABLE \"Payment\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Name\" TEXT, \"Amount\" TEXT, "
    "\"Card_no\" TEXT, \"created_at\" TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')))",
};

// Version 9: forgetting narrowed to exactly his rows and his words.
//
// The columns of the stored rows of version 7 (and of the audit trail) as
// they are; each guard below lets one text column change and compares the
// others with the row as it was.
const QString kRefundColumns = QStringLiteral("\"id\", \"payment_id\", \"amount_minor\", \"method\", \"reason\", "
                                              "\"desk_account_id\", \"created_at\", \"day_after_close\"");
const QString kDayCloseColumns =
    QStringLiteral("\"id\", \"z_number\", \"day\", \"closed_at\", \"closed_by\", \"float_minor\", \"counted_minor\", "
                   "\"count_detail\", \"expected_cash_minor\", \"difference_minor\", \"kept_in_till_minor\", \"note\", "
                   "\"last_payment_id\", \"last_refund_id\"");
const QString kDayReopenColumns = QStringLiteral("\"id\", \"close_id\", \"reason\", \"reopened_by\", \"reopened_at\"");
const QString kAuditColumns = QStringLiteral("\"id\", \"at\", \"desk\", \"account_id\", \"action\", \"detail\"");

// Every column of `columns` but `except` the same as before (SQLite: `IS`).
QString sameExcept(const QString& columns, const QString& except)
{
    QStringList same;
    for (const QString& column : columns.split(QStringLiteral(", "))) {
        if (column != except)
            same << QStringLiteral("NEW.%1 IS OLD.%1").arg(column);
    }
    return same.join(QStringLiteral(" AND "));
}

// A forgotten customer's erased name, for the customer "c".
const QString kErasedNameOfC = QStringLiteral("('Erased customer ' || \"c\".\"id\")");

// A stored payment's name changes only to the erased name of the forgotten
// customer whose booking it pays (`name` is the new name, `booking` the
// payment's booking).
QString paymentErasure(const QString& name, const QString& booking)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM \"Booking\" AS \"b\" JOIN \"customers\" AS \"c\" ON \"c\".\"id\" = "
                          "\"b\".\"customer_id\" WHERE \"b\".\"id\" = %2 AND \"c\".\"erased_at\" IS NOT NULL AND "
                          "%1 = %3)")
        .arg(name, booking, kErasedNameOfC);
}

// A stored free text (a refund's reason, a close's note, an audit entry's
// detail) changes only where words of a forgotten customer (a row of
// "forget_texts", which takes only words of a customer not yet forgotten)
// become his erased name: the text before and after read the same with his
// erased name read as those words, and the erased name stands in it more
// often than before. `before` and `after` are the text's two values.
QString textErasure(const QString& before, const QString& after)
{
    const QString count = QStringLiteral("(length(%1) - length(replace(%1, %2, '')))");
    return QStringLiteral("(%2 <> %1 AND EXISTS (SELECT 1 FROM \"forget_texts\" AS \"f\" JOIN \"customers\" AS \"c\" "
                          "ON \"c\".\"id\" = \"f\".\"customer_id\" WHERE \"c\".\"erased_at\" IS NOT NULL AND "
                          "replace(%2, %3, \"f\".\"text\") = replace(%1, %3, \"f\".\"text\") AND %4 > %5))")
        .arg(before, after, kErasedNameOfC, count.arg(after, kErasedNameOfC), count.arg(before, kErasedNameOfC));
}

// The words "forget_texts" takes: at least three characters of the name or
// contact of a customer not forgotten yet, or of one of his bookings, letter
// case aside (`contains` is the engine's test that its first text holds the
// second).
QString wordsOfCustomer(const QString& contains)
{
    const auto has = [&](const QString& column) {
        return contains.arg(QStringLiteral("lower(%1)").arg(column), QStringLiteral("lower(NEW.\"text\")"));
    };
    return QStringLiteral("(length(NEW.\"text\") >= 3 AND EXISTS (SELECT 1 FROM \"customers\" AS \"c\" WHERE "
                          "\"c\".\"id\" = NEW.\"customer_id\" AND \"c\".\"erased_at\" IS NULL AND (%1 OR %2 OR "
                          "EXISTS (SELECT 1 FROM \"Booking\" AS \"b\" WHERE \"b\".\"customer_id\" = \"c\".\"id\" AND "
                          "(%3 OR %4)))))")
        .arg(has(QStringLiteral("\"c\".\"name\"")), has(QStringLiteral("\"c\".\"contact\"")),
             has(QStringLiteral("\"b\".\"Name\"")), has(QStringLiteral("\"b\".\"Contact\"")));
}
const QString kSqliteContains = QStringLiteral("COALESCE(instr(%1, %2) > 0, FALSE)");
const QString kPostgresContains = QStringLiteral("COALESCE(strpos(%1, %2) > 0, FALSE)");

// SQLite: the guard of `table`'s updates, letting through the erasure of the
// text column `text` alone.
QString sqliteTextGuard(const QString& trigger, const QString& table, const QString& columns, const QString& text,
                        const QString& message)
{
    return QStringLiteral("CREATE TRIGGER \"%1\" BEFORE UPDATE ON \"%2\" WHEN NOT (%3 AND %4) "
                          "BEGIN SELECT RAISE(ABORT, '%5'); END")
        .arg(trigger, table, sameExcept(columns, text),
             textErasure(QStringLiteral("OLD.") + text, QStringLiteral("NEW.") + text), message);
}

// PostgreSQL: the same guard, by "salon_text_erasure" (a trigger's WHEN may
// not hold a subquery there).
QString postgresTextGuard(const QString& trigger, const QString& table, const QString& text)
{
    return QStringLiteral("CREATE TRIGGER \"%1\" BEFORE UPDATE ON \"%2\" FOR EACH ROW "
                          "EXECUTE FUNCTION \"salon_text_erasure\"('%3')")
        .arg(trigger, table, text);
}

// The schema, one step per version, oldest first. A database records the
// version it is at in "schema_version"; opening it runs every later step in
// order, all in one write transaction, so that it is either wholly migrated or
// not at all.
//
// The next change of the schema is one more entry at the end: the next version
// number, what SQLite runs and what PostgreSQL runs, each a list of statements
// and, where SQL alone cannot do it, C++ parts (a function taking the
// Connection, run in the same transaction) in the order they run. Both engines
// must be given; a step that leaves one out does not build, and
// test_data_schema compares what the two engines make at every version.
// Released steps never change: a database that has run one never runs it again.
const SchemaStep kSteps[] = {
    // Version 1: the salon's three tables, as the first release made them. A
    // database made by that release has them already and no version recorded;
    // the statements create only what is missing. SQLite keeps Age within the
    // SMALLINT that PostgreSQL stores. PostgreSQL looks up booking names by
    // equality only, so a hash index serves them and, unlike a btree, takes
    // names of any length.
    {
        .version = 1,
        .sqlite =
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
        .postgres =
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
    },
    // Version 2: what the day's takings report needs. New columns only, NULL in
    // the rows stored before (the report shows them as "not recorded"):
    // Booking."desk_user", Payment."booking_id", Payment."service" and
    // Payment."desk_user"; and indexes on both tables' "created_at" and on
    // Payment."booking_id".
    {
        .version = 2,
        .sqlite =
            {
                QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"desk_user\" TEXT"),
                QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN \"booking_id\" INTEGER"),
                QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN \"service\" TEXT"),
                QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN \"desk_user\" TEXT"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS \"Booking_created_at\" ON \"Booking\" (\"created_at\")"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS \"Payment_created_at\" ON \"Payment\" (\"created_at\")"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS \"Payment_booking_id\" ON \"Payment\" (\"booking_id\")"),
            },
        .postgres =
            {
                QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN IF NOT EXISTS \"desk_user\" TEXT"),
                QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN IF NOT EXISTS \"booking_id\" BIGINT"),
                QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN IF NOT EXISTS \"service\" TEXT"),
                QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN IF NOT EXISTS \"desk_user\" TEXT"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS \"Booking_created_at\" ON \"Booking\" (\"created_at\")"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS \"Payment_created_at\" ON \"Payment\" (\"created_at\")"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS \"Payment_booking_id\" ON \"Payment\" (\"booking_id\")"),
            },
    },
    // Version 3: rows brought in from the salon's old Access file. "imports"
    // keeps one row per imported file (its SHA-256, so a file is imported
    // once); the bookings and payments it brought carry its id in "import_id"
    // and no time of their own ("created_at" holds no value: the old file kept
    // none), so no day's takings ever count them. SQLite cannot take a NOT NULL
    // off a column in place: the two tables are made again.
    {
        .version = 3,
        .sqlite =
            {
                QStringLiteral("CREATE TABLE IF NOT EXISTS \"imports\" ("
                               "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "\"sha256\" TEXT NOT NULL UNIQUE, "
                               "\"file_name\" TEXT NOT NULL, "
                               "\"imported_at\" TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')), "
                               "\"accounts\" INTEGER NOT NULL DEFAULT 0, "
                               "\"bookings\" INTEGER NOT NULL DEFAULT 0, "
                               "\"payments\" INTEGER NOT NULL DEFAULT 0)"),
                QStringLiteral(
                    "ALTER TABLE \"Booking\" ADD COLUMN \"import_id\" INTEGER REFERENCES \"imports\" (\"id\")"),
                QStringLiteral(
                    "ALTER TABLE \"Payment\" ADD COLUMN \"import_id\" INTEGER REFERENCES \"imports\" (\"id\")"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS \"Payment_import_id\" ON \"Payment\" (\"import_id\")"),
                letRowsHaveNoTimeSqlite,
            },
        .postgres =
            {
                QStringLiteral("CREATE TABLE IF NOT EXISTS \"imports\" ("
                               "\"id\" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                               "\"sha256\" TEXT NOT NULL UNIQUE, "
                               "\"file_name\" TEXT NOT NULL, "
                               "\"imported_at\" TIMESTAMPTZ NOT NULL DEFAULT now(), "
                               "\"accounts\" INTEGER NOT NULL DEFAULT 0, "
                               "\"bookings\" INTEGER NOT NULL DEFAULT 0, "
                               "\"payments\" INTEGER NOT NULL DEFAULT 0)"),
                QStringLiteral(
                    "ALTER TABLE \"Booking\" ADD COLUMN \"import_id\" BIGINT REFERENCES \"imports\" (\"id\")"),
                QStringLiteral(
                    "ALTER TABLE \"Payment\" ADD COLUMN \"import_id\" BIGINT REFERENCES \"imports\" (\"id\")"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS \"Payment_import_id\" ON \"Payment\" (\"import_id\")"),
                QStringLiteral("ALTER TABLE \"Booking\" ALTER COLUMN \"created_at\" DROP NOT NULL"),
                QStringLiteral("ALTER TABLE \"Payment\" ALTER COLUMN \"created_at\" DROP NOT NULL"),
            },
    },
    // Version 4: names are compared without regard to letter case. Each user
    // name and each booking's customer name gets its case-folded key beside it
    // (salon_db.h), filled for the rows already stored, then indexed: the user
    // names' key is UNIQUE, which refuses a name taken in another case. A
    // database from a release that compared exactly may hold names differing
    // only in case; the oldest of them holds the key and the others none, so
    // every account is kept and still signs in under its own exact name. A
    // UNIQUE index must be a btree; on PostgreSQL the booking keys, like the
    // names, are only compared for equality and get a hash index.
    {
        .version = 4,
        .sqlite =
            {
                QStringLiteral("ALTER TABLE \"users\" ADD COLUMN \"username_key\" TEXT"),
                QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"name_key\" TEXT"),
                fillNameKeys,
                QStringLiteral("CREATE UNIQUE INDEX \"users_username_key\" ON \"users\" (\"username_key\")"),
                QStringLiteral("CREATE INDEX \"Booking_name_key\" ON \"Booking\" (\"name_key\")"),
            },
        .postgres =
            {
                QStringLiteral("ALTER TABLE \"users\" ADD COLUMN \"username_key\" TEXT"),
                QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"name_key\" TEXT"),
                fillNameKeys,
                QStringLiteral("CREATE UNIQUE INDEX \"users_username_key\" ON \"users\" (\"username_key\")"),
                QStringLiteral("CREATE INDEX \"Booking_name_key\" ON \"Booking\" USING hash (\"name_key\")"),
            },
    },
    // Version 5: the owner and the desk, and the audit trail.
    // - users."role" ('owner' or 'desk'; every account already stored becomes
    //   a desk account: a database from before has no owner until
    //   `belmarro --make-owner NAME`), users."active" (a disabled account is
    //   kept, its name stays on what it took), users."created_at" and
    //   users."last_sign_in_at" (NULL where not recorded);
    // - Booking."desk_account_id" and Payment."desk_account_id": the account
    //   that stored the row; the rows stored before keep the name as typed in
    //   "desk_user" and get the id of the account that name names;
    // - "audit", the append-only trail (triggers refuse UPDATE and DELETE, and
    //   on PostgreSQL TRUNCATE), indexed by time;
    // - "sign_in_failures": failed sign-ins in a row per name key, and when the
    //   last one was (milliseconds since 1970), across desks and restarts;
    // - "salon_settings": the salon's own settings by name (how long the desk
    //   may be left alone).
    {
        .version = 5,
        .sqlite =
            {
                QStringLiteral("ALTER TABLE \"users\" ADD COLUMN \"role\" TEXT NOT NULL DEFAULT 'desk' "
                               "CHECK (\"role\" IN ('owner', 'desk'))"),
                QStringLiteral("ALTER TABLE \"users\" ADD COLUMN \"active\" INTEGER NOT NULL DEFAULT 1 "
                               "CHECK (\"active\" IN (0, 1))"),
                QStringLiteral("ALTER TABLE \"users\" ADD COLUMN \"created_at\" TEXT"),
                QStringLiteral("ALTER TABLE \"users\" ADD COLUMN \"last_sign_in_at\" TEXT"),
                QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"desk_account_id\" INTEGER"),
                QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN \"desk_account_id\" INTEGER"),
                linkDeskUsersToAccounts,
                QStringLiteral("CREATE TABLE \"audit\" ("
                               "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "\"at\" TEXT NOT NULL, "
                               "\"desk\" TEXT NOT NULL, "
                               "\"account_id\" INTEGER, "
                               "\"action\" TEXT NOT NULL, "
                               "\"detail\" TEXT)"),
                QStringLiteral("CREATE INDEX \"audit_at\" ON \"audit\" (\"at\")"),
                QStringLiteral("CREATE TRIGGER \"audit_no_update\" BEFORE UPDATE ON \"audit\" "
                               "BEGIN SELECT RAISE(ABORT, 'the audit trail is append-only: UPDATE is refused'); END"),
                QStringLiteral("CREATE TRIGGER \"audit_no_delete\" BEFORE DELETE ON \"audit\" "
                               "BEGIN SELECT RAISE(ABORT, 'the audit trail is append-only: DELETE is refused'); END"),
                QStringLiteral("CREATE TABLE \"sign_in_failures\" ("
                               "\"name_key\" TEXT PRIMARY KEY, "
                               "\"failures\" INTEGER NOT NULL, "
                               "\"last_failed_at\" INTEGER NOT NULL)"),
                QStringLiteral("CREATE TABLE \"salon_settings\" ("
                               "\"name\" TEXT PRIMARY KEY, "
                               "\"value\" TEXT NOT NULL)"),
            },
        .postgres =
            {
                QStringLiteral("ALTER TABLE \"users\" ADD COLUMN \"role\" TEXT NOT NULL DEFAULT 'desk' "
                               "CHECK (\"role\" IN ('owner', 'desk'))"),
                QStringLiteral("ALTER TABLE \"users\" ADD COLUMN \"active\" INTEGER NOT NULL DEFAULT 1 "
                               "CHECK (\"active\" IN (0, 1))"),
                QStringLiteral("ALTER TABLE \"users\" ADD COLUMN \"created_at\" TIMESTAMPTZ"),
                QStringLiteral("ALTER TABLE \"users\" ADD COLUMN \"last_sign_in_at\" TIMESTAMPTZ"),
                QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"desk_account_id\" BIGINT"),
                QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN \"desk_account_id\" BIGINT"),
                linkDeskUsersToAccounts,
                QStringLiteral("CREATE TABLE \"audit\" ("
                               "\"id\" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                               "\"at\" TIMESTAMPTZ NOT NULL, "
                               "\"desk\" TEXT NOT NULL, "
                               "\"account_id\" BIGINT, "
                               "\"action\" TEXT NOT NULL, "
                               "\"detail\" TEXT)"),
                QStringLiteral("CREATE INDEX \"audit_at\" ON \"audit\" (\"at\")"),
                QStringLiteral(
                    "CREATE OR REPLACE FUNCTION \"audit_append_only\"() RETURNS trigger LANGUAGE plpgsql AS "
                    "$$ BEGIN RAISE EXCEPTION 'the audit trail is append-only: % is refused', TG_OP; END $$"),
                QStringLiteral("CREATE TRIGGER \"audit_no_change\" BEFORE UPDATE OR DELETE ON \"audit\" "
                               "FOR EACH ROW EXECUTE FUNCTION \"audit_append_only\"()"),
                QStringLiteral("CREATE TRIGGER \"audit_no_truncate\" BEFORE TRUNCATE ON \"audit\" "
                               "FOR EACH STATEMENT EXECUTE FUNCTION \"audit_append_only\"()"),
                QStringLiteral("CREATE TABLE \"sign_in_failures\" ("
                               "\"name_key\" TEXT PRIMARY KEY, "
                               "\"failures\" INTEGER NOT NULL, "
                               "\"last_failed_at\" BIGINT NOT NULL)"),
                QStringLiteral("CREATE TABLE \"salon_settings\" ("
                               "\"name\" TEXT PRIMARY KEY, "
                               "\"value\" TEXT NOT NULL)"),
            },
    },
    // Version 6: the appointment book.
    //
    // A booking becomes an appointment: its local day ("day"), its start and end
    // in minutes after that day's midnight ("start_min", "end_min"), its barber
    // ("barber_id"), its status ('booked', 'arrived', 'done', 'no-show' or
    // 'cancelled') and whether the owner booked it over a clash ("overbooked").
    // Every change of a booking adds a row to "booking_changes" (the booking as
    // the change left it, when and by which desk account); "last_change" points at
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
    {
        .version = 6,
        .sqlite =
            {
                QStringLiteral("CREATE TABLE IF NOT EXISTS \"barbers\" ("
                               "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "\"name\" TEXT NOT NULL, "
                               "\"name_key\" TEXT NOT NULL, "
                               "\"active\" INTEGER NOT NULL DEFAULT 1 CHECK (\"active\" IN (0, 1)), "
                               "\"revision\" INTEGER NOT NULL DEFAULT 0)"),
                QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"barbers_name_key\" ON \"barbers\" (\"name_key\")"),
                QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS \"barber_hours\" ("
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
                QStringLiteral(
                    "ALTER TABLE \"Booking\" ADD COLUMN \"barber_id\" INTEGER REFERENCES \"barbers\" (\"id\")"),
                QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"status\" TEXT NOT NULL DEFAULT 'booked' "
                               "CHECK (\"status\" IN ('booked', 'arrived', 'done', 'no-show', 'cancelled'))"),
                QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"overbooked\" INTEGER NOT NULL DEFAULT 0 "
                               "CHECK (\"overbooked\" IN (0, 1))"),
                QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"last_change\" INTEGER"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS \"Booking_day\" ON \"Booking\" (\"day\", \"barber_id\", "
                               "\"start_min\")"),
                QStringLiteral("CREATE TABLE IF NOT EXISTS \"booking_changes\" ("
                               "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "\"booking_id\" INTEGER NOT NULL, "
                               "\"at\" TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')), "
                               "\"desk_account_id\" INTEGER, "
                               "\"status\" TEXT NOT NULL, "
                               "\"day\" TEXT, \"start_min\" INTEGER, \"end_min\" INTEGER, \"barber_id\" INTEGER, "
                               "\"overbooked\" INTEGER NOT NULL DEFAULT 0)"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS \"booking_changes_booking_id\" ON \"booking_changes\" "
                               "(\"booking_id\")"),
            },
        .postgres =
            {
                QStringLiteral("CREATE EXTENSION IF NOT EXISTS btree_gist"),
                QStringLiteral("CREATE TABLE IF NOT EXISTS \"barbers\" ("
                               "\"id\" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                               "\"name\" TEXT NOT NULL, "
                               "\"name_key\" TEXT NOT NULL, "
                               "\"active\" BOOLEAN NOT NULL DEFAULT TRUE, "
                               "\"revision\" INTEGER NOT NULL DEFAULT 0)"),
                QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"barbers_name_key\" ON \"barbers\" (\"name_key\")"),
                QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS \"barber_hours\" ("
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
                QStringLiteral("CREATE INDEX IF NOT EXISTS \"Booking_day\" ON \"Booking\" (\"day\", \"barber_id\", "
                               "\"start_min\")"),
                QStringLiteral("CREATE TABLE IF NOT EXISTS \"booking_changes\" ("
                               "\"id\" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                               "\"booking_id\" BIGINT NOT NULL, "
                               "\"at\" TIMESTAMPTZ NOT NULL DEFAULT now(), "
                               "\"desk_account_id\" BIGINT, "
                               "\"status\" TEXT NOT NULL, "
                               "\"day\" DATE, \"start_min\" INTEGER, \"end_min\" INTEGER, \"barber_id\" BIGINT, "
                               "\"overbooked\" BOOLEAN NOT NULL DEFAULT FALSE)"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS \"booking_changes_booking_id\" ON \"booking_changes\" "
                               "(\"booking_id\")"),
            },
    }, // Version 7: money as a barbershop takes it.
    //
    // Every new amount is a whole number of hundredths (till.h) in an integer
    // column. Payment gains its method ('card' or 'cash'), its amount in
    // hundredths, a tip, and for cash the amount received and the change, plus
    // "day_after_close": the day it counts on when its own day had been closed
    // (NULL for nearly every row: those count on their local day). Payments
    // stored before were card payments without a tip (the desk took nothing
    // else); their "amount_minor" is their whole-number "Amount" times 100, and
    // stays NULL for an amount that is not one (the takings already leave those
    // out). Refunds are rows of their own, negative, with a reason, the owner's
    // account and the payment they refund; the day's closes (with their Z
    // numbers) and reopenings are rows too. Nothing changes or deletes a stored
    // row of these tables: triggers refuse it on both engines (the payments'
    // columns as this version has them are listed, so a later step may still
    // fill a column it adds).
    {
        .version = 7,
        .sqlite =
            {
                QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN \"method\" TEXT NOT NULL DEFAULT 'card' "
                               "CHECK (\"method\" IN ('card', 'cash'))"),
                QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN \"amount_minor\" INTEGER "
                               "CHECK (\"amount_minor\" IS NULL OR typeof(\"amount_minor\") = 'integer')"),
                QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN \"tip_minor\" INTEGER NOT NULL DEFAULT 0 "
                               "CHECK (typeof(\"tip_minor\") = 'integer' AND \"tip_minor\" >= 0)"),
                QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN \"received_minor\" INTEGER"),
                QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN \"change_minor\" INTEGER "
                               "CHECK ((\"received_minor\" IS NULL AND \"change_minor\" IS NULL) OR "
                               "(\"method\" = 'cash' AND typeof(\"received_minor\") = 'integer' AND "
                               "typeof(\"change_minor\") = 'integer' AND \"change_minor\" >= 0 AND "
                               "\"received_minor\" = \"amount_minor\" + \"tip_minor\" + \"change_minor\"))"),
                QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN \"day_after_close\" TEXT"),
                // A sign and 1 to 16 digits, as amountMinorOfText() reads it.
                QStringLiteral("UPDATE \"Payment\" SET \"amount_minor\" = CAST(\"Amount\" AS INTEGER) * 100 "
                               "WHERE length(ltrim(\"Amount\", '+-')) BETWEEN 1 AND 16 "
                               "AND length(\"Amount\") - length(ltrim(\"Amount\", '+-')) <= 1 "
                               "AND ltrim(\"Amount\", '+-') NOT GLOB '*[^0-9]*'"),
                QStringLiteral("CREATE INDEX \"Payment_day_after_close\" ON \"Payment\" (\"day_after_close\") "
                               "WHERE \"day_after_close\" IS NOT NULL"),
                QStringLiteral("CREATE TABLE \"Refund\" ("
                               "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "\"payment_id\" INTEGER NOT NULL REFERENCES \"Payment\" (\"id\"), "
                               "\"amount_minor\" INTEGER NOT NULL "
                               "CHECK (typeof(\"amount_minor\") = 'integer' AND \"amount_minor\" < 0), "
                               "\"method\" TEXT NOT NULL CHECK (\"method\" IN ('card', 'cash')), "
                               "\"reason\" TEXT NOT NULL CHECK (trim(\"reason\") <> ''), "
                               "\"desk_account_id\" INTEGER NOT NULL, "
                               "\"created_at\" TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')), "
                               "\"day_after_close\" TEXT)"),
                QStringLiteral("CREATE INDEX \"Refund_payment_id\" ON \"Refund\" (\"payment_id\")"),
                QStringLiteral("CREATE INDEX \"Refund_created_at\" ON \"Refund\" (\"created_at\")"),
                QStringLiteral("CREATE INDEX \"Refund_day_after_close\" ON \"Refund\" (\"day_after_close\") "
                               "WHERE \"day_after_close\" IS NOT NULL"),
                QStringLiteral(
                    "CREATE TABLE \"DayClose\" ("
                    "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "\"z_number\" INTEGER NOT NULL UNIQUE CHECK (\"z_number\" >= 1), "
                    "\"day\" TEXT NOT NULL CHECK (\"day\" IS date(\"day\")), "
                    "\"closed_at\" TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')), "
                    "\"closed_by\" INTEGER NOT NULL, "
                    "\"float_minor\" INTEGER NOT NULL "
                    "CHECK (typeof(\"float_minor\") = 'integer' AND \"float_minor\" >= 0), "
                    "\"counted_minor\" INTEGER NOT NULL "
                    "CHECK (typeof(\"counted_minor\") = 'integer' AND \"counted_minor\" >= 0), "
                    "\"count_detail\" TEXT, "
                    "\"expected_cash_minor\" INTEGER NOT NULL CHECK (typeof(\"expected_cash_minor\") = 'integer'), "
                    "\"difference_minor\" INTEGER NOT NULL "
                    "CHECK (\"difference_minor\" = \"counted_minor\" - \"expected_cash_minor\"), "
                    "\"kept_in_till_minor\" INTEGER NOT NULL CHECK (typeof(\"kept_in_till_minor\") = 'integer' "
                    "AND \"kept_in_till_minor\" BETWEEN 0 AND \"counted_minor\"), "
                    "\"note\" TEXT, "
                    "\"last_payment_id\" INTEGER NOT NULL, "
                    "\"last_refund_id\" INTEGER NOT NULL)"),
                QStringLiteral("CREATE INDEX \"DayClose_day\" ON \"DayClose\" (\"day\")"),
                QStringLiteral("CREATE TABLE \"DayReopen\" ("
                               "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "\"close_id\" INTEGER NOT NULL UNIQUE REFERENCES \"DayClose\" (\"id\"), "
                               "\"reason\" TEXT NOT NULL CHECK (trim(\"reason\") <> ''), "
                               "\"reopened_by\" INTEGER NOT NULL, "
                               "\"reopened_at\" TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')))"),
                sqliteKeptUpdate(QStringLiteral("Payment"), kPaymentColumnsV7),
                sqliteKeptDelete(QStringLiteral("Payment")),
                sqliteKeptUpdate(QStringLiteral("Refund")),
                sqliteKeptDelete(QStringLiteral("Refund")),
                sqliteKeptUpdate(QStringLiteral("DayClose")),
                sqliteKeptDelete(QStringLiteral("DayClose")),
                sqliteKeptUpdate(QStringLiteral("DayReopen")),
                sqliteKeptDelete(QStringLiteral("DayReopen")),
            },
        .postgres =
            {
                QStringLiteral("ALTER TABLE \"Payment\" "
                               "ADD COLUMN \"method\" TEXT NOT NULL DEFAULT 'card' "
                               "CHECK (\"method\" IN ('card', 'cash')), "
                               "ADD COLUMN \"amount_minor\" BIGINT, "
                               "ADD COLUMN \"tip_minor\" BIGINT NOT NULL DEFAULT 0 CHECK (\"tip_minor\" >= 0), "
                               "ADD COLUMN \"received_minor\" BIGINT, "
                               "ADD COLUMN \"change_minor\" BIGINT, "
                               "ADD COLUMN \"day_after_close\" DATE, "
                               "ADD CONSTRAINT \"Payment_cash_change\" "
                               "CHECK ((\"received_minor\" IS NULL AND \"change_minor\" IS NULL) OR "
                               "(\"method\" = 'cash' AND \"change_minor\" >= 0 AND "
                               "\"received_minor\" = \"amount_minor\" + \"tip_minor\" + \"change_minor\"))"),
                // A sign and 1 to 16 digits, as amountMinorOfText() reads it.
                QStringLiteral("UPDATE \"Payment\" SET \"amount_minor\" = CAST(\"Amount\" AS BIGINT) * 100 "
                               "WHERE \"Amount\" ~ '^[+-]?[0-9]{1,16}$'"),
                QStringLiteral("CREATE INDEX \"Payment_day_after_close\" ON \"Payment\" (\"day_after_close\") "
                               "WHERE \"day_after_close\" IS NOT NULL"),
                QStringLiteral("CREATE TABLE \"Refund\" ("
                               "\"id\" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                               "\"payment_id\" BIGINT NOT NULL REFERENCES \"Payment\" (\"id\"), "
                               "\"amount_minor\" BIGINT NOT NULL CHECK (\"amount_minor\" < 0), "
                               "\"method\" TEXT NOT NULL CHECK (\"method\" IN ('card', 'cash')), "
                               "\"reason\" TEXT NOT NULL CHECK (btrim(\"reason\") <> ''), "
                               "\"desk_account_id\" BIGINT NOT NULL, "
                               "\"created_at\" TIMESTAMPTZ NOT NULL DEFAULT now(), "
                               "\"day_after_close\" DATE)"),
                QStringLiteral("CREATE INDEX \"Refund_payment_id\" ON \"Refund\" (\"payment_id\")"),
                QStringLiteral("CREATE INDEX \"Refund_created_at\" ON \"Refund\" (\"created_at\")"),
                QStringLiteral("CREATE INDEX \"Refund_day_after_close\" ON \"Refund\" (\"day_after_close\") "
                               "WHERE \"day_after_close\" IS NOT NULL"),
                QStringLiteral("CREATE TABLE \"DayClose\" ("
                               "\"id\" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                               "\"z_number\" INTEGER NOT NULL UNIQUE CHECK (\"z_number\" >= 1), "
                               "\"day\" DATE NOT NULL, "
                               "\"closed_at\" TIMESTAMPTZ NOT NULL DEFAULT now(), "
                               "\"closed_by\" BIGINT NOT NULL, "
                               "\"float_minor\" BIGINT NOT NULL CHECK (\"float_minor\" >= 0), "
                               "\"counted_minor\" BIGINT NOT NULL CHECK (\"counted_minor\" >= 0), "
                               "\"count_detail\" TEXT, "
                               "\"expected_cash_minor\" BIGINT NOT NULL, "
                               "\"difference_minor\" BIGINT NOT NULL, "
                               "\"kept_in_till_minor\" BIGINT NOT NULL, "
                               "\"note\" TEXT, "
                               "\"last_payment_id\" BIGINT NOT NULL, "
                               "\"last_refund_id\" BIGINT NOT NULL, "
                               "CHECK (\"difference_minor\" = \"counted_minor\" - \"expected_cash_minor\"), "
                               "CHECK (\"kept_in_till_minor\" BETWEEN 0 AND \"counted_minor\"))"),
                QStringLiteral("CREATE INDEX \"DayClose_day\" ON \"DayClose\" (\"day\")"),
                QStringLiteral("CREATE TABLE \"DayReopen\" ("
                               "\"id\" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                               "\"close_id\" BIGINT NOT NULL UNIQUE REFERENCES \"DayClose\" (\"id\"), "
                               "\"reason\" TEXT NOT NULL CHECK (btrim(\"reason\") <> ''), "
                               "\"reopened_by\" BIGINT NOT NULL, "
                               "\"reopened_at\" TIMESTAMPTZ NOT NULL DEFAULT now())"),
                QStringLiteral("CREATE OR REPLACE FUNCTION \"salon_refuse_change\"() RETURNS trigger LANGUAGE plpgsql "
                               "AS $$ BEGIN RAISE EXCEPTION 'a stored row of % is never changed or deleted', "
                               "TG_TABLE_NAME USING ERRCODE = 'restrict_violation'; END $$"),
                postgresKept(QStringLiteral("Payment"), kPaymentColumnsV7),
                postgresKept(QStringLiteral("Refund")),
                postgresKept(QStringLiteral("DayClose")),
                postgresKept(QStringLiteral("DayReopen")),
            },
    },
    // Version 8: customers the desk knows.
    //
    // "customers" holds one record per person (customers.h); each booking's
    // "customer_id" names its customer. The step builds the customers from the
    // bookings already stored (the same name, letter case aside, and the same
    // contact digits are one customer; no contact joins the customer of that
    // name who has none), then indexes them:
    //   - the name's and the contact's keys together, UNIQUE among the
    //     customers not forgotten, so that two desks never make the same
    //     person twice and an edit never merges two (PostgreSQL: over the
    //     keys' MD5, since a B-tree entry may not exceed about 2,700 bytes);
    //   - the first 64 characters of each key (customers.cpp, kPrefixLength),
    //     for the suggestions' range scans in the keys' order (PostgreSQL
    //     compares the keys in the "C" collation: code point order, as SQLite);
    //   - the bookings by customer, for a customer's visits.
    // Forgetting a customer rewrites his name on his payments and in the audit
    // trail's entries that name him; the guards of version 5 and 7 are made
    // again to let exactly that change through and refuse every other. A
    // "customers" table on PostgreSQL before this step is a leftover of a
    // restore of a later release's dump and is not this data's.
    {
        .version = 8,
        .sqlite =
            {
                QStringLiteral("CREATE TABLE \"customers\" ("
                               "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "\"name\" TEXT NOT NULL, "
                               "\"name_key\" TEXT NOT NULL, "
                               "\"contact\" TEXT, "
                               "\"contact_key\" TEXT NOT NULL DEFAULT '', "
                               "\"age\" INTEGER CHECK (\"age\" IS NULL OR "
                               "(typeof(\"age\") = 'integer' AND \"age\" BETWEEN -32768 AND 32767)), "
                               "\"notes\" TEXT, "
                               "\"created_at\" TEXT DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')), "
                               "\"erased_at\" TEXT, "
                               "\"revision\" INTEGER NOT NULL DEFAULT 0)"),
                QStringLiteral(
                    "ALTER TABLE \"Booking\" ADD COLUMN \"customer_id\" INTEGER REFERENCES \"customers\" (\"id\")"),
                buildCustomers,
                QStringLiteral("CREATE UNIQUE INDEX \"customers_person\" ON \"customers\" (\"name_key\", "
                               "\"contact_key\") WHERE \"erased_at\" IS NULL"),
                QStringLiteral("CREATE INDEX \"customers_name_prefix\" ON \"customers\" "
                               "(substr(\"name_key\", 1, 64), \"id\")"),
                QStringLiteral("CREATE INDEX \"customers_contact_prefix\" ON \"customers\" "
                               "(substr(\"contact_key\", 1, 64), \"id\")"),
                QStringLiteral("CREATE INDEX \"Booking_customer_id\" ON \"Booking\" (\"customer_id\")"),
                QStringLiteral("DROP TRIGGER \"Payment_kept_update\""),
                QStringLiteral("CREATE TRIGGER \"Payment_kept_update\" BEFORE UPDATE OF %1 ON \"Payment\" WHEN NOT %2 "
                               "BEGIN SELECT RAISE(ABORT, 'a stored row of Payment is never changed'); END")
                    .arg(kPaymentColumnsV7, erasureOnly(kPaymentColumnsV7, kSqliteErasedName, kSqliteSame)),
                QStringLiteral("DROP TRIGGER \"audit_no_update\""),
                QStringLiteral("CREATE TRIGGER \"audit_no_update\" BEFORE UPDATE ON \"audit\" WHEN NOT %1 "
                               "BEGIN SELECT RAISE(ABORT, 'the audit trail is append-only: UPDATE is refused'); END")
                    .arg(auditErasure(kSqliteSame)),
            },
        .postgres =
            {
                QStringLiteral("DROP TABLE IF EXISTS \"customers\" CASCADE"),
                QStringLiteral("CREATE TABLE \"customers\" ("
                               "\"id\" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                               "\"name\" TEXT NOT NULL, "
                               "\"name_key\" TEXT COLLATE \"C\" NOT NULL, "
                               "\"contact\" TEXT, "
                               "\"contact_key\" TEXT COLLATE \"C\" NOT NULL DEFAULT '', "
                               "\"age\" SMALLINT, "
                               "\"notes\" TEXT, "
                               "\"created_at\" TIMESTAMPTZ DEFAULT now(), "
                               "\"erased_at\" TIMESTAMPTZ, "
                               "\"revision\" INTEGER NOT NULL DEFAULT 0)"),
                QStringLiteral("ALTER TABLE \"Booking\" ADD COLUMN \"customer_id\" BIGINT"),
                buildCustomers,
                QStringLiteral("ALTER TABLE \"Booking\" ADD CONSTRAINT \"Booking_customer_id_fkey\" FOREIGN KEY "
                               "(\"customer_id\") REFERENCES \"customers\" (\"id\")"),
                QStringLiteral("CREATE UNIQUE INDEX \"customers_person\" ON \"customers\" (md5(\"name_key\"), "
                               "md5(\"contact_key\")) WHERE \"erased_at\" IS NULL"),
                QStringLiteral("CREATE INDEX \"customers_name_prefix\" ON \"customers\" "
                               "(substr(\"name_key\", 1, 64), \"id\")"),
                QStringLiteral("CREATE INDEX \"customers_contact_prefix\" ON \"customers\" "
                               "(substr(\"contact_key\", 1, 64), \"id\")"),
                QStringLiteral("CREATE INDEX \"Booking_customer_id\" ON \"Booking\" (\"customer_id\")"),
                QStringLiteral("DROP TRIGGER \"Payment_kept\" ON \"Payment\""),
                QStringLiteral("CREATE TRIGGER \"Payment_kept\" BEFORE UPDATE OF %1 ON \"Payment\" FOR EACH ROW "
                               "WHEN (NOT %2) EXECUTE FUNCTION \"salon_refuse_change\"()")
                    .arg(kPaymentColumnsV7, erasureOnly(kPaymentColumnsV7, kPostgresErasedName, kPostgresSame)),
                QStringLiteral("CREATE TRIGGER \"Payment_kept_delete\" BEFORE DELETE ON \"Payment\" FOR EACH ROW "
                               "EXECUTE FUNCTION \"salon_refuse_change\"()"),
                QStringLiteral("DROP TRIGGER \"audit_no_change\" ON \"audit\""),
                QStringLiteral("CREATE TRIGGER \"audit_no_change\" BEFORE UPDATE ON \"audit\" FOR EACH ROW "
                               "WHEN (NOT %1) EXECUTE FUNCTION \"audit_append_only\"()")
                    .arg(auditErasure(kPostgresSame)),
                QStringLiteral("CREATE TRIGGER \"audit_no_delete\" BEFORE DELETE ON \"audit\" FOR EACH ROW "
                               "EXECUTE FUNCTION \"audit_append_only\"()"),
            },
    },
    // Version 9: forgetting lets through exactly his erasure, and the stored
    // rows cannot be emptied wholesale.
    // - A stored payment's name changes only to the erased name of the
    //   forgotten customer whose booking it pays ("Erased customer N", exactly),
    //   every other column as it was.
    // - The free texts that may name him (a refund's reason, a close's note, a
    //   reopening's reason, an audit entry's detail) change only where words of
    //   his become his erased name, every other column as it was. The words
    //   are rows of "forget_texts", which takes only words (three characters
    //   or more) of the name or contact of a customer not forgotten yet or of
    //   his bookings; forgetting stores them before it erases him and deletes
    //   them in the same transaction.
    // - PostgreSQL: TRUNCATE of the payments, refunds, closes and reopenings
    //   is refused, as it is of the audit trail.
    {
        .version = 9,
        .sqlite =
            {
                QStringLiteral("CREATE TABLE \"forget_texts\" ("
                               "\"customer_id\" INTEGER NOT NULL REFERENCES \"customers\" (\"id\"), "
                               "\"text\" TEXT NOT NULL)"),
                QStringLiteral("CREATE TRIGGER \"forget_texts_insert\" BEFORE INSERT ON \"forget_texts\" WHEN NOT %1 "
                               "BEGIN SELECT RAISE(ABORT, 'forget_texts takes only words of a customer being "
                               "forgotten'); END")
                    .arg(wordsOfCustomer(kSqliteContains)),
                QStringLiteral("CREATE TRIGGER \"forget_texts_update\" BEFORE UPDATE ON \"forget_texts\" WHEN NOT %1 "
                               "BEGIN SELECT RAISE(ABORT, 'forget_texts takes only words of a customer being "
                               "forgotten'); END")
                    .arg(wordsOfCustomer(kSqliteContains)),
                QStringLiteral("DROP TRIGGER \"Payment_kept_update\""),
                QStringLiteral("CREATE TRIGGER \"Payment_kept_update\" BEFORE UPDATE OF %1 ON \"Payment\" "
                               "WHEN NOT (%2 AND %3) "
                               "BEGIN SELECT RAISE(ABORT, 'a stored row of Payment is never changed'); END")
                    .arg(kPaymentColumnsV7, sameExcept(kPaymentColumnsV7, QStringLiteral("\"Name\"")),
                         paymentErasure(QStringLiteral("NEW.\"Name\""), QStringLiteral("NEW.\"booking_id\""))),
                QStringLiteral("DROP TRIGGER \"audit_no_update\""),
                sqliteTextGuard(QStringLiteral("audit_no_update"), QStringLiteral("audit"), kAuditColumns,
                                QStringLiteral("\"detail\""),
                                QStringLiteral("the audit trail is append-only: UPDATE is refused")),
                QStringLiteral("DROP TRIGGER \"Refund_kept_update\""),
                sqliteTextGuard(QStringLiteral("Refund_kept_update"), QStringLiteral("Refund"), kRefundColumns,
                                QStringLiteral("\"reason\""),
                                QStringLiteral("a stored row of Refund is never changed")),
                QStringLiteral("DROP TRIGGER \"DayClose_kept_update\""),
                sqliteTextGuard(QStringLiteral("DayClose_kept_update"), QStringLiteral("DayClose"), kDayCloseColumns,
                                QStringLiteral("\"note\""),
                                QStringLiteral("a stored row of DayClose is never changed")),
                QStringLiteral("DROP TRIGGER \"DayReopen_kept_update\""),
                sqliteTextGuard(QStringLiteral("DayReopen_kept_update"), QStringLiteral("DayReopen"), kDayReopenColumns,
                                QStringLiteral("\"reason\""),
                                QStringLiteral("a stored row of DayReopen is never changed")),
            },
        .postgres =
            {
                QStringLiteral("CREATE TABLE \"forget_texts\" ("
                               "\"customer_id\" BIGINT NOT NULL REFERENCES \"customers\" (\"id\"), "
                               "\"text\" TEXT NOT NULL)"),
                QStringLiteral("CREATE OR REPLACE FUNCTION \"salon_forget_text\"() RETURNS trigger LANGUAGE plpgsql "
                               "AS $$ BEGIN IF %1 THEN RETURN NEW; END IF; RAISE EXCEPTION 'forget_texts takes only "
                               "words of a customer being forgotten' USING ERRCODE = 'restrict_violation'; END $$")
                    .arg(wordsOfCustomer(kPostgresContains)),
                QStringLiteral("CREATE TRIGGER \"forget_texts_words\" BEFORE INSERT OR UPDATE ON \"forget_texts\" "
                               "FOR EACH ROW EXECUTE FUNCTION \"salon_forget_text\"()"),
                QStringLiteral("CREATE OR REPLACE FUNCTION \"salon_payment_erasure\"() RETURNS trigger LANGUAGE "
                               "plpgsql AS $$ BEGIN IF to_jsonb(NEW) - 'Name' = to_jsonb(OLD) - 'Name' AND %1 THEN "
                               "RETURN NEW; END IF; RAISE EXCEPTION 'a stored row of % is never changed or deleted', "
                               "TG_TABLE_NAME USING ERRCODE = 'restrict_violation'; END $$")
                    .arg(paymentErasure(QStringLiteral("NEW.\"Name\""), QStringLiteral("NEW.\"booking_id\""))),
                QStringLiteral("CREATE OR REPLACE FUNCTION \"salon_text_erasure\"() RETURNS trigger LANGUAGE plpgsql "
                               "AS $$ DECLARE \"before\" TEXT := to_jsonb(OLD) ->> TG_ARGV[0]; \"after\" TEXT := "
                               "to_jsonb(NEW) ->> TG_ARGV[0]; BEGIN IF to_jsonb(NEW) - TG_ARGV[0] = to_jsonb(OLD) - "
                               "TG_ARGV[0] AND %1 THEN RETURN NEW; END IF; IF TG_TABLE_NAME = 'audit' THEN RAISE "
                               "EXCEPTION 'the audit trail is append-only: % is refused', TG_OP; END IF; RAISE "
                               "EXCEPTION 'a stored row of % is never changed or deleted', TG_TABLE_NAME USING "
                               "ERRCODE = 'restrict_violation'; END $$")
                    .arg(textErasure(QStringLiteral("\"before\""), QStringLiteral("\"after\""))),
                QStringLiteral("DROP TRIGGER \"Payment_kept\" ON \"Payment\""),
                QStringLiteral("CREATE TRIGGER \"Payment_kept\" BEFORE UPDATE OF %1 ON \"Payment\" FOR EACH ROW "
                               "EXECUTE FUNCTION \"salon_payment_erasure\"()")
                    .arg(kPaymentColumnsV7),
                QStringLiteral("DROP TRIGGER \"audit_no_change\" ON \"audit\""),
                postgresTextGuard(QStringLiteral("audit_no_change"), QStringLiteral("audit"), QStringLiteral("detail")),
                QStringLiteral("DROP TRIGGER \"Refund_kept\" ON \"Refund\""),
                postgresTextGuard(QStringLiteral("Refund_kept"), QStringLiteral("Refund"), QStringLiteral("reason")),
                QStringLiteral("DROP TRIGGER \"DayClose_kept\" ON \"DayClose\""),
                postgresTextGuard(QStringLiteral("DayClose_kept"), QStringLiteral("DayClose"), QStringLiteral("note")),
                QStringLiteral("DROP TRIGGER \"DayReopen_kept\" ON \"DayReopen\""),
                postgresTextGuard(QStringLiteral("DayReopen_kept"), QStringLiteral("DayReopen"),
                                  QStringLiteral("reason")),
                postgresKeptDelete(QStringLiteral("Refund")),
                postgresKeptDelete(QStringLiteral("DayClose")),
                postgresKeptDelete(QStringLiteral("DayReopen")),
                postgresNoTruncate(QStringLiteral("Payment")),
                postgresNoTruncate(QStringLiteral("Refund")),
                postgresNoTruncate(QStringLiteral("DayClose")),
                postgresNoTruncate(QStringLiteral("DayReopen")),
            },
    },
};

// --- the C++ parts of the steps ----------------------------------------------

// Set while this thread makes a reference database (sqliteReference), whose
// steps tell the desk nothing.
thread_local bool t_makingReference = false;

// Version 8: every stored booking with a name joins its customer, made as
// needed; what it made is kept for start-up to tell the desk.
void buildCustomers(Connection& connection)
{
    const CustomersBuilt built = attachBookings(connection);
    if (!t_makingReference)
        noteCustomersBuiltOnUpgrade(built);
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

// Version 4: the keys of the user names and of the bookings' customer names.
void fillNameKeys(Connection& connection)
{
    fillKeys(connection, QStringLiteral("users"), QStringLiteral("username"), QStringLiteral("username_key"),
             userNameKey, true);
    fillKeys(connection, QStringLiteral("Booking"), QStringLiteral("Name"), QStringLiteral("name_key"), customerNameKey,
             false);
}

// Runs `sql` with `values` bound and returns the first value of its result, or
// an invalid QVariant when it returns no row.
QVariant firstValue(Connection& connection, const QString& sql, const QVariantList& values)
{
    const std::optional<QVariantList> row = readRow(connection, sql, values);
    return row ? row->value(0) : QVariant();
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

// Version 3 on SQLite: "created_at" of bookings and payments may hold no
// value.
void letRowsHaveNoTimeSqlite(Connection& connection)
{
    for (const QString& table : {QStringLiteral("Booking"), QStringLiteral("Payment")})
        rebuildTable(connection, table, QStringLiteral("\"created_at\" TEXT NOT NULL"),
                     QStringLiteral("\"created_at\" TEXT"));
}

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

// --- running the steps -------------------------------------------------------

// How long the schema's first statements wait for another desk opening the
// same new file (as long as a statement waits for a lock).
constexpr int kPrologueWaitMs = 10000;

int recordedVersion(Connection& connection)
{
    // A desk whose role may not create tables (PostgreSQL) still opens a
    // database that has its tables.
    if (!readRow(connection, connection.dialect().tableExists, {QStringLiteral("schema_version")}))
        connection.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"schema_version\" (\"version\" INTEGER NOT NULL)"));
    QSqlQuery& query = connection.prepare(QStringLiteral("SELECT MAX(\"version\") FROM \"schema_version\""));
    connection.exec(query);
    const int version = query.next() ? query.value(0).toInt() : 0;
    query.finish();
    return version;
}

// Switching a new SQLite file to WAL needs the file to itself, and SQLite
// answers "database is locked" (SQLITE_BUSY) at once, without waiting, while
// another desk opening the same new file holds it. The statement is tried
// again until that desk is done, for as long as any other statement waits.
void runPrologueStatement(Connection& connection, const QString& statement)
{
    constexpr int kSqliteBusy = 5;
    const QDeadlineTimer deadline(kPrologueWaitMs);
    for (;;) {
        try {
            connection.exec(statement);
            return;
        } catch (const DatabaseError& error) {
            if (error.number() != kSqliteBusy || deadline.hasExpired())
                throw;
        }
        QThread::msleep(20);
    }
}

QString objectKey(const SchemaObject& object)
{
    return object.kind + u'\n' + object.name;
}

// "the trigger \"X\"", "the column \"c\" of the table \"T\"".
QString described(const SchemaObject& object)
{
    const qsizetype dot = object.name.indexOf(u'.');
    if (dot > 0 && object.kind != u"table" && object.kind != u"index" && object.kind != u"function")
        return QStringLiteral("the %1 \"%2\" of the table \"%3\"")
            .arg(object.kind, object.name.mid(dot + 1), object.name.left(dot));
    return QStringLiteral("the %1 \"%2\"").arg(object.kind, object.name);
}

// SQLite: the triggers and indexes this release's schema makes are made
// again where they are missing or differ (a restore of a file from before
// restores checked them, a hand that dropped one), in the open's transaction,
// and the audit trail says so.
void remakeSqliteGuards(Connection& connection)
{
    QHash<QString, QString> live;
    for (const SchemaObject& object : schemaObjects(connection))
        live.insert(objectKey(object), object.definition);
    QStringList remade;
    for (const SchemaObject& object : sqliteReference(schemaVersion(), false)) {
        if ((object.kind != u"trigger" && object.kind != u"index") || !object.definition.startsWith(u"CREATE"))
            continue;
        const auto found = live.constFind(objectKey(object));
        if (found != live.constEnd() && *found == object.definition)
            continue;
        if (found != live.constEnd())
            connection.exec(QStringLiteral("DROP %1 \"%2\"").arg(object.kind.toUpper(), object.name));
        connection.exec(object.definition);
        remade << described(object);
    }
    if (remade.isEmpty())
        return;
    const QString detail = QStringLiteral("made again as this release makes them, as they were missing or differed: %1")
                               .arg(remade.join(QStringLiteral(", ")));
    qWarning("The salon database's guards were %s", qUtf8Printable(detail));
    audit::record(connection, audit::Event::GuardsRemade, std::nullopt, detail);
}

} // namespace

void runSchemaSteps(Connection& connection, Location::Kind kind, int from, int to)
{
    for (const SchemaStep& step : kSteps) {
        if (step.version <= from || step.version > to)
            continue;
        for (const SchemaAction& action : step.on(kind)) {
            if (action.code)
                action.code(connection);
            else
                connection.exec(action.sql);
        }
    }
}

SchemaObject schemaObject(const QStringList& row)
{
    return {row.value(0), row.value(1), row.value(2).simplified()};
}

SchemaObjects schemaObjects(Connection& connection)
{
    SchemaObjects objects;
    for (const QString& query : connection.dialect().schemaObjects) {
        for (const QVariantList& row : readRows(connection, query, {}))
            objects << schemaObject({row.value(0).toString(), row.value(1).toString(), row.value(2).toString()});
    }
    return objects;
}

const SchemaObjects& sqliteReference(int version, bool firstRelease)
{
    static std::mutex mutex;
    static std::map<std::pair<int, bool>, SchemaObjects> made;
    std::lock_guard lock(mutex);
    const auto found = made.find({version, firstRelease});
    if (found != made.end())
        return found->second;
    Location memory;
    memory.sqlitePath = QStringLiteral(":memory:");
    Connection connection(memory, Connection::Source::Scratch);
    t_makingReference = true;
    try {
        WriteTransaction transaction(connection);
        if (firstRelease) {
            for (const char* statement : kFirstReleaseSqlite)
                connection.exec(QString::fromUtf8(statement));
        }
        if (version > 0) {
            connection.exec(
                QStringLiteral("CREATE TABLE IF NOT EXISTS \"schema_version\" (\"version\" INTEGER NOT NULL)"));
            runSchemaSteps(connection, Location::Kind::Sqlite, 0, version);
        }
        transaction.commit();
    } catch (...) {
        t_makingReference = false;
        throw;
    }
    t_makingReference = false;
    return made.emplace(std::pair(version, firstRelease), schemaObjects(connection)).first->second;
}

QStringList schemaDifferences(const SchemaObjects& found, std::initializer_list<const SchemaObjects*> references)
{
    std::vector<QHash<QString, QString>> expected;
    for (const SchemaObjects* reference : references) {
        QHash<QString, QString>& definitions = expected.emplace_back();
        for (const SchemaObject& object : *reference)
            definitions.insert(objectKey(object), object.definition);
    }
    const auto known = [&](const QString& key) {
        return std::any_of(expected.begin(), expected.end(), [&](const auto& e) { return e.contains(key); });
    };
    // A table of someone else's is named once, not with each of its columns;
    // a table whose columns are named is not named again.
    QSet<QString> foreignTables;
    QSet<QString> tablesWithColumns;
    QStringList extra;
    QStringList differing;
    QHash<QString, QString> foundDefinitions;
    for (const SchemaObject& object : found) {
        const QString key = objectKey(object);
        foundDefinitions.insert(key, object.definition);
        const QString table = object.name.section(u'.', 0, 0);
        if (object.kind == u"table" && !known(key))
            foreignTables.insert(object.name);
        else if (object.kind != u"table" && object.name.contains(u'.') && foreignTables.contains(table))
            continue;
        if (!known(key)) {
            extra << described(object);
        } else if (std::none_of(expected.begin(), expected.end(),
                                [&](const auto& e) { return e.value(key) == object.definition && e.contains(key); })) {
            if (object.kind == u"column")
                tablesWithColumns.insert(table);
            differing << described(object) + QStringLiteral(" differs from this release's");
        }
        if (object.kind == u"column" && !known(key))
            tablesWithColumns.insert(table);
    }
    QStringList differences = extra;
    for (const QString& difference : std::as_const(differing)) {
        bool namedByColumns = false;
        for (const QString& table : tablesWithColumns)
            namedByColumns = namedByColumns || difference.startsWith(QStringLiteral("the table \"%1\" ").arg(table));
        if (!namedByColumns)
            differences << difference;
    }
    if (references.size() > 0) {
        for (const SchemaObject& object : **references.begin()) {
            if (!foundDefinitions.contains(objectKey(object)))
                differences << described(object) + QStringLiteral(" is missing");
        }
    }
    return differences;
}

std::span<const SchemaStep> schemaSteps()
{
    return kSteps;
}

int schemaVersion()
{
    return std::end(kSteps)[-1].version;
}

void migrate(Connection& connection, const Location& location, int target)
{
    const Dialect& dialect = connection.dialect();
    for (const QString& statement : dialect.schemaPrologue)
        runPrologueStatement(connection, statement);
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
    runSchemaSteps(connection, location.kind, found, target);
    if (target == schemaVersion() && location.kind == Location::Kind::Sqlite)
        remakeSqliteGuards(connection);
    if (found < target) {
        connection.exec(QStringLiteral("DELETE FROM \"schema_version\""));
        connection.exec(QStringLiteral("INSERT INTO \"schema_version\" (\"version\") VALUES (%1)").arg(target));
    }
    transaction.commit();
}

void ensureSchema()
{
    withConnection([](Connection&) {});
}

} // namespace salon::data
