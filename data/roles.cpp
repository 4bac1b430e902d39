/*
 * Decides who may do what from one table of rules, where each action carries whether only the
 * owner may do it and the words that name it. ownerOnly, allowed, refusal and describe all look an
 * action up through ruleOf, so one row serves the check, the refusal box and the audit's wording.
 * Role names convert to and from the text stored in users.
 */
#include "data/roles.h"

#include <QList>

#include <exception>

namespace salon::data {

namespace {

struct Rule {
    Action action;
    bool ownerOnly;
    const char* what; // completes "Only the salon's owner can ..."
};

// The one table of who may do what. A new owner-only feature adds its row here
// and asks requireOwner() before it acts.
constexpr Rule kRules[] = {
    {Action::Book, false, "book a customer"},
    {Action::TakePayment, false, "take a payment"},
    {Action::FindBookings, false, "find a customer's bookings"},
    {Action::CancelBookings, false, "cancel a customer's bookings"},
    {Action::ReadInformationPages, false, "open the information pages"},
    {Action::OpenTakings, true, "open the takings"},
    {Action::PrintTakings, true, "print the takings"},
    {Action::SaveTakings, true, "save the takings"},
    {Action::ManageAccounts, true, "manage the accounts"},
    {Action::ReadAudit, true, "read the audit trail"},
    {Action::ManageBarbers, true, "change the barbers and their hours"},
    {Action::OverrideClash, true, "override a clash in the book"},
    {Action::Refund, true, "give a refund"},
    {Action::CloseDay, true, "close the day"},
    {Action::ForgetCustomer, true, "forget a customer"},
};

// A linear scan over the fifteen rows; an action without a row ends the program instead of
// throwing.
const Rule& ruleOf(Action action)
{
    for (const Rule& rule : kRules) {
        if (rule.action == action)
            return rule;
    }
    // Every enumerator has its row; a missing one is a programming fault.
    std::terminate();
}

} // namespace

QString roleName(Role role)
{
    return role == Role::Owner ? QStringLiteral("owner") : QStringLiteral("desk");
}

std::optional<Role> roleFromName(const QString& name)
{
    // Compared exactly, so "Owner" or " owner" gives no role.
    if (name == u"owner")
        return Role::Owner;
    if (name == u"desk")
        return Role::Desk;
    return std::nullopt;
}

const QList<Action>& allActions()
{
    // Built once, on the first call, in the table's order.
    static const QList<Action> actions = [] {
        QList<Action> list;
        for (const Rule& rule : kRules)
            list << rule.action;
        return list;
    }();
    return actions;
}

bool ownerOnly(Action action)
{
    return ruleOf(action).ownerOnly;
}

bool allowed(Role role, Action action)
{
    // An owner never reaches the table lookup, so only a desk account's check can end the program
    // on a missing row.
    return role == Role::Owner || !ownerOnly(action);
}

QString refusal(Action action)
{
    return QStringLiteral("Only the salon's owner can %1.").arg(describe(action));
}

QString describe(Action action)
{
    // Read as Latin-1, so every text in the table must stay within it.
    return QString::fromLatin1(ruleOf(action).what);
}

} // namespace salon::data
