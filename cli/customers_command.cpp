// belmarro --customers [--csv FILE]: every customer the desk knows with his
// contact, visits, last visit and what he spent, printed or written as CSV
// for the salon's own mailing or accounts.

#include "base/text.h"
#include "cli/command.h"
#include "data/customers.h"
#include "reports/customers_report.h"

#include <QDir>

#include <memory>

namespace salon::cli {

namespace {

// Shared with --takings, which lists it among its own options first.
const QString kCsv = QStringLiteral("csv");

class CustomersCommand : public Command {
public:
    QCommandLineOption option() const override
    {
        return {QStringLiteral("customers"),
                QStringLiteral("Print every customer with his contact, visits, last visit and total spent, and exit.")};
    }

    QList<QCommandLineOption> ownOptions() const override
    {
        return {{kCsv, QStringLiteral("With --customers: write the list as CSV to this file instead of printing."),
                 QStringLiteral("file")}};
    }

    int run(const Arguments& arguments, Console& console) const override
    {
        // A list reads the salon's data; it never starts an empty database.
        if (!requireDatabase(console))
            return Failed;
        const QList<data::CustomerListEntry> customers = data::customerList();
        const QString csvPath = arguments.value(kCsv);
        if (csvPath.isEmpty()) {
            console.out() << base::printableLines(reports::customersText(customers)) << Qt::flush;
            return Done;
        }
        const base::Result<> written = reports::writeCustomersCsv(customers, csvPath);
        if (!written) {
            console.err() << "Cannot write " << QDir::toNativeSeparators(csvPath) << ": " << written.error()
                          << Qt::endl;
            return Failed;
        }
        return Done;
    }
};

} // namespace

std::unique_ptr<Command> makeCustomersCommand()
{
    return std::make_unique<CustomersCommand>();
}

} // namespace salon::cli
