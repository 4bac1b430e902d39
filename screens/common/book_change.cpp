#include "screens/common/book_change.h"

#include "data/accounts.h"
#include "runtime/message_box.h"
#include "screens/common/desk_session.h"
#include "screens/common/owner_only.h"
#include "screens/common/with_database.h"

namespace salon {
namespace {

// Whether the account at the desk may book over a clash, asked quietly: the
// owner is offered it, everyone else is told of the clash.
bool mayOverride()
{
    const std::optional<qint64> id = desk::accountId();
    if (!id)
        return false;
    const std::optional<data::Account> account = data::accountById(*id);
    return account && account->active && data::allowed(account->role, data::Action::OverrideClash);
}

} // namespace

std::optional<data::BookOutcome> changeBook(const std::function<data::BookOutcome(bool overbook)>& attempt,
                                            const QString& refusedTitle)
{
    data::BookOutcome outcome;
    if (!withDatabase([&] { outcome = attempt(false); }))
        return std::nullopt;
    if (outcome.refusal == data::Refusal::Clash) {
        bool owner = false;
        if (!withDatabase([&] { owner = mayOverride(); }))
            return std::nullopt;
        if (!owner) {
            msgBox(outcome.message, MsgWarning, QStringLiteral("Barber Not Free"));
            return std::nullopt;
        }
        if (!askYesNo(outcome.message + QStringLiteral("\nBook over it?"), QStringLiteral("Barber Not Free")) ||
            !requireOwner(data::Action::OverrideClash))
            return std::nullopt;
        if (!withDatabase([&] { outcome = attempt(true); }))
            return std::nullopt;
    }
    if (!outcome.ok()) {
        msgBox(outcome.message, MsgWarning, refusedTitle);
        return std::nullopt;
    }
    return outcome;
}

} // namespace salon
