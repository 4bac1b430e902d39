// belmarro --list-backups: the backups of the salon's data, newest first, with
// their size and time, and the last failure when there was one.

#include "backup/backup.h"
#include "cli/command.h"
#include "reports/backup_report.h"

#include <QDir>
#include <QLocale>

#include <memory>

namespace salon::cli {

namespace {

// Lists the backups for the data location that data::location() reports.
class ListBackupsCommand : public Command {
public:
    QCommandLineOption option() const override
    {
        return {QStringLiteral("list-backups"),
                QStringLiteral("List the backups, newest first, with their size and time, and exit.")};
    }

    int run(const Arguments&, Console& console) const override
    {
        const data::Location where = data::location();
        const QList<backup::Entry> entries = backup::list(where);
        // An empty list is reported, and the command still goes on to check the last status, so a
        // failure is shown even when there are no backups.
        if (entries.isEmpty()) {
            console.out() << "No backups of " << where.display() << " in "
                          << QDir::toNativeSeparators(backup::folders(where).join(QStringLiteral(", "))) << '.'
                          << Qt::endl;
        }
        const QLocale locale = QLocale::system();
        for (const backup::Entry& entry : entries) {
            // Each line holds the time to the second, then the size right-aligned in 10 columns in
            // the system locale's units, then the path with native separators.
            console.out() << entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << "  "
                          << QStringLiteral("%1").arg(locale.formattedDataSize(entry.size), 10) << "  "
                          << QDir::toNativeSeparators(entry.path) << Qt::endl;
        }
        const backup::Status status = backup::lastStatus(where);
        // The last failure is printed to the error stream, but the exit status is Done either way.
        if (status.failedAt)
            console.err() << reports::backupStatusLine(status) << Qt::endl;
        return Done;
    }
};

} // namespace

std::unique_ptr<Command> makeListBackupsCommand()
{
    return std::make_unique<ListBackupsCommand>();
}

} // namespace salon::cli
