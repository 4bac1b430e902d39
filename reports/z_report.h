#pragma once

#include "base/result.h"
#include "data/till.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QPagedPaintDevice;

// A day's close in words: what the desk expected of the day beside the cash
// counted (the day-close screen shows these lines), and the Z report of a
// stored close as text, CSV and PDF (`belmarro --z-report`, the day-close
// screen's Print and Save). Amounts are hundredths as the desk shows them.
namespace salon::reports {

// What the desk expected of the day with this opening float: a caption and
// an amount per line, amounts paid back negative so that each block adds up
// (the float, cash taken, cash tips and cash refunded give the cash expected
// in the till).
QList<QStringList> expectedRows(const data::DayFigures& figures, qint64 floatMinor);

// The same by method, for a table: a header ("", Cash, Card, Day) and the
// lines Opening float, Payments, Taken, Tips, Refunds, Refunded (negative)
// and Expected (the cash in the till; card and day: what they brought in).
QStringList expectedHeader();
QList<QStringList> expectedByMethod(const data::DayFigures& figures, qint64 floatMinor);

// The day per desk account and method: Account, Method, Payments, Taken,
// Tips, Refunds, Refunded; a method the account did nothing with is left out.
// Reads the accounts' names (throws DatabaseError).
QStringList accountHeader();
QList<QStringList> accountRows(const data::DayFigures& figures);

// "Z 3: Sunday 13 December 2026 (2026-12-13)".
QString zTitle(const data::DayClose& close);

// Empty for a close in force; else "VOID: the day was reopened on
// 2026-12-14 at 09:10 by olga: a payment was missed".
QString voidLine(const data::DayClose& close);

// The close as stored, a caption and a value per line: who closed it and
// when, the float, the cash counted, what was expected, the difference, the
// cash kept in the till and the note.
QList<QStringList> closeRows(const data::DayClose& close);

// The Z report as plain text, headed by the salon's name and the time `made`.
QString zReportText(const data::ZReport& report, const QString& salonName, const QDateTime& made);

// The Z report as CSV (RFC 4180, UTF-8, CRLF): Z number, Day, Line, Count,
// Amount, Text.
QByteArray zReportCsv(const data::ZReport& report);
base::Result<> writeZReportCsv(const data::ZReport& report, const QString& path);

// The Z report on the pages of `device` (a printer or a PDF writer); false
// when it cannot be painted on.
bool renderZReport(const data::ZReport& report, QPagedPaintDevice& device, const QDateTime& made);
// As an A4 PDF at `path`, readable by its owner only, written whole or not at
// all.
base::Result<> writeZReportPdf(const data::ZReport& report, const QString& path, const QDateTime& made);

} // namespace salon::reports
