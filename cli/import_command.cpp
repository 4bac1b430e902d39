// belmarro --import-access FILE [--dry-run]: the old program's Access database
// brought into the salon database once, with a progress bar on a terminal and
// a summary of what came in and what was skipped.

#include "cli/command.h"
#include "data/error.h"
#include "import/access_import.h"

#include <exception>
#include <memory>

namespace salon::cli {

namespace {

// The option's name serves both to declare it in ownOptions and to read it back in run.
const QString kDryRun = QStringLiteral("dry-run");

// Wraps a value in double quotes, so an empty user name still shows in the summary as "".
QString quoted(const QString& value)
{
    return u'"' + value + u'"';
}

// The Payments label is returned after the switch, so every path returns a string; a Phase value
// outside the three cases also gets "Payments".
QString phaseLabel(access::Phase phase)
{
    switch (phase) {
    case access::Phase::Accounts:
        return QStringLiteral("Accounts");
    case access::Phase::Bookings:
        return QStringLiteral("Bookings");
    case access::Phase::Payments:
        break;
    }
    return QStringLiteral("Payments");
}

// The accounts' skipped count is the length of the skipped list, and each of those rows is listed.
// Bookings and payments only get a count, taken as rows read minus rows imported: 120 booking rows
// with 117 imported print "3 skipped".
void printSummary(QTextStream& out, const access::ImportSummary& summary)
{
    if (summary.dryRun)
        out << "Dry run: nothing was written. Importing " << summary.file << " would bring in:\n";
    else
        out << "Imported " << summary.file << ":\n";
    if (!summary.databaseChecked)
        out << "  (the database does not exist yet, so no name in it can be taken)\n";
    // The cast gives the size one fixed integer type for the stream.
    const auto skippedRows = static_cast<qint64>(summary.skipped.size());
    out << "  accounts: " << summary.accounts << (summary.dryRun ? " to import, " : " imported, ") << skippedRows
        << " skipped\n";
    for (const access::SkippedAccount& skipped : summary.skipped)
        out << "    skipped row " << skipped.row << ' ' << quoted(skipped.username) << ": " << skipped.reason << '\n';
    // The stored name comes first, and the imported name only when it differs. The password note
    // follows ", " after a name change and ": " otherwise. Row 4 with stored "ann", imported "ann
    // " and a trimmed password prints: trimmed row 4 "ann": user name "ann ", password trimmed of
    // spaces.
    for (const access::ChangedAccount& changed : summary.changed) {
        out << "    trimmed row " << changed.row << ' ' << quoted(changed.stored);
        if (changed.imported != changed.stored)
            out << ": user name " << quoted(changed.imported);
        if (changed.passwordTrimmed)
            out << (changed.imported != changed.stored ? ", " : ": ") << "password trimmed of spaces";
        out << '\n';
    }
    out << "  bookings: " << summary.bookings << (summary.dryRun ? " to import, " : " imported, ")
        << summary.bookingRows - summary.bookings << " skipped\n";
    out << "  customers: " << summary.customers << (summary.dryRun ? " to make" : " made")
        << " for the bookings (the same name and contact are one customer)\n";
    out << "  payments: " << summary.payments << (summary.dryRun ? " to import, " : " imported, ")
        << summary.paymentRows - summary.payments << " skipped (card numbers masked: only the last four kept)\n";
    for (const QString& table : summary.absentTables)
        out << "  the file has no " << table << " table\n";
    // The recovery-codes line appears only when the import reported a codes file.
    if (!summary.codesFile.isEmpty())
        out << "Recovery codes of the imported accounts (readable only by you; hand each person their own, then "
               "delete the file): "
            << summary.codesFile << '\n';
    if (summary.ownerMissing)
        out << "The salon has no owner yet (imported accounts are desk accounts): name one on this computer with "
               "belmarro --make-owner NAME\n";
    out << "The old file " << summary.file
        << " still holds the passwords and card numbers in the clear: keep it safe or destroy it.\n";
}

class ImportCommand : public Command {
public:
    QCommandLineOption option() const override
    {
        return {QStringLiteral("import-access"),
                QStringLiteral("Import the accounts, bookings and payments of the old program's Access database "
                               "(Vudado.mdb) into the salon database, once, and exit. Passwords are stored hashed and "
                               "card numbers masked; each imported account gets a fresh recovery code, written to a "
                               "file in the current folder that only you can read."),
                QStringLiteral("file")};
    }

    QList<QCommandLineOption> ownOptions() const override
    {
        return {{kDryRun, QStringLiteral("With --import-access: check the file and show what would be imported and "
                                         "skipped, writing nothing.")}};
    }

    // Each outcome finishes the progress bar before printing, so the summary or the error line
    // starts after the bar. Every failure returns Failed.
    int run(const Arguments& arguments, Console& console) const override
    {
        access::ImportOptions options;
        options.file = arguments.value(name());
        options.dryRun = arguments.isSet(kDryRun);
        ProgressBar bar(console);
        // Every failure path goes through this lambda, so the bar is finished and the message goes
        // to the error stream the same way each time.
        const auto failed = [&](const QString& line) {
            bar.finish();
            console.err() << line << Qt::endl;
            return Failed;
        };
        try {
            // importAccessFile calls this back with the current phase and its done and total
            // counts, which drive the bar.
            const access::ImportSummary summary =
                access::importAccessFile(options, [&](access::Phase phase, qint64 done, qint64 total) {
                    bar.show(phaseLabel(phase), done, total);
                });
            bar.finish();
            printSummary(console.out(), summary);
            console.out().flush();
            return Done;
        } catch (const access::ImportRefused& refused) {
            // The specific handlers sit before the general std::exception one. A database or
            // library error is wrapped in ImportRefused, so its message takes the same form as a
            // refusal and ends in "; nothing was imported".
            return failed(refused.message());
        } catch (const data::DatabaseError& error) {
            return failed(
                access::ImportRefused(options.file, error.description() + QStringLiteral("; nothing was imported"))
                    .message());
        } catch (const std::exception& error) {
            // The password library failing to start or to get its memory.
            return failed(access::ImportRefused(options.file, QString::fromLocal8Bit(error.what()) +
                                                                  QStringLiteral("; nothing was imported"))
                              .message());
        }
    }
};

} // namespace

// The maker that registry.cpp declares and calls.
std::unique_ptr<Command> makeImportCommand()
{
    return std::make_unique<ImportCommand>();
}

} // namespace salon::cli
