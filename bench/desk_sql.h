#pragma once

// The statements the data layer sends for the desk's table operations, as the
// references of bench_tables (SQLite) and bench_postgres send them: those
// bench::sqlite::statementsOf records, and the PostgreSQL server's statement
// log shows, with `?` for each value (numbered() makes PostgreSQL's $1, $2...).
// Names are compared by their case-folded keys; every name here is ASCII, so
// the references make a key by lower-casing it (refKey).

#include "data/dialect.h"

#include <QDate>
#include <QDateTime>

#include <string>
#include <string_view>

namespace bench::desk {

constexpr const char* kSelectAccount =
    R"(SELECT "id", "password" FROM "users" WHERE "username" = ? OR "username_key" = ? )"
    R"(ORDER BY CASE WHEN "username" = ? THEN 0 ELSE 1 END LIMIT 1)";
// A booking at the desk: its customer found by name and contact, or made,
// then the booking.
constexpr const char* kSelectCustomer =
    R"(SELECT "id" FROM "customers" WHERE "name_key" = ? AND "contact_key" = ? AND "erased_at" IS NULL)";
constexpr const char* kInsertCustomer =
    R"(INSERT INTO "customers" ("name", "name_key", "contact", "contact_key", "age") VALUES (?, ?, ?, ?, ?) )"
    R"(ON CONFLICT DO NOTHING RETURNING "id")";
constexpr const char* kInsertBooking =
    R"(INSERT INTO "Booking" ("Name", "name_key", "Style", "Age", "Contact", "desk_account_id", "customer_id") )"
    R"(VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING "id")";
// A booking as the fixtures store them, with no customer or desk account.
constexpr const char* kSeedBooking =
    R"(INSERT INTO "Booking" ("Name", "name_key", "Style", "Age", "Contact") VALUES (?, ?, ?, ?, ?))";
constexpr const char* kSelectFirstBooking =
    R"(SELECT "Name", "Style", "Age", "Contact" FROM "Booking" WHERE "name_key" = ? ORDER BY "id" LIMIT 1)";
// Cancelling: the bookings deleted and the audit trail's entry for it.
constexpr const char* kDeleteBookings = R"(DELETE FROM "Booking" WHERE "name_key" = ?)";
constexpr const char* kInsertAudit =
    R"(INSERT INTO "audit" ("at", "desk", "account_id", "action", "detail") VALUES (?, ?, ?, ?, ?))";
// A payment at the desk: whether its day is closed, then the payment.
constexpr const char* kSelectClose =
    R"(SELECT "c"."id" FROM "DayClose" AS "c" WHERE "c"."day" = ? AND NOT EXISTS (SELECT 1 FROM "DayReopen" AS "r" )"
    R"(WHERE "r"."close_id" = "c"."id") ORDER BY "c"."id" DESC LIMIT 1)";
constexpr const char* kInsertPayment =
    R"(INSERT INTO "Payment" ("Name", "Amount", "Card_no", "booking_id", "service", "desk_account_id", "method", )"
    R"("amount_minor", "tip_minor", "received_minor", "change_minor", "created_at", "day_after_close") VALUES (?, ?, )"
    R"(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING "id")";

// `sql` with PostgreSQL's numbered parameters: the n-th `?` becomes `$n`.
inline std::string numbered(std::string_view sql)
{
    std::string out;
    int n = 0;
    for (const char c : sql) {
        if (c == '?')
            out += '$' + std::to_string(++n);
        else
            out += c;
    }
    return out;
}

// Now, as the data layer stores a time on a database of this kind.
inline std::string nowText(salon::data::Location::Kind kind)
{
    const salon::data::Dialect& dialect = salon::data::Dialect::of(kind);
    return dialect.timestamp(QDateTime::currentDateTimeUtc()).toString().toStdString();
}

// Today, as a day close names its day.
inline std::string todayText()
{
    return QDate::currentDate().toString(Qt::ISODate).toStdString();
}

// A name's case-folded key, for the ASCII names of the benchmarks.
inline std::string refKey(std::string name)
{
    for (char& c : name)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return name;
}

} // namespace bench::desk
