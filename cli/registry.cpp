/*
 * Builds every command of the command line by calling each maker once, in a fixed order, and finds
 * a command by its option name. The Registry owns the commands through unique_ptr. The pointer
 * that find returns stays valid only while the Registry lives.
 */
#include "cli/registry.h"

namespace salon::cli {

// Each command's file defines its maker. A new command is a new file and its
// line here.
std::unique_ptr<Command> makeBackupCommand();
std::unique_ptr<Command> makeListBackupsCommand();
std::unique_ptr<Command> makeRestoreCommand();
std::unique_ptr<Command> makeRecoveryCodeCommand();
std::unique_ptr<Command> makeTakingsCommand();
std::unique_ptr<Command> makeZReportCommand();
std::unique_ptr<Command> makeDayCommand();
std::unique_ptr<Command> makeImportCommand();
std::unique_ptr<Command> makeMakeOwnerCommand();
std::unique_ptr<Command> makeAccountsCommand();
std::unique_ptr<Command> makeAuditCommand();
std::unique_ptr<Command> makeCustomersCommand();
std::unique_ptr<Command> makeGrantDeskRoleCommand();

Registry::Registry()
{
    // The makers run in this order, which is the order commands() returns them in.
    for (auto make : {makeBackupCommand, makeListBackupsCommand, makeRestoreCommand, makeRecoveryCodeCommand,
                      makeTakingsCommand, makeZReportCommand, makeDayCommand, makeImportCommand, makeMakeOwnerCommand,
                      makeAccountsCommand, makeAuditCommand, makeCustomersCommand, makeGrantDeskRoleCommand})
        m_commands.push_back(make());
}

const Command* Registry::find(const QString& name) const
{
    // The search is linear and the first match wins, so if two commands shared a name, only the
    // earlier one could be found.
    for (const std::unique_ptr<Command>& command : m_commands) {
        if (command->name() == name)
            return command.get();
    }
    return nullptr;
}

} // namespace salon::cli
