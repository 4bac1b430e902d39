#pragma once

#include <QString>

#include <optional>

namespace salon::data {
struct Account;
}

// Who is at the desk: the account that signed in or signed up last in this run
// of the application, by its id and its stored name, so that "Anna" and
// "anna" typed at the login are one person. Bookings, payments and the audit
// trail record it; it is kept in memory only and starts empty (nobody signed
// in).
namespace salon::desk {

void setAccount(const data::Account& account);
// Nobody at the desk.
void clear();

std::optional<qint64> accountId();
// The account's name as stored; empty when nobody is signed in.
QString user();

} // namespace salon::desk
