#pragma once

#include "base/result.h"
#include "data/customers.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The customer list in words, for the salon's own mailing or accounts:
// `belmarro --customers` prints it and writes it as CSV.
namespace salon::reports {

// "Name", "Contact", "Visits", "Last visit", "Total spent".
QStringList customersHeader();

// One line per customer, in the list's order (name order): his name, his
// contact, his visits, the day of the last one (YYYY-MM-DD, empty when none
// has a day) and what he spent in hundredths as the desk shows it ("310.00").
QList<QStringList> customersRows(const QList<data::CustomerListEntry>& customers);

// The list as plain text: a line per customer, then how many there are.
QString customersText(const QList<data::CustomerListEntry>& customers);

// The list as CSV (RFC 4180, UTF-8, CRLF line ends) with a header line and
// the takings' quoting: a text a spreadsheet would run as a formula is
// written as text.
QByteArray customersCsv(const QList<data::CustomerListEntry>& customers);

// Writes customersCsv to `path`, readable by its owner only (it holds
// customers' names and numbers), replacing it whole or not at all.
base::Result<> writeCustomersCsv(const QList<data::CustomerListEntry>& customers, const QString& path);

} // namespace salon::reports
