#pragma once

#include "data/takings.h"

#include <QDateTime>
#include <QString>

class QPagedPaintDevice;

// The day's takings as a printed page: the salon's name, the day, the time it
// was made, the lines per service, the totals and notes, and the day's
// payments, with a page number at the foot of every page.
namespace salon {

// Lays the report out on the pages of `device` (a PDF writer or a printer).
// Returns false when the device cannot be painted on.
bool renderTakings(const data::Takings& takings, QPagedPaintDevice& device, const QDateTime& made);

// Writes the report to an A4 PDF file at `path`, replacing it whole or not at
// all. Returns an empty text on success, else what went wrong.
QString writeTakingsPdf(const data::Takings& takings, const QString& path, const QDateTime& made);

// Writes the day's payments as CSV to `path` (data::takingsCsv), replacing it
// whole or not at all. Returns an empty text on success, else what went wrong.
QString writeTakingsCsv(const data::Takings& takings, const QString& path);

} // namespace salon
