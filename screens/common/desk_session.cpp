#include "screens/common/desk_session.h"

namespace salon::desk {

namespace {
QString g_user;
} // namespace

void setUser(const QString& username)
{
    g_user = username;
}

QString user()
{
    return g_user;
}

} // namespace salon::desk
