#pragma once

#include <QString>

// Who is at the desk: the account that logged in or signed up last in this run
// of the application. Bookings and payments record it; it is kept in memory
// only and starts empty (nobody signed in).
namespace salon::desk {

void setUser(const QString& username);
QString user();

} // namespace salon::desk
