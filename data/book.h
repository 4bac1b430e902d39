#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// The appointment book: the salon's barbers and their hours, and bookings
// with a day, a start and end time and a barber. Each operation opens its own
// connection to the configured location (settings.h), like the table
// operations of salon_db.h, and throws DatabaseError when the database fails.
// A refusal (a clash, a time outside the barber's hours, a name taken, ...)
// is no failure: it comes back as a BookOutcome whose message is the sentence
// the screen shows in its box.
//
// What the screens call:
//   - booking screen: daySheet() of the day, nextQuarterHour() and
//     firstFreeBarber() for the proposal, then book(); on Refusal::Clash the
//     owner may be asked (the outcome's message names the clash) and book()
//     called again with overbook set.
//   - day sheet: daySheet(), then dayStamp() every few seconds: a different
//     stamp means another desk changed the day, so the sheet is read again.
//     Arrived, Done, No-show and Cancel are setStatus(); Move is
//     moveBooking(). sheetSpan() gives the rows' first and last quarter hour.
//   - barbers screen: barbers(), addBarber(), renameBarber(),
//     setBarberActive(), setBarberHours(); hoursProblem() checks hours as
//     they are typed.
//   - Find Booking: nextOrLatestBooking(); Cancel Booking:
//     upcomingBookings() (what to count and name in the question), then
//     cancelBookings() with the ids it counted.
//   - takings: barberTakingsOf().
namespace salon::data {

// --- who and when --------------------------------------------------------------

// Who made a change at the desk: the id of the account signed in there, as
// Booking."desk_account_id" and booking_changes."desk_account_id" record it
// (none: not recorded, e.g. the command line).
using DeskUser = std::optional<qint64>;

// The book's clock: the desk's local time, or a test's. "Now" decides which
// bookings are upcoming and which starts are in the past.
QDateTime bookNow();
// Replaces the clock; an empty function gives the desk's clock back. Set it
// before any thread uses the book.
void setBookClock(std::function<QDateTime()> clock);

// A booking may start at most this many minutes before now (a walk-in booked
// at 10:05 for 10:00); earlier is "in the past" and refused.
inline constexpr int kPastGraceMinutes = 15;
inline constexpr int kMinutesPerDay = 24 * 60;

// --- times of day --------------------------------------------------------------

// A span of a day in minutes after midnight, [start, end): 10:00–10:30 is
// {600, 630}, and a booking that ends at 10:30 does not overlap one that
// starts then.
struct TimeRange {
    int start = 0;
    int end = 0;
    bool overlaps(const TimeRange& other) const { return start < other.end && other.start < end; }
    bool contains(const TimeRange& other) const { return start <= other.start && other.end <= end; }
    friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

// "10:00" for 600; "24:00" for the end of the day.
QString clockText(int minutes);
// "10:00–10:30" (an en dash between).
QString rangeText(const TimeRange& range);
// "Sat 12 Dec 2026": a booking's day as the screens show it.
QString shortDayText(const QDate& day);
// The first quarter hour at or after `time` (10:00 for 10:00, 10:15 for
// 10:01); 1440 when that is midnight.
int nextQuarterHour(const QTime& time);

// --- barbers -------------------------------------------------------------------

// A barber's hours on one weekday: working or not, from when to when, and at
// most one break inside them.
struct DayHours {
    bool works = true;
    TimeRange open{10 * 60, 19 * 60};
    std::optional<TimeRange> pause;
    friend bool operator==(const DayHours&, const DayHours&) = default;
};

// The hours of the seven weekdays, Monday first (index = Qt's dayOfWeek() - 1).
using WeekHours = std::array<DayHours, 7>;

// The salon's opening times (every day 10:00–19:00, no break): every new
// barber's hours.
WeekHours salonHours();

// Why these hours cannot be stored ("On Tuesday the break 13:00–14:00 is not
// inside the hours 14:00–19:00."), or an empty text when they can.
QString hoursProblem(const WeekHours& hours);

struct Barber {
    qint64 id = 0;
    QString name; // as typed
    bool active = true;
    WeekHours hours = salonHours();
};

// Barbers may have names of at most this many characters.
inline constexpr int kBarberNameMax = 60;

// --- outcomes ------------------------------------------------------------------

enum class Status { Booked, Arrived, Done, NoShow, Cancelled };

// "booked", "arrived", "done", "no-show", "cancelled": as stored and as the
// sheet says it.
QString statusText(Status status);
std::optional<Status> statusFromText(const QString& text);
// Whether a booking of this status keeps its barber busy: booked, arrived and
// done do; a no-show and a cancelled booking free the slot.
bool holdsSlot(Status status);

// A booking as the screens show it.
struct BookingDetails {
    qint64 id = 0;
    QString name;    // the customer, as typed
    QString service; // Booking."Style"
    std::optional<qint16> age;
    QString contact;
    QDate day; // null: stored before the book kept times
    TimeRange time;
    std::optional<qint64> barberId;
    QString barber; // the barber's name, empty without one
    Status status = Status::Booked;
    bool overbooked = false; // stored by the owner over a clash
    bool paid = false;       // a payment names it
    bool hasTime() const { return day.isValid(); }
};

enum class Refusal {
    None,
    Clash,          // the barber is booked then (BookOutcome::clash)
    OutsideHours,   // before or after the barber's hours that day
    InBreak,        // overlaps the barber's break
    DayOff,         // the barber does not work that weekday
    InPast,         // starts more than kPastGraceMinutes before now
    BadTime,        // not within one day
    UnknownService, // no service of that name, so no length
    NoSuchBarber,
    InactiveBarber,
    NoSuchBooking,
    WrongStatus, // e.g. moving a cancelled booking, or marking a done one no-show
    BadName,     // a barber's name that is empty, only spaces, or too long
    NameTaken,   // another barber has the name (letter case aside)
    BadHours,    // see hoursProblem()
};

// What a change of the book came to: done (ok()), or refused with the
// sentence to show and, for a clash, the booking in the way.
struct BookOutcome {
    Refusal refusal = Refusal::None;
    QString message;                     // empty when done
    qint64 id = 0;                       // the booking or barber stored or changed
    bool overbooked = false;             // done over a clash, as the owner asked
    std::optional<BookingDetails> clash; // Refusal::Clash: the booking in the way
    bool ok() const { return refusal == Refusal::None; }
};

// --- barbers' operations ---------------------------------------------------------

// Every barber, active or not, in the order they were added.
QList<Barber> barbers();

// Adds a barber, active, with the salon's hours. Refused: a blank or too long
// name, or a name another barber has (letter case aside, as customers' names
// are compared), also when two desks add it at the same moment.
BookOutcome addBarber(const QString& name);
// Gives a barber another name (kept as typed); the same refusals as adding.
// His bookings keep him: they name him by his id.
BookOutcome renameBarber(qint64 id, const QString& name);
// Makes a barber active or inactive. An inactive barber takes no new
// bookings and leaves the sheet, except on a day where he still has bookings.
// A barber is never deleted.
BookOutcome setBarberActive(qint64 id, bool active);
// Stores a barber's hours for the seven weekdays (refused: see
// hoursProblem()). Bookings already made stay where they are.
BookOutcome setBarberHours(qint64 id, const WeekHours& hours);

// --- bookings --------------------------------------------------------------------

// A new booking: the booking screen's four fields and the slot.
struct Appointment {
    QString name;
    QString service; // one of kServices: its length gives the end
    qint16 age = 0;
    QString contact;
    QDate day;
    int start = 0;                  // minutes after midnight (quarter hours on the screen)
    std::optional<qint64> barberId; // none: there are no barbers (the seed's road)
    bool overbook = false;          // the owner books over a clash
    // The customer the desk chose from the suggestions (customers.h); none:
    // the customer with this name and contact, made when there is none.
    std::optional<qint64> customerId;
};

// Stores a booking, status booked, if its barber is free for the whole
// length of its service, within his hours and outside his break, and it does
// not start in the past. Race-proof: of two desks storing the same slot at
// once exactly one stores it and the other gets Refusal::Clash. With
// overbook, a clash does not refuse it (every other rule still does) and the
// outcome says it was overbooked. The booking's change records `deskUser`.
BookOutcome book(const Appointment& appointment, const DeskUser& deskUser);

// Marks a booking arrived, done, no-show, cancelled (the row stays and the
// slot is free again) or booked again. A done or cancelled booking keeps its
// status; arrived cannot become a no-show. A no-show that becomes booked,
// arrived or done takes its slot back and is checked for a clash (with
// overbook, as for book()). Setting the status it already has changes
// nothing and is no refusal.
BookOutcome setStatus(qint64 id, Status status, const DeskUser& deskUser, bool overbook = false);

// Moves a booked or arrived booking to another day, start or barber (none
// keeps it without one), checked as a new booking of the same length.
struct Move {
    QDate day;
    int start = 0;
    std::optional<qint64> barberId;
    bool overbook = false;
};
BookOutcome moveBooking(qint64 id, const Move& move, const DeskUser& deskUser);

// One change of a booking: the booking as the change left it.
struct BookingChange {
    QDateTime at; // local time
    DeskUser deskUser;
    QString deskUserName; // the account's stored name, empty when not recorded
    Status status = Status::Booked;
    QDate day;
    TimeRange time;
    std::optional<qint64> barberId;
    bool overbooked = false;
};
// Every change of a booking, oldest first (its first is its booking).
QList<BookingChange> bookingHistory(qint64 id);

// --- the day sheet ---------------------------------------------------------------

// What tells whether a day changed: equal stamps, nothing of the day's sheet
// changed (its bookings, their payments, the barbers and their hours).
struct DayStamp {
    qint64 bookings = -1;
    qint64 changes = -1;
    qint64 paid = -1;
    qint64 barbers = -1;
    friend bool operator==(const DayStamp&, const DayStamp&) = default;
};

struct SheetBarber {
    qint64 id = 0;
    QString name;
    bool active = true;
    DayHours hours; // that weekday's
};

struct DaySheet {
    QDate day;
    DayStamp stamp; // read before the rest: a later dayStamp() that differs means read again
    // The active barbers, and an inactive one who has bookings that day, in
    // the order they were added.
    QList<SheetBarber> barbers;
    // Every booking of the day, cancelled and no-show ones too, by start.
    // One without a barber was made while there were none.
    QList<BookingDetails> bookings;
};

// One day's sheet, in one connection.
DaySheet daySheet(const QDate& day);
// The cheap look at whether the day changed since its sheet was read.
DayStamp dayStamp(const QDate& day);

// The rows the sheet shows: the salon's opening times widened to every
// shown barber's hours and every booking of the day, on quarter hours.
TimeRange sheetSpan(const DaySheet& sheet);
// The barbers of the sheet who are active, work then, have no break in it and
// have no booking that holds the slot, in the sheet's order.
QList<qint64> freeBarbers(const DaySheet& sheet, const TimeRange& time);
// The first of them, if any.
std::optional<qint64> firstFreeBarber(const DaySheet& sheet, const TimeRange& time);

// A start and a barber free then.
struct FreeSlot {
    int start = 0;
    qint64 barberId = 0;
    friend bool operator==(const FreeSlot&, const FreeSlot&) = default;
};
// The first quarter hour at or after `from` at which the barber is free (as
// freeBarbers() counts it) for `minutes`, ending that day; nothing when
// there is none.
std::optional<int> nextFreeStart(const DaySheet& sheet, qint64 barberId, int from, int minutes);
// The first quarter hour at or after `from` at which any barber of the sheet
// is free for `minutes`, with the first barber free then.
std::optional<FreeSlot> firstFreeSlot(const DaySheet& sheet, int from, int minutes);

// --- a customer's bookings -------------------------------------------------------

// The customer's next booking (booked or arrived, not yet ended; the
// soonest), else the latest (by day and time; bookings without a time come
// after every one with a time, the last stored first). By name, letter case
// aside.
std::optional<BookingDetails> nextOrLatestBooking(const QString& name);

// The customer's upcoming bookings: booked, not yet ended and not paid,
// soonest first. What Cancel Booking counts and names before it asks.
QList<BookingDetails> upcomingBookings(const QString& name);

// A customer's (customers.h) next booking, booked or arrived and not ended
// before now; nothing when he has none.
std::optional<BookingDetails> nextBookingOfCustomer(qint64 customerId);
// Every booking of a customer, the latest day first; bookings stored before
// the book kept times come last.
QList<BookingDetails> bookingsOfCustomer(qint64 customerId);

// Cancels these of the customer's bookings that are still upcoming (a
// booking paid, arrived or ended since they were counted stays as it is),
// in one transaction; returns how many were cancelled. The rows stay, marked
// cancelled.
int cancelBookings(const QString& name, const QList<qint64>& ids, const DeskUser& deskUser);

// --- the takings' additions ------------------------------------------------------

// One barber's part of a day's takings: the payments stored that day for his
// bookings and their whole-number amounts. The takings (takings.h) add, in
// hundredths, what his payments came to less the day's refunds of them, and
// his tips.
struct BarberTakings {
    std::optional<qint64> barberId; // none: payments for no booking or a booking without a barber
    QString barber;                 // his name, or "no barber"
    int payments = 0;
    qint64 amount = 0;
    qint64 netMinor = 0;  // the amounts less what the day's refunds paid back of them
    qint64 tipsMinor = 0; // the tips less what the day's refunds paid back of them
};

struct BookTakings {
    QDate day;
    // A line per active barber (none paid is a line of noughts), then every
    // other barber paid that day, then "no barber" when it has payments.
    QList<BarberTakings> barbers;
    QList<BookingDetails> noShows; // the day's bookings marked no-show, by start
};

BookTakings barberTakingsOf(const QDate& day);

} // namespace salon::data
