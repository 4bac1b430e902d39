#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The audit trail: one row for each thing worth knowing later (who signed in
// and out, what the owner changed, every change of a booking's status or
// place, every payment and refund, every day close and reopening, backups,
// restores and imports), with its time, the desk computer and the account.
// The data layer writes the rows of bookings, payments and closes itself, in
// the transaction of the change, so that no screen can leave one out. A row
// names a customer by his id ("customer 12"), never by his name. Rows are only
// ever added: nothing here changes or deletes one, and the database itself
// refuses UPDATE and DELETE on the table (a trigger on both engines).
namespace salon::data {

class Connection;

namespace audit {

enum class Event {
    SignIn,
    FailedSignIn,
    DisabledSignIn, // the right password for a disabled account
    SignOut,
    IdleSignOut,
    AccountCreated,
    RoleChanged,
    AccountDisabled,
    AccountEnabled,
    RecoveryCodeIssued,
    OwnerNamed, // --make-owner
    IdleTimeChanged,
    TakingsOpened,
    TakingsPrinted,
    TakingsSaved,
    BookingsCancelled,
    ClashOverridden, // the owner booked a barber over another booking
    Backup,
    Restore,
    Import,
    DayClosed,
    DayReopened,
    ZReportPrinted,
    ZReportSaved,
    CustomerForgotten, // customers.h: his name, contact, age and notes erased
    GuardsRemade,      // schema.h: a guard found missing or changed on opening, made again
    // A booking's status changed (book.h: setStatus(), cancelBookings()).
    CustomerArrived,
    BookingDone,
    NoShow,
    BookingCancelled,
    BookedAgain,  // a no-show booked again
    BookingMoved, // another day, time or barber
    PaymentTaken,
    PaymentRefunded,
};

// The event as stored and shown: "sign-in", "failed sign-in", ...
QString name(Event event);

// One row, as the owner reads it.
struct Entry {
    QDateTime at;    // local time
    QString desk;    // the computer's host name
    QString account; // the account's stored name; empty when nobody was signed in
    QString what;    // name(event)
    QString detail;
};

// The name this computer goes by in the trail.
QString deskName();

// The account signed in at this desk, which note() records; the desk's
// session sets it at sign-in and clears it at sign-out.
void setSignedIn(std::optional<qint64> accountId);
std::optional<qint64> signedIn();

// Adds a row inside the caller's write transaction, so that the row and the
// change it tells of are stored together or not at all.
void record(Connection& connection, Event event, std::optional<qint64> accountId, const QString& detail);

// Adds a row in a transaction of its own. Throws DatabaseError.
void record(Event event, std::optional<qint64> accountId, const QString& detail);

// Adds a row for the account signed in at this desk (none on the command
// line), for work that must not fail because its record could not be written:
// backups, restores, imports. Never throws and never creates a database;
// returns whether the row was stored. Its connection is closed again, so that
// it holds no session a restore would wait for.
bool note(Event event, const QString& detail) noexcept;

// Who runs the command line, for the detail of what it did: "command line,
// user NAME".
QString commandLine();

// The rows of one local day, newest first. Throws DatabaseError.
QList<Entry> ofDay(const QDate& day);

} // namespace audit
} // namespace salon::data
