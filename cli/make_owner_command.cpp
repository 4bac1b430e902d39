// belmarro --make-owner NAME: names the salon's owner on a database that has
// none (one made before accounts had roles, or whose owners are all disabled),
// and refuses while it has one. Whoever can run it on the desk computer can
// read the database file already.

#include "backup/desk_lock.h"
#include "base/text.h"
#include "cli/command.h"
#include "data/accounts.h"

#include <memory>

namespace salon::cli {

namespace {

class MakeOwnerCommand : public Command {
public:
    QCommandLineOption option() const override
    {
        return {QStringLiteral("make-owner"),
                QStringLiteral("Make the account with this name an owner of the salon (and let it sign in again if "
                               "it was disabled), and exit. Only for a database that has no active owner."),
                QStringLiteral("name")};
    }

    QString check(const Arguments& arguments) const override
    {
        if (arguments.value(name()).trimmed().isEmpty())
            return QStringLiteral("--make-owner needs the account's name.");
        return Command::check(arguments);
    }

    int run(const Arguments& arguments, Console& console) const override
    {
        // An account lives in a salon database (none is started for one);
        // a restore that is running is waited for, as every desk does.
        std::optional<backup::DeskLock> desk;
        if (!openAsDesk(console, desk))
            return Failed;
        const QString wanted = arguments.value(name()).trimmed();
        const data::MadeOwner made = data::makeOwner(wanted);
        switch (made.result) {
        case data::MakeOwnerResult::NotFound:
            console.err() << "No account is named \"" << base::printable(wanted) << "\"; nothing was changed."
                          << Qt::endl;
            return Failed;
        case data::MakeOwnerResult::OwnerExists:
            console.err() << "The salon has an owner already, who names further owners on the accounts screen; "
                             "--make-owner is for a database without one. Nothing was changed."
                          << Qt::endl;
            return Failed;
        case data::MakeOwnerResult::AlreadyOwner:
            console.out() << '"' << base::printable(made.name) << "\" is an owner already." << Qt::endl;
            return Done;
        case data::MakeOwnerResult::Made:
            console.out() << '"' << base::printable(made.name) << "\" is now an owner of the salon." << Qt::endl;
            return Done;
        }
        return Failed;
    }
};

} // namespace

std::unique_ptr<Command> makeMakeOwnerCommand()
{
    return std::make_unique<MakeOwnerCommand>();
}

} // namespace salon::cli
