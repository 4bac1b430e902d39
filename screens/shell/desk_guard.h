#pragma once

namespace salon::data {
struct Account;
}

// The desk's session from sign-in to sign-out, and the desk left alone.
namespace salon {

// After a sign-in or a sign-up: the account is at the desk, and the desk
// signs out by itself once it has been left alone for the owner's time
// (15 minutes unless the owner set another on the accounts screen).
void startDeskSession(const data::Account& account);

// The owner set another time: the running watch counts with it from now on.
void applyIdleMinutes(int minutes);

// Back to the login screen: the sign-out goes into the audit trail, nobody
// is at the desk, every screen closes and the login screen opens with empty
// boxes. `idle`: the desk signed out by itself.
void signOut(bool idle = false);

// Whether a loaded screen holds typing not stored yet; the desk left alone
// then waits for it to be done with or left.
bool typingNotStored();

} // namespace salon
