#include "data/book.h"

#include "data/audit.h"
#include "data/connection.h"
#include "data/customers.h"
#include "data/salon_db.h"
#include "data/services.h"
#include "data/takings.h"
#include "data/values.h"

#include <QLocale>
#include <QMap>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <utility>

namespace salon::data {

namespace {

// --- the clock and the desk user ----------------------------------------------------

std::function<QDateTime()> g_clock;

// The value stored for the desk account that made a change: its id, or NULL
// (not recorded) when none is signed in.
QVariant deskUserValue(const DeskUser& deskUser)
{
    return deskUser ? QVariant(*deskUser) : QVariant(QMetaType::fromType<qint64>());
}

DeskUser deskUserOf(const QVariant& stored)
{
    return stored.isNull() ? DeskUser() : DeskUser(stored.toLongLong());
}

// "Saturday 15 June 2030", in English whatever the desk's locale, as the
// takings name their day.
QString dayTitle(const QDate& day)
{
    return QLocale::c().toString(day, QStringLiteral("dddd d MMMM yyyy"));
}

// --- values as bound and as read ------------------------------------------------------

// Booleans are bound as 0 or 1 into "(? = 1)", which is a boolean on
// PostgreSQL and 0 or 1 on SQLite.
int flag(bool value)
{
    return value ? 1 : 0;
}

QString textOf(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

int minutesOf(const QTime& time)
{
    return time.hour() * 60 + time.minute();
}

QString weekdayName(int dayOfWeek)
{
    return QLocale::c().dayName(dayOfWeek, QLocale::LongFormat);
}

// A barber's name is compared as a customer's is: its full case folding.
QString barberNameKey(const QString& name)
{
    return customerNameKey(name);
}

// PostgreSQL's SQLSTATEs of a write to try again: exclusion_violation (the
// constraint that keeps a barber in one place at a time refused a row another
// desk stored a moment before this one), and deadlock_detected and
// serialization_failure as a safety net. SQLite raises none of them: its
// writers queue for the one write lock.
bool isRetryable(const DatabaseError& error)
{
    const QString& code = error.nativeCode();
    return code == u"23P01" || code == u"40P01" || code == u"40001";
}

// --- statements -------------------------------------------------------------------------

// A booking with its barber's name and whether a payment names it; "b" is
// the booking, "r" its barber. readDetails() reads the columns in this order.
const QString kDetails =
    QStringLiteral("SELECT \"b\".\"id\", \"b\".\"Name\", \"b\".\"Style\", \"b\".\"Age\", \"b\".\"Contact\", "
                   "\"b\".\"day\", \"b\".\"start_min\", \"b\".\"end_min\", \"b\".\"barber_id\", \"r\".\"name\", "
                   "\"b\".\"status\", \"b\".\"overbooked\", \"b\".\"last_change\", "
                   "EXISTS (SELECT 1 FROM \"Payment\" AS \"p\" WHERE \"p\".\"booking_id\" = \"b\".\"id\") "
                   "FROM \"Booking\" AS \"b\" LEFT JOIN \"barbers\" AS \"r\" ON \"r\".\"id\" = \"b\".\"barber_id\" ");

// The statuses that keep a barber busy (holdsSlot()).
const QString kHoldsSlot = QStringLiteral("('booked', 'arrived', 'done')");

// Upcoming: booked, not ended before now ("day" and minutes after midnight
// bound twice), not paid.
const QString kUpcoming =
    QStringLiteral("\"b\".\"status\" = 'booked' AND \"b\".\"day\" IS NOT NULL AND (\"b\".\"day\" > ? OR "
                   "(\"b\".\"day\" = ? AND \"b\".\"end_min\" > ?)) AND NOT EXISTS (SELECT 1 FROM \"Payment\" AS "
                   "\"p\" WHERE \"p\".\"booking_id\" = \"b\".\"id\")");

const QString kBookingById = kDetails + QStringLiteral("WHERE \"b\".\"id\" = ?");
const QString kClash = kDetails +
                       QStringLiteral("WHERE \"b\".\"barber_id\" = ? AND \"b\".\"day\" = ? AND "
                                      "\"b\".\"start_min\" < ? AND \"b\".\"end_min\" > ? AND "
                                      "\"b\".\"status\" IN ") +
                       kHoldsSlot + QStringLiteral(" AND \"b\".\"id\" <> ? ORDER BY \"b\".\"start_min\" LIMIT 1");
const QString kSheetBookings =
    kDetails + QStringLiteral("WHERE \"b\".\"day\" = ? ORDER BY \"b\".\"start_min\", \"b\".\"id\"");
const QString kNoShows = kDetails + QStringLiteral("WHERE \"b\".\"day\" = ? AND \"b\".\"status\" = 'no-show' "
                                                   "ORDER BY \"b\".\"start_min\", \"b\".\"id\"");
const QString kNextBooking =
    kDetails + QStringLiteral("WHERE \"b\".\"name_key\" = ? AND \"b\".\"status\" IN ('booked', 'arrived') AND "
                              "\"b\".\"day\" IS NOT NULL AND (\"b\".\"day\" > ? OR (\"b\".\"day\" = ? AND "
                              "\"b\".\"end_min\" > ?)) ORDER BY \"b\".\"day\", \"b\".\"start_min\", \"b\".\"id\" "
                              "LIMIT 1");
// The same two by customer (customers.h) instead of by name.
const QString kNextOfCustomer =
    kDetails + QStringLiteral("WHERE \"b\".\"customer_id\" = ? AND \"b\".\"status\" IN ('booked', 'arrived') AND "
                              "\"b\".\"day\" IS NOT NULL AND (\"b\".\"day\" > ? OR (\"b\".\"day\" = ? AND "
                              "\"b\".\"end_min\" > ?)) ORDER BY \"b\".\"day\", \"b\".\"start_min\", \"b\".\"id\" "
                              "LIMIT 1");
const QString kBookingsOfCustomer =
    kDetails + QStringLiteral("WHERE \"b\".\"customer_id\" = ? ORDER BY (\"b\".\"day\" IS NULL), \"b\".\"day\" DESC, "
                              "\"b\".\"start_min\" DESC, \"b\".\"id\" DESC");
const QString kLatestBooking =
    kDetails + QStringLiteral("WHERE \"b\".\"name_key\" = ? ORDER BY (\"b\".\"day\" IS NULL), \"b\".\"day\" DESC, "
                              "\"b\".\"start_min\" DESC, \"b\".\"id\" DESC LIMIT 1");
const QString kUpcomingOf = kDetails + QStringLiteral("WHERE \"b\".\"name_key\" = ? AND ") + kUpcoming +
                            QStringLiteral(" ORDER BY \"b\".\"day\", \"b\".\"start_min\", \"b\".\"id\"");

const QString kInsertBooking = QStringLiteral(
    "INSERT INTO \"Booking\" (\"Name\", \"name_key\", \"Style\", \"Age\", \"Contact\", \"desk_account_id\", \"day\", "
    "\"start_min\", \"end_min\", \"barber_id\", \"status\", \"overbooked\", \"customer_id\") "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'booked', (? = 1), ?) RETURNING \"id\"");
// Each change of a booking, the booking as the change leaves it. A change of
// a stored booking writes its record first, then the booking in one UPDATE
// that points at the record ("last_change") and names the change it follows,
// so that one another desk made in between is noticed (the write then starts
// again from a fresh read). One write of the booking row per transaction: on
// PostgreSQL a second one would check the barber's time again and could wait
// for a desk that waits for this one.
const QString kRecordChange = QStringLiteral(
    "INSERT INTO \"booking_changes\" (\"booking_id\", \"desk_account_id\", \"status\", \"day\", \"start_min\", "
    "\"end_min\", "
    "\"barber_id\", \"overbooked\") VALUES (?, CAST(? AS BIGINT), ?, ?, ?, ?, ?, (? = 1)) RETURNING \"id\"");
const QString kChangeBooking = QStringLiteral(
    "UPDATE \"Booking\" SET \"status\" = ?, \"day\" = ?, \"start_min\" = ?, \"end_min\" = ?, \"barber_id\" = ?, "
    "\"overbooked\" = (? = 1), \"last_change\" = ? WHERE \"id\" = ? AND COALESCE(\"last_change\", 0) = ?");
const QString kUpcomingOne =
    kDetails + QStringLiteral("WHERE \"b\".\"id\" = ? AND \"b\".\"name_key\" = ? AND ") + kUpcoming;
const QString kHistory = QStringLiteral(
    "SELECT %1, \"c\".\"desk_account_id\", \"c\".\"status\", \"c\".\"day\", \"c\".\"start_min\", \"c\".\"end_min\", "
    "\"c\".\"barber_id\", \"c\".\"overbooked\", \"u\".\"username\" FROM \"booking_changes\" AS \"c\" "
    "LEFT JOIN \"users\" AS \"u\" ON \"u\".\"id\" = \"c\".\"desk_account_id\" "
    "WHERE \"c\".\"booking_id\" = ? ORDER BY \"c\".\"id\"");

const QString kBarbers = QStringLiteral("SELECT \"id\", \"name\", \"active\" FROM \"barbers\" ORDER BY \"id\"");
const QString kAllHours =
    QStringLiteral("SELECT \"barber_id\", \"weekday\", \"start_min\", \"end_min\", \"break_start\", \"break_end\" "
                   "FROM \"barber_hours\"");
// A barber with his hours on one weekday (nothing of them: no row).
const QString kBarberOn = QStringLiteral(
    "SELECT \"r\".\"id\", \"r\".\"name\", \"r\".\"active\", \"h\".\"weekday\", \"h\".\"start_min\", "
    "\"h\".\"end_min\", \"h\".\"break_start\", \"h\".\"break_end\" FROM \"barbers\" AS \"r\" "
    "LEFT JOIN \"barber_hours\" AS \"h\" ON \"h\".\"barber_id\" = \"r\".\"id\" AND \"h\".\"weekday\" = ? ");
const QString kOneBarberOn = kBarberOn + QStringLiteral("WHERE \"r\".\"id\" = ?");
const QString kSheetBarbers =
    kBarberOn + QStringLiteral("WHERE \"r\".\"active\" OR EXISTS (SELECT 1 FROM \"Booking\" AS \"b\" WHERE "
                               "\"b\".\"day\" = ? AND \"b\".\"barber_id\" = \"r\".\"id\") ORDER BY \"r\".\"id\"");
// The stamp's part of the barbers: one more for each barber added, and for
// each change of one.
const QString kBarbersRevision = QStringLiteral("SELECT COUNT(*) + COALESCE(SUM(\"revision\"), 0) FROM \"barbers\"");
// A day's stamp as dayStamp() reads it: what daySheet() counts in the rows it
// reads.
const QString kStamp = QStringLiteral(
    "SELECT COUNT(*), CAST(COALESCE(SUM(\"b\".\"last_change\"), 0) AS BIGINT), "
    "COALESCE(SUM(CASE WHEN EXISTS (SELECT 1 FROM \"Payment\" AS \"p\" WHERE \"p\".\"booking_id\" = \"b\".\"id\") "
    "THEN 1 ELSE 0 END), 0), "
    "(SELECT COUNT(*) + COALESCE(SUM(\"revision\"), 0) FROM \"barbers\") "
    "FROM \"Booking\" AS \"b\" WHERE \"b\".\"day\" = ?");

const QString kBarberNamed = QStringLiteral("SELECT \"id\", \"name\" FROM \"barbers\" WHERE \"name_key\" = ?");
const QString kInsertBarber =
    QStringLiteral("INSERT INTO \"barbers\" (\"name\", \"name_key\") VALUES (?, ?) RETURNING \"id\"");
const QString kRenameBarber = QStringLiteral(
    "UPDATE \"barbers\" SET \"name\" = ?, \"name_key\" = ?, \"revision\" = \"revision\" + 1 WHERE \"id\" = ?");
const QString kSetActive =
    QStringLiteral("UPDATE \"barbers\" SET \"active\" = (? = 1), \"revision\" = \"revision\" + 1 WHERE \"id\" = ?");
const QString kTouchBarber = QStringLiteral("UPDATE \"barbers\" SET \"revision\" = \"revision\" + 1 WHERE \"id\" = ?");
const QString kDropHours = QStringLiteral("DELETE FROM \"barber_hours\" WHERE \"barber_id\" = ?");
const QString kInsertHours =
    QStringLiteral("INSERT INTO \"barber_hours\" (\"barber_id\", \"weekday\", \"start_min\", \"end_min\", "
                   "\"break_start\", \"break_end\") VALUES (?, ?, ?, ?, ?, ?)");

const QString kActiveBarbers =
    QStringLiteral("SELECT \"id\", \"name\" FROM \"barbers\" WHERE \"active\" ORDER BY \"id\"");
const QString kPaidTo =
    QStringLiteral("SELECT \"b\".\"barber_id\", \"r\".\"name\", \"p\".\"Amount\" FROM \"Payment\" AS \"p\" "
                   "LEFT JOIN \"Booking\" AS \"b\" ON \"b\".\"id\" = \"p\".\"booking_id\" "
                   "LEFT JOIN \"barbers\" AS \"r\" ON \"r\".\"id\" = \"b\".\"barber_id\" "
                   "WHERE \"p\".\"created_at\" >= ? AND \"p\".\"created_at\" < ? ORDER BY \"p\".\"id\"");

// --- reading rows ---------------------------------------------------------------------------

// A row of kDetails, and the booking's last change beside it.
struct ReadBooking {
    BookingDetails details;
    qint64 lastChange = 0;
};

// `value(i)` gives column i of the row.
template <class Value>
ReadBooking readDetailsOf(const Value& value)
{
    ReadBooking read;
    BookingDetails& b = read.details;
    b.id = value(0).toLongLong();
    b.name = textOf(value(1));
    b.service = textOf(value(2));
    if (const QVariant age = value(3); !age.isNull())
        b.age = static_cast<qint16>(age.toInt());
    b.contact = textOf(value(4));
    b.day = dayOf(value(5));
    if (b.hasTime())
        b.time = {value(6).toInt(), value(7).toInt()};
    b.barberId = idOf(value(8));
    b.barber = textOf(value(9));
    b.status = statusFromText(value(10).toString()).value_or(Status::Booked);
    b.overbooked = value(11).toBool();
    read.lastChange = value(12).toLongLong();
    b.paid = value(13).toBool();
    return read;
}

ReadBooking readDetails(const QVariantList& row)
{
    return readDetailsOf([&row](int i) { return row.at(i); });
}

QList<BookingDetails> detailsOf(const QList<QVariantList>& rows)
{
    QList<BookingDetails> list;
    list.reserve(rows.size());
    for (const QVariantList& row : rows)
        list.append(readDetails(row).details);
    return list;
}

// Hours from the columns start, end, break start, break end at `at` of a
// row; a day off when the start holds no value.
DayHours hoursOf(const QVariantList& row, int at)
{
    DayHours hours;
    if (row.at(at).isNull()) {
        hours.works = false;
        hours.pause.reset();
        return hours;
    }
    hours.open = {row.at(at).toInt(), row.at(at + 1).toInt()};
    if (!row.at(at + 2).isNull())
        hours.pause = TimeRange{row.at(at + 2).toInt(), row.at(at + 3).toInt()};
    return hours;
}

// A row of kBarberOn: the barber, and his hours of that weekday (the
// salon's when no row holds them).
SheetBarber readSheetBarber(const QVariantList& row)
{
    SheetBarber barber;
    barber.id = row.at(0).toLongLong();
    barber.name = textOf(row.at(1));
    barber.active = row.at(2).toBool();
    if (!row.at(3).isNull())
        barber.hours = hoursOf(row, 4);
    return barber;
}

DayStamp readStamp(Connection& connection, const QDate& day)
{
    const auto row = readRow(connection, kStamp, {dayValue(day)});
    if (!row)
        return {};
    return {row->at(0).toLongLong(), row->at(1).toLongLong(), row->at(2).toLongLong(), row->at(3).toLongLong()};
}

// --- outcomes --------------------------------------------------------------------------------

BookOutcome refused(Refusal refusal, const QString& message)
{
    BookOutcome outcome;
    outcome.refusal = refusal;
    outcome.message = message;
    return outcome;
}

BookOutcome done(qint64 id, bool overbooked = false)
{
    BookOutcome outcome;
    outcome.id = id;
    outcome.overbooked = overbooked;
    return outcome;
}

BookOutcome clashWith(const BookingDetails& clash)
{
    BookOutcome outcome =
        refused(Refusal::Clash, QStringLiteral("%1 is booked %2 for %3 (%4).")
                                    .arg(clash.barber, rangeText(clash.time), clash.name, clash.service));
    outcome.clash = clash;
    return outcome;
}

BookOutcome noSuchBooking()
{
    return refused(Refusal::NoSuchBooking, QStringLiteral("That booking is no longer in the book."));
}

BookOutcome noSuchBarber()
{
    return refused(Refusal::NoSuchBarber, QStringLiteral("That barber is no longer in the book."));
}

// Another desk changed the booking between this desk's read and its write:
// the write starts again from a fresh read.
struct ChangedMeanwhile {};

// Runs `op` in a write transaction of its own, committing what it did when
// it comes back ok() and undoing it otherwise. A write that the database's
// own clash rule refused (another desk took the slot a moment before), or
// that found the booking changed under it, starts again: its fresh checks
// then see the other desk's row and say what is in the way.
template <class Op>
BookOutcome writeChecked(Op&& op)
{
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        try {
            return withConnection([&](Connection& connection) {
                WriteTransaction transaction(connection);
                BookOutcome outcome = op(connection);
                if (outcome.ok())
                    transaction.commit();
                else
                    transaction.rollback();
                return outcome;
            });
        } catch (const DatabaseError& error) {
            if (!isRetryable(error) || attempt == kAttempts)
                throw;
        } catch (const ChangedMeanwhile&) {
            if (attempt == kAttempts)
                throw DatabaseError(errnum::StatementFailed,
                                    QStringLiteral("Cannot use the salon database at %1: the booking kept changing "
                                                   "while it was being stored")
                                        .arg(location().display()));
        }
    }
}

// Adds the record of a change that leaves the booking as `after`, by
// `deskUser`, and returns its id.
QVariant recordChange(Connection& connection, const BookingDetails& after, const DeskUser& deskUser)
{
    const auto recorded = readRow(connection, kRecordChange,
                                  {after.id, deskUserValue(deskUser), statusText(after.status),
                                   after.hasTime() ? dayValue(after.day) : QVariant(QMetaType::fromType<QString>()),
                                   after.hasTime() ? QVariant(after.time.start) : QVariant(QMetaType::fromType<int>()),
                                   after.hasTime() ? QVariant(after.time.end) : QVariant(QMetaType::fromType<int>()),
                                   idOrNull(after.barberId), flag(after.overbooked)});
    if (!recorded)
        throw DatabaseError(errnum::StatementFailed,
                            QStringLiteral("Cannot use the salon database at %1: the change of a booking was not "
                                           "recorded")
                                .arg(location().display()));
    return recorded->at(0);
}

// The booking's customer, by id, and the name of the barber it goes to, for
// the audit trail.
const QString kTrailOf =
    QStringLiteral("SELECT \"b\".\"customer_id\", (SELECT \"r\".\"name\" FROM \"barbers\" AS \"r\" "
                   "WHERE \"r\".\"id\" = ?) FROM \"Booking\" AS \"b\" WHERE \"b\".\"id\" = ?");

// "Sat 12 Dec 2026 10:00–10:30 with Ali"; "no time" for a booking stored
// before the book kept times.
QString placeText(const BookingDetails& booking, const QString& barber)
{
    QString text =
        booking.hasTime() ? shortDayText(booking.day) + u' ' + rangeText(booking.time) : QStringLiteral("no time");
    if (!barber.isEmpty())
        text += QStringLiteral(" with ") + barber;
    return text;
}

std::optional<audit::Event> statusEvent(Status status)
{
    switch (status) {
    case Status::Booked:
        return audit::Event::BookedAgain;
    case Status::Arrived:
        return audit::Event::CustomerArrived;
    case Status::Done:
        return audit::Event::BookingDone;
    case Status::NoShow:
        return audit::Event::NoShow;
    case Status::Cancelled:
        return audit::Event::BookingCancelled;
    }
    return std::nullopt;
}

// The change from `before` to `after` in the audit trail: a row for its new
// status, a row for its new place. The customer is named by his id only.
void recordInTrail(Connection& connection, const BookingDetails& before, const BookingDetails& after,
                   const DeskUser& deskUser)
{
    const auto row = readRow(connection, kTrailOf, {idOrNull(after.barberId), after.id});
    const QVariant customer = row ? row->at(0) : QVariant();
    QString booking = QStringLiteral("booking %1").arg(after.id);
    if (!customer.isNull() && customer.isValid())
        booking += QStringLiteral(" of customer %1").arg(customer.toLongLong());
    if (after.status != before.status) {
        if (const auto event = statusEvent(after.status))
            audit::record(connection, *event, deskUser,
                          QStringLiteral("%1, %2: %3 → %4")
                              .arg(booking, placeText(before, before.barber), statusText(before.status),
                                   statusText(after.status)));
    }
    if (after.day != before.day || after.time != before.time || after.barberId != before.barberId) {
        const QString barber = after.barberId && row && !row->at(1).isNull() ? row->at(1).toString() : QString();
        audit::record(
            connection, audit::Event::BookingMoved, deskUser,
            QStringLiteral("%1: %2 → %3").arg(booking, placeText(before, before.barber), placeText(after, barber)));
    }
}

// Changes a stored booking from `before` to `after` (its status, time, barber
// and the override) with its change record and its row in the audit trail,
// unless another desk changed it since it was read as `lastChange`.
void storeChange(Connection& connection, const BookingDetails& before, const BookingDetails& after, qint64 lastChange,
                 const DeskUser& deskUser)
{
    const QVariant recorded = recordChange(connection, after, deskUser);
    const bool timed = after.hasTime();
    const int changed =
        change(connection, kChangeBooking,
               {statusText(after.status), timed ? dayValue(after.day) : QVariant(QMetaType::fromType<QString>()),
                timed ? QVariant(after.time.start) : QVariant(QMetaType::fromType<int>()),
                timed ? QVariant(after.time.end) : QVariant(QMetaType::fromType<int>()), idOrNull(after.barberId),
                flag(after.overbooked), recorded, after.id, lastChange});
    if (changed == 0)
        throw ChangedMeanwhile{};
    recordInTrail(connection, before, after, deskUser);
}

std::optional<ReadBooking> bookingById(Connection& connection, qint64 id)
{
    const auto row = readRow(connection, kBookingById, {id});
    if (!row)
        return std::nullopt;
    return readDetails(*row);
}

// --- the rules of a slot -------------------------------------------------------------------

struct Slot {
    QDate day;
    TimeRange time;
    std::optional<qint64> barberId;
};

// Why the slot cannot be booked for `service`, other than a clash: a time
// not within one day, a start in the past, a barber who is unknown,
// inactive, off that day or outside his hours, or a break in the way.
std::optional<BookOutcome> slotProblem(Connection& connection, const Slot& slot, const QString& service)
{
    if (!slot.day.isValid())
        return refused(Refusal::BadTime, QStringLiteral("Choose the day of the booking."));
    if (slot.time.start < 0 || slot.time.start >= kMinutesPerDay)
        return refused(Refusal::BadTime, QStringLiteral("Choose a start time within the day."));
    if (slot.time.end > kMinutesPerDay)
        return refused(Refusal::BadTime,
                       QStringLiteral("%1 from %2 would end after midnight.").arg(service, clockText(slot.time.start)));
    const QDateTime start(slot.day, QTime::fromMSecsSinceStartOfDay(slot.time.start * 60 * 1000));
    if (start < bookNow().addSecs(-kPastGraceMinutes * 60))
        return refused(Refusal::InPast, QStringLiteral("%1 on %2 is more than %3 minutes in the past.")
                                            .arg(clockText(slot.time.start), dayTitle(slot.day))
                                            .arg(kPastGraceMinutes));
    if (!slot.barberId)
        return std::nullopt;

    const int weekday = slot.day.dayOfWeek();
    const auto row = readRow(connection, kOneBarberOn, {weekday, *slot.barberId});
    if (!row)
        return noSuchBarber();
    const SheetBarber barber = readSheetBarber(*row);
    if (!barber.active)
        return refused(Refusal::InactiveBarber, QStringLiteral("%1 is not an active barber.").arg(barber.name));
    const DayHours& hours = barber.hours;
    if (!hours.works)
        return refused(Refusal::DayOff,
                       QStringLiteral("%1 does not work on %2s.").arg(barber.name, weekdayName(weekday)));
    if (!hours.open.contains(slot.time))
        return refused(Refusal::OutsideHours,
                       QStringLiteral("%1 works %2 on %3s: %4 is outside those hours.")
                           .arg(barber.name, rangeText(hours.open), weekdayName(weekday), rangeText(slot.time)));
    if (hours.pause && hours.pause->overlaps(slot.time))
        return refused(Refusal::InBreak,
                       QStringLiteral("%1 has a break %2 on %3s: %4 overlaps it.")
                           .arg(barber.name, rangeText(*hours.pause), weekdayName(weekday), rangeText(slot.time)));
    return std::nullopt;
}

// The first booking of the slot's barber that holds its slot and overlaps
// the slot, other than `self`.
std::optional<BookingDetails> clashOf(Connection& connection, const Slot& slot, qint64 self)
{
    if (!slot.barberId)
        return std::nullopt;
    const auto row =
        readRow(connection, kClash, {*slot.barberId, dayValue(slot.day), slot.time.end, slot.time.start, self});
    if (!row)
        return std::nullopt;
    return readDetails(*row).details;
}

// Whether a booking may go from one status to the other.
bool mayBecome(Status from, Status to)
{
    switch (from) {
    case Status::Booked:
        return true;
    case Status::Arrived:
        return to != Status::NoShow;
    case Status::NoShow:
        return true;
    case Status::Done:
    case Status::Cancelled:
        return false;
    }
    return false;
}

QString bookingWords(const BookingDetails& booking)
{
    if (booking.hasTime())
        return QStringLiteral("The booking of %1 at %2 on %3")
            .arg(booking.name, clockText(booking.time.start), dayTitle(booking.day));
    return QStringLiteral("The booking of %1").arg(booking.name);
}

// The name a barber is given, or why it cannot be: one that is empty, only
// spaces or too long for a column of the sheet.
std::optional<BookOutcome> nameProblem(const QString& name)
{
    if (name.trimmed().isEmpty())
        return refused(Refusal::BadName, QStringLiteral("Type the barber's name."));
    if (name.size() > kBarberNameMax)
        return refused(Refusal::BadName,
                       QStringLiteral("A barber's name is at most %1 characters long.").arg(kBarberNameMax));
    return std::nullopt;
}

BookOutcome nameTaken(const QString& stored)
{
    return refused(Refusal::NameTaken, QStringLiteral("There is already a barber called %1.").arg(stored));
}

// A barber's name refused by the unique key, as another desk stored it a
// moment before.
template <class Op>
BookOutcome withNameKey(const QString& name, Op&& op)
{
    try {
        return writeChecked(std::forward<Op>(op));
    } catch (const DatabaseError& error) {
        if (!error.isUniqueViolation())
            throw;
    }
    const auto row = readRow(kBarberNamed, {barberNameKey(name)});
    return nameTaken(row ? row->at(1).toString() : name);
}

} // namespace

// --- who and when ------------------------------------------------------------------------------

QDateTime bookNow()
{
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

void setBookClock(std::function<QDateTime()> clock)
{
    g_clock = std::move(clock);
}

// --- times of day -------------------------------------------------------------------------------

QString clockText(int minutes)
{
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

QString rangeText(const TimeRange& range)
{
    return clockText(range.start) + QChar(0x2013) + clockText(range.end);
}

QString shortDayText(const QDate& day)
{
    return QLocale::c().toString(day, QStringLiteral("ddd d MMM yyyy"));
}

int nextQuarterHour(const QTime& time)
{
    constexpr int kQuarterMs = 15 * 60 * 1000;
    const int ms = time.msecsSinceStartOfDay();
    return (ms + kQuarterMs - 1) / kQuarterMs * 15;
}

// --- barbers ------------------------------------------------------------------------------------

WeekHours salonHours()
{
    WeekHours week;
    week.fill(DayHours{});
    return week;
}

QString hoursProblem(const WeekHours& hours)
{
    for (int i = 0; i < 7; ++i) {
        const DayHours& day = hours[static_cast<size_t>(i)];
        if (!day.works)
            continue;
        const QString weekday = weekdayName(i + 1);
        const TimeRange& open = day.open;
        if (open.start < 0 || open.end > kMinutesPerDay || open.start >= open.end)
            return QStringLiteral("On %1 the hours must start before they end, within the day.").arg(weekday);
        if (day.pause) {
            if (day.pause->start >= day.pause->end)
                return QStringLiteral("On %1 the break must start before it ends.").arg(weekday);
            if (!open.contains(*day.pause))
                return QStringLiteral("On %1 the break %2 is not inside the hours %3.")
                    .arg(weekday, rangeText(*day.pause), rangeText(open));
        }
    }
    return {};
}

QList<Barber> barbers()
{
    return withConnection([](Connection& connection) {
        QList<Barber> list;
        QMap<qint64, qsizetype> index;
        for (const QVariantList& row : readRows(connection, kBarbers, {})) {
            Barber barber;
            barber.id = row.at(0).toLongLong();
            barber.name = textOf(row.at(1));
            barber.active = row.at(2).toBool();
            index.insert(barber.id, list.size());
            list.append(barber);
        }
        for (const QVariantList& row : readRows(connection, kAllHours, {})) {
            const auto found = index.constFind(row.at(0).toLongLong());
            const int weekday = row.at(1).toInt();
            if (found == index.constEnd() || weekday < 1 || weekday > 7)
                continue;
            list[*found].hours[static_cast<size_t>(weekday - 1)] = hoursOf(row, 2);
        }
        return list;
    });
}

namespace {

void storeHours(Connection& connection, qint64 id, const WeekHours& hours)
{
    change(connection, kDropHours, {id});
    for (int i = 0; i < 7; ++i) {
        const DayHours& day = hours[static_cast<size_t>(i)];
        std::optional<int> start, end, pauseStart, pauseEnd;
        if (day.works) {
            start = day.open.start;
            end = day.open.end;
            if (day.pause) {
                pauseStart = day.pause->start;
                pauseEnd = day.pause->end;
            }
        }
        change(connection, kInsertHours,
               {id, i + 1, intOrNull(start), intOrNull(end), intOrNull(pauseStart), intOrNull(pauseEnd)});
    }
}

} // namespace

BookOutcome addBarber(const QString& name)
{
    if (auto problem = nameProblem(name))
        return *problem;
    const QString key = barberNameKey(name);
    return withNameKey(name, [&](Connection& connection) {
        if (const auto taken = readRow(connection, kBarberNamed, {key}))
            return nameTaken(taken->at(1).toString());
        const auto row = readRow(connection, kInsertBarber, {name, key});
        if (!row)
            throw DatabaseError(errnum::StatementFailed,
                                QStringLiteral("Cannot use the salon database at %1: the new barber's id did not "
                                               "come back")
                                    .arg(location().display()));
        const qint64 id = row->at(0).toLongLong();
        storeHours(connection, id, salonHours());
        return done(id);
    });
}

BookOutcome renameBarber(qint64 id, const QString& name)
{
    if (auto problem = nameProblem(name))
        return *problem;
    const QString key = barberNameKey(name);
    return withNameKey(name, [&](Connection& connection) {
        if (const auto taken = readRow(connection, kBarberNamed, {key}); taken && taken->at(0).toLongLong() != id)
            return nameTaken(taken->at(1).toString());
        if (change(connection, kRenameBarber, {name, key, id}) == 0)
            return noSuchBarber();
        return done(id);
    });
}

BookOutcome setBarberActive(qint64 id, bool active)
{
    return writeChecked([&](Connection& connection) {
        if (change(connection, kSetActive, {flag(active), id}) == 0)
            return noSuchBarber();
        return done(id);
    });
}

BookOutcome setBarberHours(qint64 id, const WeekHours& hours)
{
    const QString problem = hoursProblem(hours);
    if (!problem.isEmpty())
        return refused(Refusal::BadHours, problem);
    return writeChecked([&](Connection& connection) {
        if (change(connection, kTouchBarber, {id}) == 0)
            return noSuchBarber();
        storeHours(connection, id, hours);
        return done(id);
    });
}

// --- bookings -------------------------------------------------------------------------------------

QString statusText(Status status)
{
    switch (status) {
    case Status::Booked:
        return QStringLiteral("booked");
    case Status::Arrived:
        return QStringLiteral("arrived");
    case Status::Done:
        return QStringLiteral("done");
    case Status::NoShow:
        return QStringLiteral("no-show");
    case Status::Cancelled:
        return QStringLiteral("cancelled");
    }
    return {};
}

std::optional<Status> statusFromText(const QString& text)
{
    for (Status status : {Status::Booked, Status::Arrived, Status::Done, Status::NoShow, Status::Cancelled}) {
        if (text == statusText(status))
            return status;
    }
    return std::nullopt;
}

bool holdsSlot(Status status)
{
    return status == Status::Booked || status == Status::Arrived || status == Status::Done;
}

namespace {

// The owner's booking over a clash, in the audit trail with the booking in
// the way, in the same write as the booking.
void recordOverride(Connection& connection, const DeskUser& deskUser, const QString& customer,
                    const BookingDetails& clash)
{
    audit::record(connection, audit::Event::ClashOverridden, deskUser,
                  QStringLiteral("%1 booked over: %2").arg(customer, clashWith(clash).message));
}

} // namespace

BookOutcome book(const Appointment& appointment, const DeskUser& deskUser)
{
    const auto service = serviceNamed(appointment.service);
    if (!service)
        return refused(Refusal::UnknownService,
                       QStringLiteral("\"%1\" is not one of the salon's services.").arg(appointment.service));
    const Slot slot{appointment.day, {appointment.start, appointment.start + service->minutes}, appointment.barberId};
    return writeChecked([&](Connection& connection) {
        if (auto problem = slotProblem(connection, slot, appointment.service))
            return *problem;
        bool overbooked = false;
        if (const auto clash = clashOf(connection, slot, 0)) {
            if (!appointment.overbook)
                return clashWith(*clash);
            overbooked = true;
            recordOverride(connection, deskUser, appointment.name, *clash);
        }
        const std::optional<qint64> customer = customerForBooking(connection, appointment.name, appointment.contact,
                                                                  appointment.age, appointment.customerId);
        const auto row = readRow(connection, kInsertBooking,
                                 {appointment.name, customerNameKey(appointment.name), appointment.service,
                                  static_cast<int>(appointment.age), appointment.contact, deskUserValue(deskUser),
                                  dayValue(slot.day), slot.time.start, slot.time.end, idOrNull(slot.barberId),
                                  flag(overbooked), idOrNull(customer)});
        if (!row)
            throw DatabaseError(errnum::StatementFailed,
                                QStringLiteral("Cannot use the salon database at %1: the new row's id did not come "
                                               "back")
                                    .arg(location().display()));
        BookingDetails stored;
        stored.id = row->at(0).toLongLong();
        stored.day = slot.day;
        stored.time = slot.time;
        stored.barberId = slot.barberId;
        stored.overbooked = overbooked;
        recordChange(connection, stored, deskUser);
        return done(stored.id, overbooked);
    });
}

BookOutcome setStatus(qint64 id, Status status, const DeskUser& deskUser, bool overbook)
{
    return writeChecked([&](Connection& connection) {
        const auto read = bookingById(connection, id);
        if (!read)
            return noSuchBooking();
        const BookingDetails& booking = read->details;
        if (booking.status == status)
            return done(id, booking.overbooked);
        if (!mayBecome(booking.status, status))
            return refused(Refusal::WrongStatus,
                           QStringLiteral("%1 is %2 and cannot be marked %3.")
                               .arg(bookingWords(booking), statusText(booking.status), statusText(status)));
        bool overbooked = booking.overbooked;
        if (!holdsSlot(booking.status) && holdsSlot(status) && booking.hasTime()) {
            // The slot was free for others while the booking did not hold it.
            overbooked = false;
            if (const auto clash = clashOf(connection, {booking.day, booking.time, booking.barberId}, id)) {
                if (!overbook)
                    return clashWith(*clash);
                overbooked = true;
                recordOverride(connection, deskUser, booking.name, *clash);
            }
        }
        BookingDetails after = booking;
        after.status = status;
        after.overbooked = overbooked;
        storeChange(connection, booking, after, read->lastChange, deskUser);
        return done(id, overbooked);
    });
}

BookOutcome moveBooking(qint64 id, const Move& move, const DeskUser& deskUser)
{
    return writeChecked([&](Connection& connection) {
        const auto read = bookingById(connection, id);
        if (!read)
            return noSuchBooking();
        const BookingDetails& booking = read->details;
        if (booking.status != Status::Booked && booking.status != Status::Arrived)
            return refused(
                Refusal::WrongStatus,
                QStringLiteral("%1 is %2 and cannot be moved.").arg(bookingWords(booking), statusText(booking.status)));
        int length = booking.time.end - booking.time.start;
        if (!booking.hasTime()) {
            const auto service = serviceNamed(booking.service);
            if (!service)
                return refused(Refusal::UnknownService,
                               QStringLiteral("\"%1\" is not one of the salon's services.").arg(booking.service));
            length = service->minutes;
        }
        const Slot slot{move.day, {move.start, move.start + length}, move.barberId};
        if (auto problem = slotProblem(connection, slot, booking.service))
            return *problem;
        bool overbooked = false;
        if (const auto clash = clashOf(connection, slot, id)) {
            if (!move.overbook)
                return clashWith(*clash);
            overbooked = true;
            recordOverride(connection, deskUser, booking.name, *clash);
        }
        BookingDetails after = booking;
        after.day = slot.day;
        after.time = slot.time;
        after.barberId = slot.barberId;
        after.overbooked = overbooked;
        storeChange(connection, booking, after, read->lastChange, deskUser);
        return done(id, overbooked);
    });
}

QList<BookingChange> bookingHistory(qint64 id)
{
    const QString sql = kHistory.arg(Dialect::of(location().kind).epochMsecs.arg(QStringLiteral("\"c\".\"at\"")));
    QList<BookingChange> changes;
    for (const QVariantList& row : readRows(sql, {id})) {
        BookingChange c;
        c.at = QDateTime::fromMSecsSinceEpoch(row.at(0).toLongLong()).toLocalTime();
        c.deskUser = deskUserOf(row.at(1));
        c.status = statusFromText(row.at(2).toString()).value_or(Status::Booked);
        c.day = dayOf(row.at(3));
        if (c.day.isValid())
            c.time = {row.at(4).toInt(), row.at(5).toInt()};
        c.barberId = idOf(row.at(6));
        c.overbooked = row.at(7).toBool();
        c.deskUserName = row.at(8).toString();
        changes.append(c);
    }
    return changes;
}

// --- the day sheet ------------------------------------------------------------------------------

DaySheet daySheet(const QDate& day)
{
    DaySheet sheet = withConnection([&](Connection& connection) {
        DaySheet read;
        // The barbers' part of the stamp before the barbers, so that a change
        // between the two reads shows as a change at the next look.
        const auto revision = readRow(connection, kBarbersRevision, {});
        read.stamp.barbers = revision ? revision->at(0).toLongLong() : 0;
        for (const QVariantList& row : readRows(connection, kSheetBarbers, {day.dayOfWeek(), dayValue(day)}))
            read.barbers.append(readSheetBarber(row));
        // The bookings straight from the query; the stamp's part of them is
        // counted from the very rows read.
        read.stamp.bookings = read.stamp.changes = read.stamp.paid = 0;
        QSqlQuery& query = connection.prepare(kSheetBookings);
        query.bindValue(0, dayValue(day));
        connection.exec(query);
        while (query.next()) {
            const ReadBooking booking = readDetailsOf([&query](int i) { return query.value(i); });
            ++read.stamp.bookings;
            read.stamp.changes += booking.lastChange;
            read.stamp.paid += booking.details.paid ? 1 : 0;
            read.bookings.append(booking.details);
        }
        query.finish();
        return read;
    });
    sheet.day = day;
    return sheet;
}

DayStamp dayStamp(const QDate& day)
{
    return withConnection([&](Connection& connection) { return readStamp(connection, day); });
}

TimeRange sheetSpan(const DaySheet& sheet)
{
    TimeRange span = salonHours()[0].open;
    const auto widen = [&span](const TimeRange& range) {
        span.start = std::min(span.start, range.start);
        span.end = std::max(span.end, range.end);
    };
    for (const SheetBarber& barber : sheet.barbers) {
        if (barber.hours.works)
            widen(barber.hours.open);
    }
    for (const BookingDetails& booking : sheet.bookings)
        widen(booking.time);
    span.start = std::max(0, span.start / 15 * 15);
    span.end = std::min(kMinutesPerDay, (span.end + 14) / 15 * 15);
    return span;
}

QList<qint64> freeBarbers(const DaySheet& sheet, const TimeRange& time)
{
    QList<qint64> free;
    for (const SheetBarber& barber : sheet.barbers) {
        const DayHours& hours = barber.hours;
        if (!barber.active || !hours.works || !hours.open.contains(time) ||
            (hours.pause && hours.pause->overlaps(time)))
            continue;
        const bool busy = std::any_of(sheet.bookings.begin(), sheet.bookings.end(), [&](const BookingDetails& b) {
            return b.barberId == barber.id && holdsSlot(b.status) && b.time.overlaps(time);
        });
        if (!busy)
            free.append(barber.id);
    }
    return free;
}

std::optional<qint64> firstFreeBarber(const DaySheet& sheet, const TimeRange& time)
{
    const QList<qint64> free = freeBarbers(sheet, time);
    if (free.isEmpty())
        return std::nullopt;
    return free.front();
}

namespace {

// The quarter hours at or after `from` at which a service of `minutes` still
// ends that day.
template <class Found>
auto firstQuarter(int from, int minutes, Found&& found) -> decltype(found(0))
{
    for (int start = std::max(0, (from + 14) / 15 * 15); start + minutes <= kMinutesPerDay; start += 15) {
        if (auto result = found(start))
            return result;
    }
    return std::nullopt;
}

} // namespace

std::optional<int> nextFreeStart(const DaySheet& sheet, qint64 barberId, int from, int minutes)
{
    return firstQuarter(from, minutes, [&](int start) -> std::optional<int> {
        if (freeBarbers(sheet, {start, start + minutes}).contains(barberId))
            return start;
        return std::nullopt;
    });
}

std::optional<FreeSlot> firstFreeSlot(const DaySheet& sheet, int from, int minutes)
{
    return firstQuarter(from, minutes, [&](int start) -> std::optional<FreeSlot> {
        if (const auto barber = firstFreeBarber(sheet, {start, start + minutes}))
            return FreeSlot{start, *barber};
        return std::nullopt;
    });
}

// --- a customer's bookings -------------------------------------------------------------------------

namespace {

// The values that place "now" for kUpcoming and kNextBooking: today twice,
// then the minutes after midnight.
QVariantList nowValues()
{
    const QDateTime now = bookNow();
    return {dayValue(now.date()), dayValue(now.date()), minutesOf(now.time())};
}

} // namespace

std::optional<BookingDetails> nextOrLatestBooking(const QString& name)
{
    const QString key = customerNameKey(name);
    return withConnection([&](Connection& connection) -> std::optional<BookingDetails> {
        if (const auto next = readRow(connection, kNextBooking, QVariantList{key} + nowValues()))
            return readDetails(*next).details;
        if (const auto latest = readRow(connection, kLatestBooking, {key}))
            return readDetails(*latest).details;
        return std::nullopt;
    });
}

std::optional<BookingDetails> nextBookingOfCustomer(qint64 customerId)
{
    const auto next = readRow(kNextOfCustomer, QVariantList{customerId} + nowValues());
    if (!next)
        return std::nullopt;
    return readDetails(*next).details;
}

QList<BookingDetails> bookingsOfCustomer(qint64 customerId)
{
    return detailsOf(readRows(kBookingsOfCustomer, {customerId}));
}

QList<BookingDetails> upcomingBookings(const QString& name)
{
    return detailsOf(readRows(kUpcomingOf, QVariantList{customerNameKey(name)} + nowValues()));
}

int cancelBookings(const QString& name, const QList<qint64>& ids, const DeskUser& deskUser)
{
    const QString key = customerNameKey(name);
    int cancelled = 0;
    writeChecked([&](Connection& connection) {
        cancelled = 0;
        const QVariantList now = nowValues();
        for (qint64 id : ids) {
            const auto row = readRow(connection, kUpcomingOne, QVariantList{id, key} + now);
            if (!row)
                continue;
            const ReadBooking read = readDetails(*row);
            BookingDetails after = read.details;
            after.status = Status::Cancelled;
            storeChange(connection, read.details, after, read.lastChange, deskUser);
            ++cancelled;
        }
        if (cancelled > 0)
            audit::record(connection, audit::Event::BookingsCancelled, deskUser,
                          QStringLiteral("%1 upcoming booking(s) under \"%2\"").arg(cancelled).arg(name));
        return done(0);
    });
    return cancelled;
}

// --- the takings' additions ---------------------------------------------------------------------------

BookTakings barberTakingsOf(const QDate& day)
{
    const Dialect& dialect = Dialect::of(location().kind);
    const DayBounds bounds = dayBounds(day);
    BookTakings takings = withConnection([&](Connection& connection) {
        BookTakings read;
        QMap<qint64, qsizetype> line;
        for (const QVariantList& row : readRows(connection, kActiveBarbers, {})) {
            line.insert(row.at(0).toLongLong(), read.barbers.size());
            read.barbers.append({row.at(0).toLongLong(), textOf(row.at(1))});
        }
        BarberTakings nobody{std::nullopt, QStringLiteral("no barber")};
        for (const QVariantList& row :
             readRows(connection, kPaidTo, {dialect.timestamp(bounds.start), dialect.timestamp(bounds.end)})) {
            BarberTakings* to = &nobody;
            if (const auto barber = idOf(row.at(0))) {
                auto found = line.constFind(*barber);
                if (found == line.constEnd()) {
                    found = line.insert(*barber, read.barbers.size());
                    read.barbers.append({*barber, textOf(row.at(1))});
                }
                to = &read.barbers[*found];
            }
            ++to->payments;
            // As in the takings: an amount that is not a whole number, or
            // that would not add, is left out of the sum.
            qint64 sum = 0;
            if (!__builtin_add_overflow(to->amount, wholeAmount(textOf(row.at(2))).value_or(0), &sum))
                to->amount = sum;
        }
        if (nobody.payments > 0)
            read.barbers.append(nobody);
        read.noShows = detailsOf(readRows(connection, kNoShows, {dayValue(day)}));
        return read;
    });
    takings.day = day;
    return takings;
}

} // namespace salon::data
