#include "data/accounts.h"

#include "data/audit.h"
#include "data/clock.h"
#include "data/connection.h"
#include "data/password.h"

#include <QVariant>

#include <string_view>

namespace salon::data {

namespace {

// The columns of an Account, times as milliseconds since 1970 (NULL when
// not recorded).
QString accountColumns(const Dialect& dialect)
{
    return QStringLiteral("\"id\", \"username\", \"role\", \"active\", %1, %2")
        .arg(dialect.epochMsecs.arg(QStringLiteral("\"created_at\"")),
             dialect.epochMsecs.arg(QStringLiteral("\"last_sign_in_at\"")));
}

// The account a typed name names: the exact name first, then the one whose
// key is the name's key (as salon_db.cpp looks accounts up).
const QString kByName = QStringLiteral(" WHERE \"username\" = ? OR \"username_key\" = ? "
                                       "ORDER BY CASE WHEN \"username\" = ? THEN 0 ELSE 1 END LIMIT 1");

QVariantList nameValues(const QString& username)
{
    return {username, userNameKey(username), username};
}

const QString kAnyAccount = QStringLiteral("SELECT 1 FROM \"users\" LIMIT 1");
const QString kActiveOwner =
    QStringLiteral("SELECT 1 FROM \"users\" WHERE \"role\" = 'owner' AND \"active\" = 1 LIMIT 1");
const QString kOtherActiveOwner =
    QStringLiteral("SELECT 1 FROM \"users\" WHERE \"role\" = 'owner' AND \"active\" = 1 AND \"id\" <> ? LIMIT 1");
const QString kInsertAccount = QStringLiteral(
    "INSERT INTO \"users\" (\"username\", \"username_key\", \"password\", \"recovery\", \"role\", \"active\", "
    "\"created_at\") VALUES (?, ?, ?, ?, ?, 1, ?) RETURNING \"id\"");
const QString kSetRoleAndState = QStringLiteral("UPDATE \"users\" SET \"role\" = ?, \"active\" = ? WHERE \"id\" = ?");
const QString kSetRecovery = QStringLiteral("UPDATE \"users\" SET \"recovery\" = ? WHERE \"id\" = ?");
const QString kSetLastSignIn = QStringLiteral("UPDATE \"users\" SET \"last_sign_in_at\" = ? WHERE \"id\" = ?");
const QString kRehashIfUnchanged =
    QStringLiteral("UPDATE \"users\" SET \"password\" = ? WHERE \"id\" = ? AND \"password\" = ?");
const QString kSelectFailures =
    QStringLiteral("SELECT \"failures\", \"last_failed_at\" FROM \"sign_in_failures\" WHERE \"name_key\" = ?");
// An attempt is reserved by counting it as a failure before its password is
// checked; each of these changes a row only if it is still as it was read, so
// of several desks that read the same count one reserves and the others read
// again.
const QString kReserveFirst =
    QStringLiteral("INSERT INTO \"sign_in_failures\" (\"name_key\", \"failures\", \"last_failed_at\") VALUES (?, 1, ?) "
                   "ON CONFLICT (\"name_key\") DO NOTHING");
const QString kReserveNext =
    QStringLiteral("UPDATE \"sign_in_failures\" SET \"failures\" = \"failures\" + 1, \"last_failed_at\" = ? "
                   "WHERE \"name_key\" = ? AND \"failures\" = ? AND \"last_failed_at\" = ?");
const QString kClearFailures = QStringLiteral("DELETE FROM \"sign_in_failures\" WHERE \"name_key\" = ?");
const QString kIdleSetting = QStringLiteral("idle_sign_out_minutes");
const QString kSelectSetting = QStringLiteral("SELECT \"value\" FROM \"salon_settings\" WHERE \"name\" = ?");
const QString kSetSetting = QStringLiteral("INSERT INTO \"salon_settings\" (\"name\", \"value\") VALUES (?, ?) "
                                           "ON CONFLICT (\"name\") DO UPDATE SET \"value\" = excluded.\"value\"");

bool isPostgres(const Connection& connection)
{
    return std::string_view(connection.dialect().driver) == "QPSQL";
}

// First in every transaction that changes an account's role or state or adds
// an account: such transactions then take their turn, so that each one sees
// the owners the one before it left. SQLite's BEGIN IMMEDIATE does that
// already; PostgreSQL takes a lock of the salon's own for it.
void takeAccountsTurn(Connection& connection)
{
    if (isPostgres(connection))
        connection.exec(QStringLiteral("SELECT pg_advisory_xact_lock(7262011)"));
}

std::optional<QDateTime> timeOf(const QVariant& msecs)
{
    if (msecs.isNull())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(msecs.toLongLong(), Qt::UTC);
}

Account accountOf(const QVariantList& row)
{
    Account account;
    account.id = row.at(0).toLongLong();
    account.name = row.at(1).toString();
    account.role = roleFromName(row.at(2).toString()).value_or(Role::Desk);
    account.active = row.at(3).toInt() != 0;
    account.created = timeOf(row.at(4));
    account.lastSignIn = timeOf(row.at(5));
    return account;
}

std::optional<Account> firstAccount(Connection& connection, const QString& where, const QVariantList& values)
{
    const QList<QVariantList> rows =
        readRows(connection,
                 QStringLiteral("SELECT ") + accountColumns(connection.dialect()) + " FROM \"users\"" + where, values);
    if (rows.isEmpty())
        return std::nullopt;
    return accountOf(rows.first());
}

// The stored hash of a recovery code; an empty code stores none (NULL).
QVariant recoveryHash(const QString& code)
{
    const QString normal = secret::normaliseRecoveryCode(code);
    if (normal.isEmpty())
        return QVariant(QMetaType::fromType<QString>());
    return QString::fromLatin1(secret::hash(normal));
}

QString quoted(const QString& name)
{
    return u'"' + name + u'"';
}

// Runs `change` in one write transaction, after the other account changes.
template <class Change>
auto accountsTransaction(Change&& change)
{
    return withConnection([&](Connection& connection) {
        WriteTransaction transaction(connection);
        takeAccountsTurn(connection);
        auto result = change(connection);
        transaction.commit();
        return result;
    });
}

ChangeResult change(qint64 accountId, std::optional<Role> role, std::optional<bool> active, std::optional<qint64> by)
{
    return accountsTransaction([&](Connection& connection) {
        const std::optional<Account> account =
            firstAccount(connection, QStringLiteral(" WHERE \"id\" = ?"), {accountId});
        if (!account)
            return ChangeResult::NotFound;
        const Role newRole = role.value_or(account->role);
        const bool newActive = active.value_or(account->active);
        if (newRole == account->role && newActive == account->active)
            return ChangeResult::Unchanged;
        const bool wasOwner = account->role == Role::Owner && account->active;
        const bool staysOwner = newRole == Role::Owner && newActive;
        if (wasOwner && !staysOwner && readRows(connection, kOtherActiveOwner, {accountId}).isEmpty())
            return ChangeResult::LastOwner;
        change(connection, kSetRoleAndState, {roleName(newRole), newActive ? 1 : 0, accountId});
        if (newRole != account->role)
            audit::record(
                connection, audit::Event::RoleChanged, by,
                QStringLiteral("%1: %2 to %3").arg(quoted(account->name), roleName(account->role), roleName(newRole)));
        if (newActive != account->active)
            audit::record(connection, newActive ? audit::Event::AccountEnabled : audit::Event::AccountDisabled, by,
                          quoted(account->name));
        return ChangeResult::Changed;
    });
}

} // namespace

std::optional<Account> accountById(qint64 id)
{
    return withConnection(
        [&](Connection& connection) { return firstAccount(connection, QStringLiteral(" WHERE \"id\" = ?"), {id}); });
}

QList<Account> accounts()
{
    return withConnection([&](Connection& connection) {
        QList<Account> all;
        for (const QVariantList& row : readRows(connection,
                                                QStringLiteral("SELECT ") + accountColumns(connection.dialect()) +
                                                    QStringLiteral(" FROM \"users\" ORDER BY \"id\""),
                                                {}))
            all.append(accountOf(row));
        return all;
    });
}

bool hasOwner()
{
    return readRow(kActiveOwner, {}).has_value();
}

NewAccount signUp(const QString& username, const QString& password, const QString& recoveryCode)
{
    // Hashing comes before the write, so another desk never waits for it.
    const QString passwordHash = QString::fromLatin1(secret::hash(password));
    const QVariant codeHash = recoveryHash(recoveryCode);
    return accountsTransaction([&](Connection& connection) -> NewAccount {
        const Role role = readRows(connection, kAnyAccount, {}).isEmpty() ? Role::Owner : Role::Desk;
        const QDateTime now = clock::now();
        Account account;
        try {
            account.id = insert(connection, kInsertAccount,
                                {username, userNameKey(username), passwordHash, codeHash, roleName(role),
                                 connection.dialect().timestamp(now)});
        } catch (const DatabaseError& error) {
            // The unique index on the name's key refuses a name taken in any
            // letter case, also when two desks add it at the same moment.
            if (!error.isUniqueViolation())
                throw;
            return {AddAccountResult::NameTaken, std::nullopt};
        }
        account.name = username;
        account.role = role;
        account.created = now;
        audit::record(connection, audit::Event::AccountCreated, account.id,
                      QStringLiteral("%1 as %2").arg(quoted(username), roleName(role)));
        return {AddAccountResult::Added, account};
    });
}

int waitAfterFailures(int failures)
{
    if (failures < kFreeSignInFailures)
        return 0;
    const int doublings = failures - kFreeSignInFailures;
    return doublings >= 6 ? kLongestWaitSeconds : std::min(kLongestWaitSeconds, 1 << doublings);
}

namespace {

// Reserves one attempt for the name key at `now`: counts it as a failure
// unless the wait after the failures before it is not over. Returns the whole
// seconds still to wait when it is not, nothing when the attempt is reserved.
// The reservation is one conditional change, so desks trying at once cannot
// all be checked against the same count.
std::optional<int> reserveAttempt(const QString& key, const QDateTime& now)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    for (;;) {
        const std::optional<QVariantList> counted = readRow(kSelectFailures, {key});
        if (!counted) {
            if (write(kReserveFirst, {key, nowMs}) == 1)
                return std::nullopt;
            continue; // another desk counted the first failure meanwhile
        }
        const int failures = counted->at(0).toInt();
        const qint64 lastMs = counted->at(1).toLongLong();
        const qint64 left = lastMs + qint64(waitAfterFailures(failures)) * 1000 - nowMs;
        if (left > 0)
            return int((left + 999) / 1000);
        if (write(kReserveNext, {nowMs, key, failures, lastMs}) == 1)
            return std::nullopt;
        // Another desk reserved first: its attempt counts before this one.
    }
}

} // namespace

SignIn signIn(const QString& username, const QString& password)
{
    const QString key = userNameKey(username);
    const QDateTime now = clock::now();

    // 1. The account the name names (if any), with its password hash.
    std::optional<Account> account;
    QByteArray stored;
    withConnection([&](Connection& connection) {
        const QList<QVariantList> rows = readRows(connection,
                                                  QStringLiteral("SELECT ") + accountColumns(connection.dialect()) +
                                                      QStringLiteral(", \"password\" FROM \"users\"") + kByName,
                                                  nameValues(username));
        if (!rows.isEmpty()) {
            account = accountOf(rows.first());
            stored = rows.first().at(6).toString().toLatin1();
        }
    });
    const std::optional<qint64> who = account ? std::optional(account->id) : std::nullopt;
    const QString typed = account ? QString() : QStringLiteral("name typed: %1").arg(quoted(username));

    // 2. The attempt is counted as a failure before its password is checked;
    //    too soon after the last failure it is not checked at all.
    if (const std::optional<int> wait = reserveAttempt(key, now)) {
        SignIn refused{SignInResult::Wait, std::nullopt, *wait};
        audit::record(audit::Event::FailedSignIn, who,
                      QStringLiteral("not checked, %1 s to wait").arg(refused.waitSeconds) +
                          (typed.isEmpty() ? QString() : QStringLiteral("; ") + typed));
        return refused;
    }

    // 3. The password; a failure stays counted.
    if (!account || !secret::verify(stored, password)) {
        audit::record(audit::Event::FailedSignIn, who, typed.isEmpty() ? QStringLiteral("wrong password") : typed);
        return {SignInResult::Invalid, std::nullopt, 0};
    }
    if (secret::needsRehash(stored)) {
        // Only if no other desk changed the password since it was read.
        write(kRehashIfUnchanged,
              {QString::fromLatin1(secret::hash(password)), account->id, QString::fromLatin1(stored)});
    }
    if (!account->active) {
        // The attempt stays counted: a disabled account does not sign in.
        audit::record(audit::Event::DisabledSignIn, account->id, QString());
        return {SignInResult::Disabled, std::nullopt, 0};
    }

    // 4. Signed in: the failures are forgotten.
    withConnection([&](Connection& connection) {
        WriteTransaction transaction(connection);
        change(connection, kClearFailures, {key});
        change(connection, kSetLastSignIn, {connection.dialect().timestamp(now), account->id});
        audit::record(connection, audit::Event::SignIn, account->id, QString());
        transaction.commit();
    });
    account->lastSignIn = now;
    return {SignInResult::SignedIn, account, 0};
}

QDateTime recordSignUpSignIn(qint64 accountId)
{
    const QDateTime now = clock::now();
    withConnection([&](Connection& connection) {
        change(connection, kSetLastSignIn, {connection.dialect().timestamp(now), accountId});
    });
    return now;
}

void recordSignOut(qint64 accountId, bool idle)
{
    audit::record(idle ? audit::Event::IdleSignOut : audit::Event::SignOut, accountId, QString());
}

ChangeResult setRole(qint64 accountId, Role role, std::optional<qint64> by)
{
    return change(accountId, role, std::nullopt, by);
}

ChangeResult setActive(qint64 accountId, bool active, std::optional<qint64> by)
{
    return change(accountId, std::nullopt, active, by);
}

bool issueRecoveryCodeFor(qint64 accountId, const QString& recoveryCode, std::optional<qint64> by)
{
    const QVariant codeHash = recoveryHash(recoveryCode);
    return accountsTransaction([&](Connection& connection) {
        const std::optional<Account> account =
            firstAccount(connection, QStringLiteral(" WHERE \"id\" = ?"), {accountId});
        if (!account)
            return false;
        change(connection, kSetRecovery, {codeHash, accountId});
        audit::record(connection, audit::Event::RecoveryCodeIssued, by,
                      QStringLiteral("for %1").arg(quoted(account->name)));
        return true;
    });
}

MadeOwner makeOwner(const QString& username)
{
    return accountsTransaction([&](Connection& connection) {
        const std::optional<Account> account = firstAccount(connection, kByName, nameValues(username));
        if (!account)
            return MadeOwner{MakeOwnerResult::NotFound, {}};
        if (account->role == Role::Owner && account->active)
            return MadeOwner{MakeOwnerResult::AlreadyOwner, account->name};
        if (!readRows(connection, kActiveOwner, {}).isEmpty())
            return MadeOwner{MakeOwnerResult::OwnerExists, account->name};
        change(connection, kSetRoleAndState, {roleName(Role::Owner), 1, account->id});
        audit::record(connection, audit::Event::OwnerNamed, std::nullopt,
                      QStringLiteral("%1 (%2)").arg(quoted(account->name), audit::commandLine()));
        return MadeOwner{MakeOwnerResult::Made, account->name};
    });
}

int idleMinutes()
{
    const auto row = readRow(kSelectSetting, {kIdleSetting});
    bool ok = false;
    const int minutes = row ? row->at(0).toString().toInt(&ok) : 0;
    return ok && minutes >= kShortestIdleMinutes && minutes <= kLongestIdleMinutes ? minutes : kDefaultIdleMinutes;
}

void setIdleMinutes(int minutes, std::optional<qint64> by)
{
    withConnection([&](Connection& connection) {
        WriteTransaction transaction(connection);
        change(connection, kSetSetting, {kIdleSetting, QString::number(minutes)});
        audit::record(connection, audit::Event::IdleTimeChanged, by, QStringLiteral("%1 minutes").arg(minutes));
        transaction.commit();
    });
}

} // namespace salon::data
