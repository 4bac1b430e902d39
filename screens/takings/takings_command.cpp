/*
 * Runs the command-line takings report. It allows at most one argument, which must be a real day
 * in YYYY-MM-DD form, and refuses a SQLite location whose file does not exist. It then reads that
 * day's takings and either prints the text summary to standard output or writes the requested CSV
 * and/or PDF files. Every failure writes its message to standard error and returns a TakingsExit
 * status: 2 for bad usage and 1 for anything that went wrong after that.
 */
#include "screens/takings/takings_command.h"

#include "data/error.h"
#include "data/settings.h"
#include "data/takings.h"
#include "runtime/salon.h"
#include "screens/takings/takings_document.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace salon {

namespace {

QTextStream& out()
{
    // One stream for the whole process, built on first use, so every call writes through the same
    // buffer.
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// "YYYY-MM-DD" exactly, and a day that exists.
std::optional<QDate> parseDay(const QString& text)
{
    // The pattern requires four, two and two digits, so a form like "2024-3-5" is refused before
    // parsing; fromString then rejects days that do not exist, such as a 13th month or a 30th of
    // February.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        return std::nullopt;
    return day;
}

} // namespace

int runTakingsCommand(const QStringList& arguments, const QString& csvPath, const QString& pdfPath)
{
    // More than one argument is a usage error (exit 2), kept apart from a failure to read or write
    // (exit 1).
    if (arguments.size() > 1) {
        err() << "--takings takes at most one day (YYYY-MM-DD); got " << arguments.size() << " arguments." << Qt::endl;
        return TakingsUsage;
    }
    QDate day = QDate::currentDate();
    if (!arguments.isEmpty()) {
        const std::optional<QDate> given = parseDay(arguments.front());
        if (!given) {
            err() << "Not a day: \"" << arguments.front() << "\". Give it as YYYY-MM-DD, e.g. "
                  << QDate::currentDate().toString(Qt::ISODate) << '.' << Qt::endl;
            return TakingsUsage;
        }
        day = *given;
    }

    // A report reads the salon's data; it never starts an empty database.
    const data::Location where = data::location();
    // Only a SQLite location can be checked as a file here; any other kind goes straight to the
    // query, and a failure there is caught below.
    if (where.kind == data::Location::Kind::Sqlite && !QFileInfo::exists(where.sqlitePath)) {
        err() << "There is no salon database at " << where.display() << '.' << Qt::endl;
        return TakingsFailed;
    }

    data::Takings takings;
    try {
        takings = data::takingsOf(day);
    } catch (const data::DatabaseError& error) {
        err() << error.description() << Qt::endl;
        return TakingsFailed;
    }

    // The time is taken once, so the text summary or the PDF shows the moment the report was made
    // rather than when each part was written.
    const QDateTime made = QDateTime::currentDateTime();
    if (csvPath.isEmpty() && pdfPath.isEmpty()) {
        out() << data::takingsText(takings, appTitle(), made) << Qt::flush;
        return TakingsDone;
    }
    int status = TakingsDone;
    // An empty failure text means that write succeeded. Any failure sets the exit status to 1, but
    // the other file is still attempted: if the CSV fails and the PDF succeeds, the PDF is written
    // and the command exits 1.
    const auto report = [&](const QString& path, const QString& failure) {
        if (failure.isEmpty())
            return;
        err() << "Cannot write " << QDir::toNativeSeparators(path) << ": " << failure << Qt::endl;
        status = TakingsFailed;
    };
    if (!csvPath.isEmpty())
        report(csvPath, writeTakingsCsv(takings, csvPath));
    if (!pdfPath.isEmpty())
        report(pdfPath, writeTakingsPdf(takings, pdfPath, made));
    return status;
}

} // namespace salon
