#pragma once

#include "data/roles.h"
#include "data/salon_db.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The salon's accounts as people: who is the owner and who works the desk,
// who may sign in, when each signed in last, and how long the desk may be left
// alone. Signing in here also slows down guessing and writes the audit trail
// (audit.h). Every database failure throws DatabaseError.
namespace salon::data {

struct Account {
    qint64 id = 0;
    QString name; // exactly as stored
    Role role = Role::Desk;
    bool active = true;
    std::optional<QDateTime> created;    // UTC; none for accounts made before it was recorded
    std::optional<QDateTime> lastSignIn; // UTC; none before the first
};

// The account with this id, if there is one.
std::optional<Account> accountById(qint64 id);

// Every account, in the order they were made.
QList<Account> accounts();

// Whether the salon has an owner who can sign in. A database made before
// owners existed has none until `belmarro --make-owner NAME`.
bool hasOwner();

// --- signing up and signing in -------------------------------------------------------

struct NewAccount {
    AddAccountResult result = AddAccountResult::NameTaken;
    std::optional<Account> account; // when Added
};

// Stores a new account as addAccount does. The first account of a database
// that has none is the owner; every later one is a desk account. Two desks
// signing up at once on an empty database make one owner.
NewAccount signUp(const QString& username, const QString& password, const QString& recoveryCode);

// Failed sign-ins for one name (in any letter case) are free up to this many;
// after them each attempt waits, 1 s after the next failure, then 2 s, 4 s ...
// up to kLongestWaitSeconds.
inline constexpr int kFreeSignInFailures = 5;
inline constexpr int kLongestWaitSeconds = 60;

// How long an attempt must wait after the last of `failures` failed sign-ins.
int waitAfterFailures(int failures);

enum class SignInResult {
    SignedIn,
    Invalid,  // no such account, or the wrong password: never told apart
    Disabled, // the right password for a disabled account
    Wait,     // too soon after the last failure for this name: not checked
};
struct SignIn {
    SignInResult result = SignInResult::Invalid;
    std::optional<Account> account; // when SignedIn
    int waitSeconds = 0;            // when Wait: whole seconds still to wait
};

// Signs in the account a typed user name names (as findAccount finds it). An
// attempt for a name with more than kFreeSignInFailures failures in a row is
// only checked once its wait since the last failure is over; the count and the
// time are kept in the database, so they hold across desks and restarts, and a
// success clears them. Each attempt is counted as a failure before its
// password is checked, in one conditional change, so that many attempts at
// once are no more than as many one after the other. Each attempt goes into
// the audit trail.
SignIn signIn(const QString& username, const QString& password);

// A sign-up signed its new account in at the desk: its last sign-in is now.
// Returns the time recorded. Throws DatabaseError.
QDateTime recordSignUpSignIn(qint64 accountId);

// The desk signed out: by itself after being left alone (`idle`), or by hand.
void recordSignOut(qint64 accountId, bool idle);

// --- the owner's changes -------------------------------------------------------------

enum class ChangeResult {
    Changed,
    Unchanged, // it was so already
    NotFound,
    LastOwner, // it would leave the salon without an active owner
};

// Makes the account an owner or a desk account, or disables or enables it,
// for the account `by`. Changes of accounts from several desks take their
// turn, so that two of them racing end with one of them, never with no owner.
ChangeResult setRole(qint64 accountId, Role role, std::optional<qint64> by);
ChangeResult setActive(qint64 accountId, bool active, std::optional<qint64> by);

// Gives the account a fresh recovery code (its hash); the old one stops
// working. False when there is no such account.
bool issueRecoveryCodeFor(qint64 accountId, const QString& recoveryCode, std::optional<qint64> by);

enum class MakeOwnerResult {
    Made,
    AlreadyOwner,
    NotFound,
    OwnerExists, // another account is an active owner: nothing changed
};
struct MadeOwner {
    MakeOwnerResult result = MakeOwnerResult::NotFound;
    QString name; // the account's stored name
};
// `belmarro --make-owner NAME`: makes the account the name names an owner
// and lets it sign in again if it was disabled, on a database that has no
// active owner; while it has one, further owners are the owner's to name.
MadeOwner makeOwner(const QString& username);

// --- the desk left alone ---------------------------------------------------------------

inline constexpr int kDefaultIdleMinutes = 15;
inline constexpr int kShortestIdleMinutes = 1;
inline constexpr int kLongestIdleMinutes = 480;

// After how many minutes without a key or a mouse the desk signs out.
int idleMinutes();
void setIdleMinutes(int minutes, std::optional<qint64> by);

} // namespace salon::data
