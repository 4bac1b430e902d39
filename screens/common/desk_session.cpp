/*
 * Keeps the desk's account id and name in two file-level variables; setAccount and clear update
 * both and tell the audit trail, and the getters return them.
 */
#include "screens/common/desk_session.h"

#include "data/accounts.h"
#include "data/audit.h"

namespace salon::desk {

namespace {
std::optional<qint64> g_account;
QString g_name;
} // namespace

void setAccount(const data::Account& account)
{
    g_account = account.id;
    g_name = account.name;
    data::audit::setSignedIn(account.id);
}

void clear()
{
    g_account.reset();
    g_name.clear();
    data::audit::setSignedIn(std::nullopt);
}

std::optional<qint64> accountId()
{
    return g_account;
}

QString user()
{
    return g_name;
}

} // namespace salon::desk
