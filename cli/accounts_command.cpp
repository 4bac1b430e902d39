// belmarro --accounts: the accounts with their role, state, when each was made
// and last signed in, for the owner at a terminal.

#include "base/text.h"
#include "cli/command.h"
#include "data/accounts.h"

#include <algorithm>
#include <memory>

namespace salon::cli {

namespace {

// Formats a present instant in local time as "yyyy-MM-dd HH:mm", which is 16 characters and so
// fills the CREATED column exactly; an absent one prints `none` instead.
QString shown(const std::optional<QDateTime>& at, const QString& none)
{
    return at ? at->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : none;
}

QString padded(const QString& text, qsizetype width)
{
    // leftJustified pads with spaces up to `width` but never cuts: a longer text comes back whole
    // and pushes the later columns right.
    return text.leftJustified(width, u' ');
}

class AccountsCommand : public Command {
public:
    QCommandLineOption option() const override
    {
        return {QStringLiteral("accounts"),
                QStringLiteral("List the accounts with their role, state and last sign-in, and exit.")};
    }

    int run(const Arguments& arguments, Console& console) const override
    {
        Q_UNUSED(arguments);
        if (!requireDatabase(console))
            return Failed;
        const QList<data::Account> accounts = data::accounts();
        if (accounts.isEmpty()) {
            console.out() << "No accounts yet." << Qt::endl;
            return Done;
        }
        // Starts at 4, the length of "NAME", so the column is never narrower than its heading. For
        // example, the names "Al" and "Benedetta" give a width of 9. Width is measured on the
        // printable form, which is the same text the rows print.
        qsizetype nameWidth = 4;
        for (const data::Account& account : accounts)
            nameWidth = std::max(nameWidth, base::printable(account.name).size());
        console.out() << padded(QStringLiteral("NAME"), nameWidth)
                      << "  ROLE   STATE     CREATED           LAST SIGN-IN" << Qt::endl;
        for (const data::Account& account : accounts) {
            console.out() << padded(base::printable(account.name), nameWidth) << "  "
                          << padded(data::roleName(account.role), 5) << "  "
                          << padded(account.active ? QStringLiteral("active") : QStringLiteral("disabled"), 8) << "  "
                          << padded(shown(account.created, QStringLiteral("not recorded")), 16) << "  "
                          << shown(account.lastSignIn, QStringLiteral("never")) << Qt::endl;
        }
        // Reached only when there is at least one account, because an empty list returned above.
        // The hint follows the table whenever none of the accounts is the owner.
        if (!data::hasOwner())
            console.out() << "The salon has no owner yet: name one with belmarro --make-owner NAME" << Qt::endl;
        return Done;
    }
};

} // namespace

std::unique_ptr<Command> makeAccountsCommand()
{
    return std::make_unique<AccountsCommand>();
}

} // namespace salon::cli
