#pragma once

#include "base/result.h"
#include "data/takings.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The day's takings in words: the summary the command line prints, the notes
// under the totals, and the CSV of the day's payments. The takings screen and
// `belmarro --takings` both show these.
namespace salon::reports {

// What the report shows where a row holds no value (rows stored before the
// desk user and service were recorded).
QString notRecorded();

// A service line's name, or notRecorded().
QString serviceName(const data::ServiceLine& line);

// A payment's amount as the reports show every amount (data::formatMoney,
// "100.00"); the stored text as it is when it is left out of the totals.
QString amountText(const data::TakingsPayment& payment);

// The lines per service and per barber as the screen and the reports show
// them: a header (Service, Paid, Amount, Tips) and a row per line, the
// barbers' named "Barber: Ali", every amount net of the day's refunds.
QStringList serviceHeader();
QList<QStringList> serviceRows(const data::Takings& takings);
QList<QStringList> barberRows(const data::Takings& takings);

// "Sunday 13 December 2026", the day as the report names it.
QString dayTitle(const QDate& day);

// The sentences under the totals: each amount left out of them, and why a
// figure may be off.
QStringList takingsNotes(const data::Takings& takings);

// The day's no-shows, one line each: "10:00–10:30 Sam, Haircut with Ali".
QStringList noShowLines(const data::Takings& takings);

// The day by method: a header and three rows (Cash, Card, Day), each with
// the payments, the amount taken, the tips, the refunds, the amount paid
// back and the net, in hundredths as the desk shows them ("12.50").
QStringList methodHeader();
QList<QStringList> methodRows(const data::DayFigures& figures);

// Whether the day is closed: "Closed: Z 3 by olga on 2026-12-13 at 18:02",
// or "Not closed".
QString closedLine(const data::Takings& takings);

// One line of the day's payments table: a payment, or a refund made on the
// day (a negative amount), in the order they were stored, with the name on
// the card and beside it the customer whose booking it pays (his record's
// name; empty when the payment names no booking). One made after its
// own day was closed, and so counted on this day, says so beside its service.
struct TakingsLine {
    std::optional<qint64> paymentId; // empty for a refund
    QDateTime at;
    QStringList cells;   // one per takingsLineHeader() column
    bool counted = true; // false: a payment whose amount is left out of the totals
};
QStringList takingsLineHeader();
QList<TakingsLine> takingsLines(const data::Takings& takings);

// A refund in a line of text: "15:02 Sam -5.00 cash, of payment 12: wrong
// service (olga)".
QString refundText(const data::TakingsRefund& refund);

// The summary as plain text (the lines per service, the lines per barber,
// the totals, the day by method, whether it is closed, its refunds, the
// no-shows and the notes), headed by the salon's name, the day and the time `made`.
QString takingsText(const data::Takings& takings, const QString& salonName, const QDateTime& made);

// The day's payments and refunds as CSV (RFC 4180, UTF-8, CRLF line ends)
// with a header line, "Customer" being the name on the card and the last
// column, "Customer record", the booking's customer; a refund is a line with a negative amount. A text a spreadsheet
// would run as a formula is written as text.
QByteArray takingsCsv(const data::Takings& takings);

// One CSV field, quoted when it needs to be, without NUL characters; `text`
// fields that start like a formula (after any spaces) get a leading "'".
QString csvField(const QString& value, bool text = true);

// Writes the day's payments as CSV to `path` (takingsCsv), readable by its
// owner only (it holds customers' names), replacing it whole or not at all.
base::Result<> writeTakingsCsv(const data::Takings& takings, const QString& path);

} // namespace salon::reports
