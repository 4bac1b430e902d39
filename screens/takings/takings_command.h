#pragma once

#include <QString>
#include <QStringList>

// belmarro --takings [YYYY-MM-DD] [--csv FILE] [--pdf FILE]: the day's takings
// for the owner's scripts.
namespace salon {

// Exit statuses of the command line.
enum TakingsExit : int { TakingsDone = 0, TakingsFailed = 1, TakingsUsage = 2 };

// Prints the summary of the day named in `arguments` (today when none is
// given) to standard output, or writes the CSV and/or PDF file instead when a
// path is given. Errors go to standard error. A PDF needs a QGuiApplication.
int runTakingsCommand(const QStringList& arguments, const QString& csvPath, const QString& pdfPath);

} // namespace salon
