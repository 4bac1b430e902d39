#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The day's takings: what the salon was paid on one of the desk's local days,
// for which service, and who took it. The report reads the stored rows and
// never changes one.
namespace salon::data {

// What the report shows where a row holds no value (rows stored before the
// desk user and service were recorded).
QString notRecorded();

// One payment of the day, as stored.
struct TakingsPayment {
    QDateTime at;                    // when it was stored, in local time
    QString customer;                // the name on the card
    std::optional<QString> service;  // empty: not recorded
    QString amount;                  // the Amount text as stored
    std::optional<qint64> counted;   // the amount when it is a whole number
    QString card;                    // the card number, masked as stored
    std::optional<QString> deskUser; // empty: not recorded
};

// One line per service: how many payments were for it and the sum of their
// whole-number amounts.
struct ServiceLine {
    QString service; // a service's name, or notRecorded()
    int payments = 0;
    qint64 amount = 0;
};

struct Takings {
    QDate day;
    QList<ServiceLine> services; // the price list's services first, then any other name found
    int payments = 0;            // every payment stored that day
    qint64 takings = 0;          // the sum of the whole-number amounts
    int bookings = 0;            // bookings stored that day
    int bookingsWithoutPayment = 0;
    int paymentsWithoutBooking = 0;    // payments that do not record the booking they pay
    qint64 importedPayments = 0;       // payments brought from the old program: no day of their own
    QList<TakingsPayment> paymentList; // in the order they were stored
    // Sentences under the totals: each amount left out of them, and why a
    // figure may be off.
    QStringList notes;
};

// The first and the last instant of a local day, in UTC: [start, end).
struct DayBounds {
    QDateTime start;
    QDateTime end;
};
DayBounds dayBounds(const QDate& day);

// Reads the report of one local day from the configured database. Throws
// DatabaseError.
Takings takingsOf(const QDate& day);

// The amount as a whole number of the salon's currency, or nothing when the
// text is not one: optional sign and digits only, within 64 bits.
std::optional<qint64> wholeAmount(const QString& amount);

// "Sunday 13 December 2026", the day as the report names it.
QString dayTitle(const QDate& day);

// The summary as plain text (the lines per service, the totals and the
// notes), headed by the salon's name, the day and the time `made`.
QString takingsText(const Takings& takings, const QString& salonName, const QDateTime& made);

// The day's payments as CSV (RFC 4180, UTF-8, CRLF line ends) with a header
// line. A text a spreadsheet would run as a formula is written as text.
QByteArray takingsCsv(const Takings& takings);

// One CSV field, quoted when it needs to be; `text` fields that start like a
// formula get a leading "'".
QString csvField(const QString& value, bool text = true);

} // namespace salon::data
