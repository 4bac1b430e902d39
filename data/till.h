#pragma once

#include "data/salon_db.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <limits>
#include <optional>

// Money as the desk takes it: exact amounts, card and cash payments with tips
// and change, refunds that add a line instead of erasing one, and the till of
// one day closed with a counted total and a gap-free Z number.
//
// Amounts. Every amount this file stores or returns is a whole number of the
// currency's smallest unit (hundredths: pence, cents), a qint64, kept in
// integer columns; nothing here is ever a floating-point number. The price
// list (services.h) stays in whole currency units, as the booking and payment
// screens show it ("380"), and a payment's "Amount" text keeps that figure, so
// the takings' existing totals (Takings::takings, in whole units) mean what
// they meant. priceMinor() is the one place a price becomes hundredths.
//
// Who. Every row records the id of the account that stored it (as
// Payment."desk_account_id" does). Refunds, the day close and its reopening
// are the owner's (roles.h: Action::Refund, Action::CloseDay); the data layer
// records who did them and leaves the check of the role to the screens.
//
// The day a payment counts on. A payment or refund counts on the desk's local
// day it was stored, unless that day had been closed by then: then it counts
// on the next day that is not closed, and says so. The database decides it, in
// the same write transaction as the row, so that a payment racing another
// desk's close lands wholly before the close (and is in its figures) or wholly
// after it (on the next day).
//
// Nothing here changes or deletes a stored row: payments, refunds, closes
// and reopenings are rows added, and triggers refuse any change or
// deletion of them on both engines.
namespace salon::data {

// --- amounts ---

// Smallest units per whole currency unit, and the digits after the point.
inline constexpr qint64 kMinorPerWhole = 100;
inline constexpr int kMinorDigits = 2;
// The largest amount any one field takes: 100,000,000,000.00. A day's sums of
// such amounts stay far inside 64 bits.
inline constexpr qint64 kMaxAmountMinor = 10'000'000'000'000;

// A checked value, or the sentence that says why it was refused (for a box;
// it names the field and what was typed).
template <class T>
struct Checked {
    std::optional<T> value;
    QString refusal;

    bool ok() const { return value.has_value(); }
    static Checked refused(const QString& why) { return {std::nullopt, why}; }
};

// A price from the price list (whole units) in hundredths.
qint64 priceMinor(qint64 wholePrice);

// A typed amount of money in hundredths: digits, optionally a point and one or
// two digits after it ("12", "12.5", "12.50", ".75"); spaces around it are
// ignored. Refused, with `what` named ("tip", "cash received"): letters, a
// sign, a comma, three decimals, more than kMaxAmountMinor. An empty text gives
// `whenEmpty` if one is given, else is refused as missing.
Checked<qint64> parseMoney(const QString& typed, const QString& what, std::optional<qint64> whenEmpty = std::nullopt);

// A typed count (notes or coins of one kind): digits only, spaces around them
// ignored; empty is 0. `what` names it ("notes of 50.00").
Checked<qint64> parseCount(const QString& typed, const QString& what);

// Hundredths as the desk shows them: "12.50", "380.00", "-5.00", "0.05".
QString formatMoney(qint64 minor);

// The amount in hundredths of a stored "Amount" text, as the schema step and
// the import set "amount_minor": a whole number (an optional sign and at most
// 16 digits) times 100; nothing for any other text, which the takings list but
// leave out of their sums.
std::optional<qint64> amountMinorOfText(const QString& amount);

// --- payments ---

enum class PaymentMethod { Card, Cash };

// "card" / "cash", as stored in the "method" columns.
QString methodKey(PaymentMethod method);
// "Card" / "Cash", as the desk names them.
QString methodName(PaymentMethod method);

// What the desk hands over for a payment.
struct NewPayment {
    PaymentMethod method = PaymentMethod::Card;
    qint64 amountMinor = 0; // the amount due for the service: priceMinor(the price shown)
    qint64 tipMinor = 0;    // none unless the customer adds one
    // Card: the name on the card and the card number (stored masked, as
    // maskCardNumber does). Cash: `name` is the customer's name if the desk
    // has one; `cardNumber` must be empty.
    QString name;
    QString cardNumber;
    // Cash only: what the customer handed over; empty means exactly the
    // amount due plus the tip. Less than that is refused.
    std::optional<qint64> receivedMinor;
    PaymentFor paymentFor; // the booking, its service and the desk account
};

// The change of a cash payment: received − (amount + tip), or the refusal
// when the cash received is less than that.
Checked<qint64> cashChange(qint64 amountMinor, qint64 tipMinor, qint64 receivedMinor);

// Where a stored payment or refund counts.
struct Placement {
    QDateTime at; // when it was stored, local time
    QDate day;    // the day whose takings count it
    // The day it was made on when that day had already been closed: it then
    // counts on `day`, the next day not closed. Screens say so.
    std::optional<QDate> closedDay;
};

struct StoredPayment {
    qint64 id = 0;
    qint64 changeMinor = 0; // cash: the change to give; card: 0
    Placement placement;
};

// Checks and stores one payment, in one write transaction that also decides
// its day. Refused (nothing stored): a negative or too large amount or tip, an
// amount received on a card payment, a card number on a cash payment, cash
// received below the amount due plus the tip. Throws DatabaseError.
Checked<StoredPayment> takePayment(const NewPayment& payment);

// --- refunds ---

// A stored payment and how much of it is left to refund.
struct Refundable {
    qint64 paymentId = 0;
    PaymentMethod method = PaymentMethod::Card;
    qint64 paidMinor = 0;     // amount + tip
    qint64 refundedMinor = 0; // already paid back, as a positive sum
    qint64 leftMinor = 0;     // paidMinor − refundedMinor, never below 0
};

// Nothing when no such payment exists or its amount is not a whole number.
std::optional<Refundable> refundableOf(qint64 paymentId);

struct NewRefund {
    qint64 paymentId = 0;
    // How much to pay back, positive; empty: everything left of the payment
    // (a void).
    std::optional<qint64> amountMinor;
    // How it is paid back; empty: the way the payment was made.
    std::optional<PaymentMethod> method;
    QString reason;                    // required: why
    std::optional<qint64> deskAccount; // the owner's account that refunds; required
};

struct StoredRefund {
    qint64 id = 0;
    qint64 amountMinor = 0; // as stored: negative
    PaymentMethod method = PaymentMethod::Card;
    qint64 leftMinor = 0; // what is left of the payment after it
    Placement placement;
};

// Stores a refund of (part of) a payment as a new line with a negative amount
// on the day it is made; the payment itself is never changed. Refused (nothing
// stored): no such payment, an empty reason, no account, an amount of 0 or
// less, more than is left of the payment, also when another desk refunds the
// same payment at the same moment (the database decides which comes first).
// Throws DatabaseError.
Checked<StoredRefund> refundPayment(const NewRefund& refund);

// A stored payment as the refund screen shows it.
struct PaymentDetails {
    qint64 id = 0;
    QDateTime at;     // when it was stored, local time
    QString customer; // the booking's customer, else the name on the payment
    QString service;  // empty: not recorded
    PaymentMethod method = PaymentMethod::Card;
    Refundable refundable; // what was paid and what is left of it
    qint64 tipMinor = 0;
    qint64 amountMinor() const { return refundable.paidMinor - tipMinor; }
};

// Nothing when no such payment exists or its amount is not a whole number.
// Throws DatabaseError.
std::optional<PaymentDetails> paymentDetails(qint64 paymentId);

// The payment that names the booking (the latest, should there be more than
// one), or nothing while it is unpaid. Throws DatabaseError.
std::optional<qint64> paymentOfBooking(qint64 bookingId);

// --- the day's figures ---

// The figures of one payment method (or of one account's part of it).
struct MethodFigures {
    int payments = 0;
    qint64 takenMinor = 0; // the payments' amounts, tips apart
    qint64 tipsMinor = 0;
    int refunds = 0;
    qint64 refundedMinor = 0; // paid back, as a positive sum
};

// One desk account's part of the day: the payments it took and the refunds it
// made, by method. No account: rows stored without one.
struct AccountFigures {
    std::optional<qint64> deskAccount;
    MethodFigures cash;
    MethodFigures card;
};

// What the day's payments and refunds add up to, by method and by account.
struct DayFigures {
    QDate day;
    MethodFigures cash;
    MethodFigures card;
    QList<AccountFigures> accounts; // by account id; the not recorded last
    // Payments whose stored amount is not a whole number (only rows from
    // before exact money can be): listed by the takings, left out of the sums.
    int paymentsNotCounted = 0;

    qint64 takenMinor() const { return cash.takenMinor + card.takenMinor; }
    qint64 tipsMinor() const { return cash.tipsMinor + card.tipsMinor; }
    qint64 refundedMinor() const { return cash.refundedMinor + card.refundedMinor; }
    int payments() const { return cash.payments + card.payments; }
    int refunds() const { return cash.refunds + card.refunds; }
    // What the day brought in: taken + tips − refunded.
    qint64 netMinor() const { return takenMinor() + tipsMinor() - refundedMinor(); }
};

// The cash the till should hold: the float + cash taken + cash tips − cash
// paid back.
qint64 expectedCash(const DayFigures& figures, qint64 floatMinor);

// --- the day close ---

// Notes or coins of one value, and how many were counted.
struct DenominationCount {
    qint64 denominationMinor = 0;
    qint64 count = 0;
    friend bool operator==(const DenominationCount&, const DenominationCount&) = default;
};

// The notes and coins a count screen may list, largest first.
QList<qint64> denominations();

// The sum of a count note by note and coin by coin. Refused: a value of 0 or
// less, a negative count, a sum beyond kMaxAmountMinor.
Checked<qint64> countedTotal(const QList<DenominationCount>& counts);

struct DayReopening {
    QDateTime at;
    qint64 deskAccount = 0;
    QString reason;
};

// A stored close.
struct DayClose {
    qint64 id = 0;
    int zNumber = 0;
    QDate day;
    QDateTime closedAt;
    qint64 closedBy = 0;  // the account's id
    QString closedByName; // its user name as stored now
    qint64 floatMinor = 0;
    qint64 countedMinor = 0;
    QList<DenominationCount> counted; // empty when a total was typed
    qint64 expectedCashMinor = 0;
    qint64 differenceMinor = 0; // counted − expected: below 0 the till is short
    qint64 keptInTillMinor = 0; // cash left in the till: the next day's float
    QString note;
    std::optional<DayReopening> reopened; // set: the report is void

    bool final() const { return !reopened.has_value(); }
};

// Where a proposed float comes from.
enum class FloatSource { LastClose, None };

// Everything the day-close screen shows before the count.
struct CloseFigures {
    DayFigures figures;
    qint64 floatMinor = 0; // proposed: the cash the last close left in the till
    FloatSource floatFrom = FloatSource::None;
    qint64 expectedCashMinor = 0;  // with the proposed float
    std::optional<DayClose> close; // the close in force when the day is closed
};

// The figures of one day as they stand. Throws DatabaseError.
CloseFigures closeFigures(const QDate& day);

struct CloseRequest {
    QDate day;
    qint64 floatMinor = 0;
    // The cash counted: a total, or note by note (then the total is their sum).
    std::optional<qint64> countedMinor;
    QList<DenominationCount> counted;
    // The cash left in the till for the next day; empty: the float, or all
    // that was counted when that is less.
    std::optional<qint64> keptInTillMinor;
    QString note; // optional: about the difference
    std::optional<qint64> deskAccount;
};

// Closes the day: stores the count, what was expected, the difference and the
// next Z number, in one write transaction that no payment or refund of the
// day can slip past. Refused: a day already closed (naming its Z number), a
// day that has not begun, a negative float or count, both a total and a count
// or neither, a kept amount beyond what was counted, no account. Throws
// DatabaseError.
Checked<DayClose> closeDay(const CloseRequest& request);

// Reopens a closed day: its Z report is void from then on, and payments made
// on that day (while it is still the day) count on it again. Refused: an empty
// reason, no account, a day that is not closed.
Checked<DayReopening> reopenDay(const QDate& day, const QString& reason, std::optional<qint64> deskAccount);

// A close and the day's figures as the close counted them (the payments and
// refunds stored before it, even when the day was reopened and took more).
struct ZReport {
    DayClose close;
    DayFigures figures;
};

// The report of close number `zNumber`, or nothing when there is none.
std::optional<ZReport> zReport(int zNumber);

// For the takings, which read the day on a connection of their own: the
// day's figures as they stand, the close in force if any, and the condition
// (with its three values) of the payments and refunds that count on a day:
// stored in its hours and not moved on, or moved on to it because their own
// day was closed. `alias` qualifies the columns ("p" gives "p"."created_at").
class Connection;
struct Dialect;
namespace till {
DayFigures dayFigures(Connection& connection, const QDate& day);
std::optional<DayClose> closeOf(Connection& connection, const QDate& day);
QString dayClause(const QString& alias = {});
QVariantList dayValues(const Dialect& dialect, const QDate& day);
} // namespace till

} // namespace salon::data
