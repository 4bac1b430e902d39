#pragma once

#include <QString>

#include <optional>

// The salon's table operations. Each one opens its own connection to the
// configured location (settings.h), does its work and closes it again before
// it returns; typed values travel as bound parameters only. Every database
// failure throws DatabaseError (data/error.h) whose description names the
// location.
namespace salon::data {

// --- accounts (users) ---

// The form of a user name that decides whether two names are the same account:
// two names with the same key cannot both exist. Compared exactly for now, so
// the key is the name itself; the users table's unique index follows the same
// rule.
QString userNameKey(const QString& name);

// Whether an account with this user name exists, found the way the login finds
// it.
bool accountNameTaken(const QString& username);

// True when the account with exactly this user name has this password.
// Re-hashes the stored password when its hashing limits are out of date.
bool findAccount(const QString& username, const QString& password);

enum class AddAccountResult { Added, NameTaken };
// Stores a new account: the user name as given, a hash of the password and a
// hash of its recovery code. A name that already exists (compared exactly) is
// refused, also when two desks add it at the same moment.
AddAccountResult addAccount(const QString& username, const QString& password, const QString& recoveryCode);

enum class ResetResult { Reset, UserNotFound, CodeMismatch };
// Finds the account with this user name, checks the recovery code against
// it and, when it matches, stores the new password and replaces the code with
// `newRecoveryCode`. Nothing changes unless the result is Reset.
ResetResult resetPassword(const QString& username, const QString& recoveryCode, const QString& newPassword,
                          const QString& newRecoveryCode);

// Gives the account with this user name a fresh recovery code (for the
// administrator's command line). Returns false when no such account exists.
bool issueRecoveryCode(const QString& username, const QString& recoveryCode);

// --- bookings ---

struct Booking {
    QString name;
    QString style;
    std::optional<qint16> age; // empty when the stored row holds no value
    QString contact;
};

// Appends one booking row; Age is a 16-bit signed whole number.
void addBooking(const QString& name, const QString& style, qint16 age, const QString& contact);

// The earliest stored booking under exactly this name, if any. A field that
// holds no value comes back as an empty text (or an empty age).
std::optional<Booking> findFirstBooking(const QString& name);

// Deletes every booking under exactly this name; returns how many went.
int deleteBookings(const QString& name);

// --- payments ---

// Appends one payment row. The card number is stored masked (maskCardNumber).
void addPayment(const QString& nameOnCard, const QString& amount, const QString& cardNumber);

// How many payments brought in from the old Access file the database holds.
// They carry no date, so no day's takings count them.
qint64 importedPaymentCount();

// Keeps the last four characters of a card number and replaces every other one
// with "*"; four characters or fewer become all "*".
QString maskCardNumber(const QString& cardNumber);

} // namespace salon::data
