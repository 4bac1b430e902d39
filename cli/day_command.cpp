// belmarro --day [YYYY-MM-DD] [--csv FILE]: the day's book barber by barber
// (time, customer, service, status), printed for a list at opening or a look
// from a terminal, or written as CSV.

#include "base/salon.h"
#include "base/text.h"
#include "cli/command.h"
#include "data/book.h"
#include "reports/day_report.h"

#include <QDir>

#include <memory>

namespace salon::cli {

namespace {

// Shared with --takings, which lists it among its own options.
const QString kCsv = QStringLiteral("csv");

class DayCommand : public Command {
public:
    QCommandLineOption option() const override
    {
        return {QStringLiteral("day"), QStringLiteral("Print the appointment book of a day (today, or the day given "
                                                      "as YYYY-MM-DD), barber by barber, and exit.")};
    }

    QList<QCommandLineOption> ownOptions() const override
    {
        return {{kCsv, QStringLiteral("With --day: write the day's bookings as CSV to this file instead of printing."),
                 QStringLiteral("file")}};
    }

    std::optional<Positional> positional() const override
    {
        return Positional{QStringLiteral("DAY"), QStringLiteral("With --day: the day, YYYY-MM-DD.")};
    }

    QString check(const Arguments& arguments) const override
    {
        const QStringList& given = arguments.positional;
        if (given.size() > 1)
            return QStringLiteral("--day takes at most one day (YYYY-MM-DD); got %1 arguments.").arg(given.size());
        if (!given.isEmpty() && !parseDay(given.front()))
            return notADay(given.front());
        return {};
    }

    int run(const Arguments& arguments, Console& console) const override
    {
        const QDate day = arguments.positional.isEmpty() ? data::bookNow().date() : *parseDay(arguments.positional[0]);
        // A list reads the salon's data; it never starts an empty database.
        if (!requireDatabase(console))
            return Failed;
        const data::DaySheet sheet = data::daySheet(day);
        const QString csvPath = arguments.value(kCsv);
        if (csvPath.isEmpty()) {
            console.out() << base::printableLines(reports::dayText(sheet, appTitle(), QDateTime::currentDateTime()))
                          << Qt::flush;
            return Done;
        }
        const base::Result<> written = reports::writeDayCsv(sheet, csvPath);
        if (written)
            return Done;
        console.err() << "Cannot write " << QDir::toNativeSeparators(csvPath) << ": " << written.error() << Qt::endl;
        return Failed;
    }
};

} // namespace

std::unique_ptr<Command> makeDayCommand()
{
    return std::make_unique<DayCommand>();
}

} // namespace salon::cli
