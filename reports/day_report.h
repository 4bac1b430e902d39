#pragma once

#include "base/result.h"
#include "data/book.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A day of the appointment book in words, barber by barber: what
// `belmarro --day` prints for a list at opening, and its CSV.
namespace salon::reports {

// The day as plain text: a heading with the salon's name, the day and the
// time `made`, then each barber of the sheet with his bookings (time,
// customer, service, status), then the bookings without a barber, if any.
// A barber with no booking says so.
QString dayText(const data::DaySheet& sheet, const QString& salonName, const QDateTime& made);

// The day's bookings as CSV (RFC 4180, UTF-8, CRLF line ends) with a header
// line, barber by barber as dayText() lists them, with the takings' quoting:
// a text a spreadsheet would run as a formula is written as text.
QByteArray dayCsv(const data::DaySheet& sheet);

// Writes dayCsv() to `path`, readable by its owner only (it holds customers'
// names), replacing it whole or not at all.
base::Result<> writeDayCsv(const data::DaySheet& sheet, const QString& path);

} // namespace salon::reports
