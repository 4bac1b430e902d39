#pragma once

#include "base/result.h"
#include "data/takings.h"

#include <QDateTime>
#include <QString>

class QPagedPaintDevice;

// The day's takings as a printed page: the salon's name, the day, the time it
// was made, the lines per service, the totals and notes, and the day's
// payments, with a page number at the foot of every page. Drawn with Qt Gui
// alone: the takings screen prints it, the command line writes it as PDF.
namespace salon::reports {

// The least margin of a printed or saved report's page, in millimetres.
inline constexpr qreal kReportMarginMm = 15;

// Widens the page margins of `device` to at least kReportMarginMm, keeping
// any wider margin it has: a printer's own default may be a few millimetres.
void setReportMargins(QPagedPaintDevice& device);

// Lays the report out on the pages of `device` (a PDF writer or a printer).
// Returns false when the device cannot be painted on.
bool renderTakings(const data::Takings& takings, QPagedPaintDevice& device, const QDateTime& made);

// Writes the report to an A4 PDF file at `path`, readable by its owner only,
// replacing it whole or not at all.
base::Result<> writeTakingsPdf(const data::Takings& takings, const QString& path, const QDateTime& made);

} // namespace salon::reports
