#pragma once

#include <QString>

#include <optional>

// Who may do what at the desk. An account is the salon's owner or a desk
// account; the owner may do everything, a desk account everything the desk
// does day to day. What only the owner may do is written down once, in the
// table of actions in roles.cpp: a screen asks before it acts (see
// screens/common/owner_only.h), never by leaving a button out.
namespace salon::data {

enum class Role { Owner, Desk };

// "owner" or "desk", as stored in users."role".
QString roleName(Role role);
// The role a stored name stands for; nothing for any other text.
std::optional<Role> roleFromName(const QString& name);

// What someone at the desk can set out to do.
enum class Action {
    // What the desk does every day.
    Book,
    TakePayment,
    FindBookings,
    CancelBookings,
    ReadInformationPages,
    // The owner's.
    OpenTakings,
    PrintTakings,
    SaveTakings,
    ManageAccounts,
    ReadAudit,
    ManageBarbers,
    OverrideClash,
    Refund,
    CloseDay,
    ForgetCustomer,
};

// Every action, in the order of the table.
const QList<Action>& allActions();

// Whether only the owner may do it.
bool ownerOnly(Action action);

// Whether an account of this role may do it.
bool allowed(Role role, Action action);

// The box that refuses it to a desk account: "Only the salon's owner can open
// the takings."
QString refusal(Action action);

// A short name for the action, as the audit trail and the tests name it
// ("open the takings").
QString describe(Action action);

} // namespace salon::data
