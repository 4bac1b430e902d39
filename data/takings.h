#pragma once

#include "data/book.h"
#include "data/till.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The day's takings: what the salon was paid on one of the desk's local days,
// for which service, and who took it, read from the stored rows (never
// changing one). The words a person reads (the summary, the notes, the CSV and
// the PDF) are made from it by reports/.
namespace salon::data {

// One payment of the day, as stored.
struct TakingsPayment {
    QDateTime at;     // when it was stored, in local time
    QString customer; // the name on the card
    // The record of the customer whose booking it pays (customers.h), by
    // his name there; empty when the payment names no booking.
    QString customerRecord;
    std::optional<QString> service;  // empty: not recorded
    QString amount;                  // the Amount text as stored
    std::optional<qint64> counted;   // the amount when it is a whole number
    QString card;                    // the card number, masked as stored
    std::optional<QString> deskUser; // empty: not recorded
    // In exact money (till.h), in hundredths.
    qint64 id = 0;
    PaymentMethod method = PaymentMethod::Card; // payments from before cash: card
    std::optional<qint64> amountMinor;          // empty where the stored amount is not a whole number
    qint64 tipMinor = 0;
    std::optional<qint64> receivedMinor; // cash: what was handed over
    std::optional<qint64> changeMinor;   // cash: the change given
    bool afterClose = false;             // stored after its own day was closed, so it counts on this one
    std::optional<qint64> barberId;      // the booking's barber; empty: none
    QString barber;                      // his name, or empty
};

// One refund made on the day: a line of its own with a negative amount.
struct TakingsRefund {
    qint64 id = 0;
    qint64 paymentId = 0;   // the payment it refunds (of this day or an earlier one)
    QDateTime at;           // when it was made, in local time
    QString customer;       // the name on that payment
    QString customerRecord; // that payment's customer record (TakingsPayment)
    qint64 amountMinor = 0; // negative
    PaymentMethod method = PaymentMethod::Card;
    QString reason;
    std::optional<QString> refundedBy; // the owner's user name; empty: the account is gone
    bool afterClose = false;
    // What it paid back of the payment's amount and of its tip (both
    // positive): a payment is paid back amount first, then tip, counting the
    // refunds made of it before.
    qint64 ofAmountMinor = 0;
    qint64 ofTipMinor = 0;
    std::optional<QString> service; // the payment's service; empty: not recorded
    std::optional<qint64> barberId; // the payment's barber; empty: none
    QString barber;                 // his name, or empty
};

// What a refund of `refundMinor` (positive) pays back of a payment's amount
// and of its tip, when `earlierMinor` was paid back of it before: the amount
// first, then the tip.
struct RefundParts {
    qint64 ofAmountMinor = 0;
    qint64 ofTipMinor = 0;
};
RefundParts refundParts(qint64 amountMinor, qint64 earlierMinor, qint64 refundMinor);

// One line per service: how many payments were for it and the sum of their
// whole-number amounts; in hundredths, what they came to less the day's
// refunds of payments for it (tips apart).
struct ServiceLine {
    std::optional<QString> service; // a service's name; empty: payments that do not record one
    int payments = 0;
    qint64 amount = 0;
    qint64 netMinor = 0;
};

// A stored amount left out of the totals, and why.
struct LeftOut {
    enum class Why {
        NotWholeNumber, // the Amount text is not a whole number
        TooLarge,       // adding it would overflow the total
    };
    qsizetype payment = 0; // its place in Takings::paymentList
    Why why = Why::NotWholeNumber;
};

struct Takings {
    QDate day;
    QList<ServiceLine> services; // the price list's services first, then any other name found
    int payments = 0;            // every payment stored that day
    qint64 takings = 0;          // the sum of the whole-number amounts
    // The takings in hundredths: the counted amounts less what the day's
    // refunds paid back of amounts (tips apart). The figure the desk shows.
    qint64 takingsMinor = 0;
    int bookings = 0; // bookings stored that day
    int bookingsWithoutPayment = 0;
    int paymentsWithoutBooking = 0;    // payments that do not record the booking they pay
    qint64 importedPayments = 0;       // payments brought from the old program: no day of their own
    QList<TakingsPayment> paymentList; // in the order they were stored
    QList<LeftOut> leftOut;            // amounts left out of the totals, in payment order
    // From the appointment book: a line per barber (payments for his
    // bookings, their amount) and the day's no-shows.
    QList<BarberTakings> barbers;
    QList<BookingDetails> noShows;
    // The day in exact money (hundredths): by method, tips, refunds and net,
    // per desk account too. "takings" above stays the sum of the payments'
    // whole-unit amounts, refunds and tips apart.
    DayFigures money;
    QList<TakingsRefund> refundList; // in the order they were made
    std::optional<DayClose> closed;  // the close in force: its Z number, who closed it and when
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

} // namespace salon::data
