// belmarro --takings [YYYY-MM-DD] [--csv FILE] [--pdf FILE]: the day's takings
// for the owner's scripts, printed as text, or written as CSV and/or PDF.

#include "base/salon.h"
#include "base/text.h"
#include "cli/command.h"
#include "data/takings.h"
#include "reports/takings_pdf.h"
#include "reports/takings_report.h"

#include <QDir>

#include <memory>

namespace salon::cli {

namespace {

// These strings are defined again, with the same values, in z_report_command.cpp.
const QString kCsv = QStringLiteral("csv");
const QString kPdf = QStringLiteral("pdf");

class TakingsCommand : public Command {
public:
    QCommandLineOption option() const override
    {
        return {QStringLiteral("takings"),
                QStringLiteral("Print the takings of a day (today, or the day given as YYYY-MM-DD) and exit.")};
    }

    // The help texts also name --day and --z-report, because these options are shared by name with
    // those commands.
    QList<QCommandLineOption> ownOptions() const override
    {
        return {{kCsv,
                 QStringLiteral("With --takings: write the day's payments as CSV to this file instead of printing. "
                                "With --day: write the day's bookings so. With --z-report: write the report so."),
                 QStringLiteral("file")},
                {kPdf,
                 QStringLiteral("With --takings or --z-report: write the report as PDF to this file instead of "
                                "printing."),
                 QStringLiteral("file")}};
    }

    std::optional<Positional> positional() const override
    {
        return Positional{QStringLiteral("DAY"), QStringLiteral("With --takings: the day, YYYY-MM-DD.")};
    }

    // Allows zero or one positional argument. Two days give "got 2 arguments"; a single text that
    // parseDay rejects gets notADay's message.
    QString check(const Arguments& arguments) const override
    {
        const QStringList& given = arguments.positional;
        if (given.size() > 1)
            return QStringLiteral("--takings takes at most one day (YYYY-MM-DD); got %1 arguments.").arg(given.size());
        if (!given.isEmpty() && !parseDay(given.front()))
            return notADay(given.front());
        return {};
    }

    // Only a PDF request draws.
    bool draws(const Arguments& arguments) const override { return arguments.isSet(kPdf); }

    int run(const Arguments& arguments, Console& console) const override
    {
        // The dereference relies on check having refused any day that parseDay cannot read.
        const QDate day = arguments.positional.isEmpty() ? QDate::currentDate() : *parseDay(arguments.positional[0]);
        // A report reads the salon's data; it never starts an empty database.
        if (!requireDatabase(console))
            return Failed;
        const data::Takings takings = data::takingsOf(day);

        const QDateTime made = QDateTime::currentDateTime();
        const QString csvPath = arguments.value(kCsv);
        const QString pdfPath = arguments.value(kPdf);
        // With neither --csv nor --pdf, the report is printed as text to standard output.
        if (csvPath.isEmpty() && pdfPath.isEmpty()) {
            console.out() << base::printableLines(reports::takingsText(takings, appTitle(), made)) << Qt::flush;
            return Done;
        }
        // Both files are attempted even if the first write fails. Each failure prints its own
        // "Cannot write" line and turns the status to Failed.
        int status = Done;
        const auto report = [&](const QString& path, const base::Result<>& written) {
            if (written)
                return;
            console.err() << "Cannot write " << QDir::toNativeSeparators(path) << ": " << written.error() << Qt::endl;
            status = Failed;
        };
        if (!csvPath.isEmpty())
            report(csvPath, reports::writeTakingsCsv(takings, csvPath));
        if (!pdfPath.isEmpty())
            report(pdfPath, reports::writeTakingsPdf(takings, pdfPath, made));
        return status;
    }
};

} // namespace

std::unique_ptr<Command> makeTakingsCommand()
{
    return std::make_unique<TakingsCommand>();
}

} // namespace salon::cli
