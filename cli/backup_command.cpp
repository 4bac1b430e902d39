// belmarro --backup [DIR]: a backup now, into backups/ (and $BELMARRO_BACKUP_DIR),
// or into DIR only; prints each file written.

#include "backup/backup.h"
#include "cli/command.h"

#include <QDir>

#include <memory>

namespace salon::cli {

namespace {

class BackupCommand : public Command {
public:
    QCommandLineOption option() const override
    {
        return {QStringLiteral("backup"),
                QStringLiteral("Write a backup of the salon's data now, to DIR when given, else to the backups "
                               "folder beside the database (and to $%1 when set), print its path and exit.")
                    .arg(QString::fromLatin1(backup::kBackupDirEnv))};
    }

    std::optional<Positional> positional() const override
    {
        return Positional{QStringLiteral("DIR"), QStringLiteral("With --backup: the folder to write it to.")};
    }

    int run(const Arguments& arguments, Console& console) const override
    {
        // The location is read once and handed to whichever backup call runs.
        const data::Location where = data::location();
        // With no DIR, backupNow() writes to its default destinations. With one, backupTo() gets
        // that folder as given.
        const backup::Outcome outcome = arguments.positional.isEmpty()
                                            ? backup::backupNow(where)
                                            : backup::backupTo(where, arguments.positional.first());
        // Only paths go to out, one per line in native separators, so the output can be piped
        // while messages stay on err.
        for (const QString& path : outcome.written)
            console.out() << QDir::toNativeSeparators(path) << Qt::endl;
        // List concatenation prints every failure before any warning.
        for (const QString& line : outcome.failures + outcome.warnings)
            console.err() << line << Qt::endl;
        // The exit status follows outcome.ok() alone, not whether anything was printed on err.
        return outcome.ok() ? Done : Failed;
    }
};

} // namespace

std::unique_ptr<Command> makeBackupCommand()
{
    return std::make_unique<BackupCommand>();
}

} // namespace salon::cli
