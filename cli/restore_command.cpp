// belmarro --restore FILE: the salon's data replaced with a backup, after the
// checks of backup/restore.h.

#include "backup/restore.h"
#include "cli/command.h"

#include <memory>

namespace salon::cli {

namespace {

// Only routes the outcome of backup::restore. The checks and the writing happen inside that call.
class RestoreCommand : public Command {
public:
    QCommandLineOption option() const override
    {
        return {QStringLiteral("restore"),
                QStringLiteral("Replace the salon's data with a backup file, after checking it and writing a backup "
                               "of the current data, and exit. Every desk must be closed."),
                QStringLiteral("file")};
    }

    int run(const Arguments& arguments, Console& console) const override
    {
        // An ok result prints its message to standard output and exits Done; any other result
        // prints to the error stream and exits Failed.
        const backup::RestoreResult result = backup::restore(data::location(), arguments.value(name()));
        (result.ok ? console.out() : console.err()) << result.message << Qt::endl;
        return result.ok ? Done : Failed;
    }
};

} // namespace

std::unique_ptr<Command> makeRestoreCommand()
{
    return std::make_unique<RestoreCommand>();
}

} // namespace salon::cli
