// belmarro --grant-desk-role ROLE: on PostgreSQL, gives the role the desks
// connect as exactly the rights a desk needs on the salon's tables, so that
// a desk cannot drop or disable the guards the role that owns them could.
// Run by that owner; on SQLite there are no roles to give rights to.

#include "base/text.h"
#include "cli/command.h"
#include "data/desk_role.h"

#include <memory>

namespace salon::cli {

namespace {

class GrantDeskRoleCommand : public Command {
public:
    QCommandLineOption option() const override
    {
        return {QStringLiteral("grant-desk-role"),
                QStringLiteral("On PostgreSQL: give the role the desks connect as the rights a desk needs on the "
                               "salon's tables and nothing more, and exit. Run as the role that owns the tables."),
                QStringLiteral("role")};
    }

    QString check(const Arguments& arguments) const override
    {
        // An empty name such as --grant-desk-role="" is stored as no value, so it is refused here.
        // Command::check() then refuses any positional argument, because this command declares
        // none.
        if (arguments.value(name()).isEmpty())
            return QStringLiteral("--grant-desk-role needs the role's name.");
        return Command::check(arguments);
    }

    int run(const Arguments& arguments, Console& console) const override
    {
        // A missing SQLite file is reported before grantDeskRole() is asked for anything.
        if (!requireDatabase(console))
            return Failed;
        const QString role = arguments.value(name());
        // Quoted and made printable only for the messages; grantDeskRole() receives the name
        // exactly as given.
        const QString shown = u'"' + base::printable(role) + u'"';
        const data::DeskRoleGrant grant = data::grantDeskRole(role);
        // Each refusal returns Failed after saying that nothing was changed; only Granted returns
        // Done.
        switch (grant.result) {
        // The location is a SQLite file, where no role exists to hold rights.
        case data::DeskRoleResult::NoRoles:
            console.err() << "A SQLite database has no roles: whoever can open its file holds everything in it. "
                             "Nothing was changed."
                          << Qt::endl;
            return Failed;
        case data::DeskRoleResult::NoSuchRole:
            console.err() << "The server has no role named " << shown
                          << "; make it first (CREATE ROLE ... LOGIN). Nothing was changed." << Qt::endl;
            return Failed;
        // A superuser passes every right check, so rights granted or withheld would not limit it.
        case data::DeskRoleResult::Superuser:
            console.err() << "The role " << shown
                          << " is a superuser, whom no rights can hold; give the desks a role of their own. Nothing "
                             "was changed."
                          << Qt::endl;
            return Failed;
        // Also refused when the role is a member of the owner, because it could then do what the
        // owner does to the guards.
        case data::DeskRoleResult::OwnerRole:
            console.err() << "The role " << shown
                          << " owns the salon's tables (or is a member of their owner) and could drop their guards; "
                             "give the desks a role of their own. Nothing was changed."
                          << Qt::endl;
            return Failed;
        case data::DeskRoleResult::NotTheOwner:
            // grant.owner carries the owning role's name, so the message can say who must run the
            // command.
            console.err() << "Run this as the role that owns the salon's tables (\"" << base::printable(grant.owner)
                          << "\"). Nothing was changed." << Qt::endl;
            return Failed;
        case data::DeskRoleResult::Granted:
            // The count comes from grant.tables, the tables the grant covered.
            console.out() << "The role " << shown << " may now read, add, change and delete rows of the salon's "
                          << grant.tables.size()
                          << " tables, as a desk does, and nothing more: the guards still refuse what they refuse."
                          << Qt::endl;
            return Done;
        }
        // Reached only for a result no case names; it exits Failed rather than reporting success.
        return Failed;
    }
};

} // namespace

std::unique_ptr<Command> makeGrantDeskRoleCommand()
{
    return std::make_unique<GrantDeskRoleCommand>();
}

} // namespace salon::cli
