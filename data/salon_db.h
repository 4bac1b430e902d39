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

// Appends one booking row and returns its id; Age is a 16-bit signed whole
// number. `deskUser` is the account signed in at the desk that stores it; an
// empty one is stored as not recorded (NULL).
qint64 addBooking(const QString& name, const QString& style, qint16 age, const QString& contact,
                  const QString& deskUser = {});

// The earliest stored booking under exactly this name, if any. A field that
// holds no value comes back as an empty text (or an empty age).
std::optional<Booking> findFirstBooking(const QString& name);

// Deletes every booking under exactly this name; returns how many went.
int deleteBookings(const QString& name);

// --- payments ---

// What a payment is for and who took it. Anything left empty is stored as not
// recorded (NULL).
struct PaymentFor {
    std::optional<qint64> bookingId; // the booking stored just before on the booking screen
    QString service;                 // that booking's service name
    QString deskUser;                // the account signed in at the desk
};

// Appends one payment row. The card number is stored masked (maskCardNumber).
void addPayment(const QString& nameOnCard, const QString& amount, const QString& cardNumber,
                const PaymentFor& paymentFor = {});

// Keeps the last four characters of a card number and replaces every other one
// with "*"; four characters or fewer become all "*".
QString maskCardNumber(const QString& cardNumber);

} // namespace salon::data
