// belmarro --issue-recovery-code USER: the administrator's way back for a
// person who lost the recovery code. Prints a fresh code once and stores only
// its hash; no password is changed.

#include "backup/desk_lock.h"
#include "cli/command.h"
#include "data/password.h"
#include "data/salon_db.h"

#include <memory>

namespace salon::cli {

namespace {

class RecoveryCodeCommand : public Command {
public:
    QCommandLineOption option() const override
    {
        return {QStringLiteral("issue-recovery-code"),
                QStringLiteral("Issue a fresh recovery code for an account, print it once and exit. No password is "
                               "changed."),
                QStringLiteral("user")};
    }

    int run(const Arguments& arguments, Console& console) const override
    {
        // An account lives in a salon database (none is started for one);
        // a restore that is running is waited for, as every desk does.
        std::optional<backup::DeskLock> desk;
        if (!openAsDesk(console, desk))
            return Failed;
        const QString username = arguments.value(name());
        const QString code = data::secret::newRecoveryCode();
        if (!data::issueRecoveryCode(username, code)) {
            console.err() << "No account is named \"" << username << "\"." << Qt::endl;
            return Failed;
        }
        console.out() << "Recovery code for \"" << username << "\": " << code << Qt::endl;
        return Done;
    }
};

} // namespace

std::unique_ptr<Command> makeRecoveryCodeCommand()
{
    return std::make_unique<RecoveryCodeCommand>();
}

} // namespace salon::cli
