/*
 * Guards owner-only actions by reading the signed-in account's role afresh, and gives the line
 * that tells how to name an owner.
 */
#include "screens/common/owner_only.h"

#include "data/accounts.h"
#include "runtime/message_box.h"
#include "screens/common/desk_session.h"
#include "screens/common/with_database.h"

namespace salon {

QString howToNameTheOwner()
{
    return QStringLiteral("This salon has no owner yet: name one on the desk computer with "
                          "belmarro --make-owner NAME");
}

bool requireOwner(data::Action action)
{
    // An action that is not owner-only passes without reading the desk or the database.
    if (!data::ownerOnly(action))
        return true;
    std::optional<data::Account> account;
    bool ownerExists = true;
    const std::optional<qint64> id = desk::accountId();
    if (!withDatabase([&] {
            if (id)
                account = data::accountById(*id);
            // hasOwner is asked only when the account is not an active owner, since only a refusal
            // can need the naming hint.
            if (!account || account->role != data::Role::Owner || !account->active)
                ownerExists = data::hasOwner();
        }))
        return false;
    if (account && account->active && data::allowed(account->role, action))
        return true;
    QString text = data::refusal(action);
    // The hint is added only when no owner exists at all.
    if (!ownerExists)
        text += u'\n' + howToNameTheOwner() + u'.';
    msgBox(text, MsgWarning, QStringLiteral("Owner Only"));
    return false;
}

} // namespace salon
