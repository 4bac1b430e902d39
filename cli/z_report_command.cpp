// belmarro --z-report N [--pdf FILE] [--csv FILE]: a closed day's Z report
// again, printed as text, or written as PDF and/or CSV. A close whose day was
// reopened gives its report marked void.

#include "base/salon.h"
#include "base/text.h"
#include "cli/command.h"
#include "data/till.h"
#include "reports/z_report.h"

#include <QDir>

#include <memory>

namespace salon::cli {

namespace {

// Shared with --takings, which lists them among its own options first.
const QString kCsv = QStringLiteral("csv");
const QString kPdf = QStringLiteral("pdf");

// A Z number as typed: digits only, 1 or more, within an int.
std::optional<int> parseZNumber(const QString& text)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number < 1 || text != QString::number(number))
        return std::nullopt;
    return number;
}

class ZReportCommand : public Command {
public:
    QCommandLineOption option() const override
    {
        return {QStringLiteral("z-report"),
                QStringLiteral("Print the report of the day close numbered N (Z N) and exit.")};
    }

    QList<QCommandLineOption> ownOptions() const override
    {
        return {{kCsv, QStringLiteral("With --z-report: write the report as CSV to this file instead of printing."),
                 QStringLiteral("file")},
                {kPdf, QStringLiteral("With --z-report: write the report as PDF to this file instead of printing."),
                 QStringLiteral("file")}};
    }

    std::optional<Positional> positional() const override
    {
        return Positional{QStringLiteral("N"), QStringLiteral("With --z-report: the close's Z number.")};
    }

    QString check(const Arguments& arguments) const override
    {
        const QStringList& given = arguments.positional;
        if (given.size() != 1)
            return QStringLiteral("--z-report takes one Z number (1, 2, ...); got %1 arguments.").arg(given.size());
        if (!parseZNumber(given.front()))
            return QStringLiteral("\"%1\" is not a Z number: give a whole number from 1, as 3 for Z 3.")
                .arg(given.front());
        return {};
    }

    bool draws(const Arguments& arguments) const override { return arguments.isSet(kPdf); }

    int run(const Arguments& arguments, Console& console) const override
    {
        const int number = *parseZNumber(arguments.positional.front());
        // A report reads the salon's data; it never starts an empty database.
        if (!requireDatabase(console))
            return Failed;
        const std::optional<data::ZReport> report = data::zReport(number);
        if (!report) {
            console.err() << "There is no Z " << number << ": no day close has that number." << Qt::endl;
            return Failed;
        }
        const QDateTime made = QDateTime::currentDateTime();
        const QString csvPath = arguments.value(kCsv);
        const QString pdfPath = arguments.value(kPdf);
        if (csvPath.isEmpty() && pdfPath.isEmpty()) {
            console.out() << base::printableLines(reports::zReportText(*report, appTitle(), made)) << Qt::flush;
            return Done;
        }
        int status = Done;
        const auto written = [&](const QString& path, const base::Result<>& result) {
            if (result)
                return;
            console.err() << "Cannot write " << QDir::toNativeSeparators(path) << ": " << result.error() << Qt::endl;
            status = Failed;
        };
        if (!csvPath.isEmpty())
            written(csvPath, reports::writeZReportCsv(*report, csvPath));
        if (!pdfPath.isEmpty())
            written(pdfPath, reports::writeZReportPdf(*report, pdfPath, made));
        if (status == Done && !report->close.final())
            console.out() << base::printable(reports::voidLine(report->close)) << Qt::endl;
        return status;
    }
};

} // namespace

std::unique_ptr<Command> makeZReportCommand()
{
    return std::make_unique<ZReportCommand>();
}

} // namespace salon::cli
