#pragma once

#include <QList>
#include <QString>

#include <optional>

// The salon's table operations. Each one opens its own connection to the
// configured location (settings.h), does its work and closes it again before
// it returns; typed values travel as bound parameters only. Every database
// failure throws DatabaseError (data/error.h) whose description names the
// location.
namespace salon::data {

// --- names ---
//
// User names and customers' names are stored exactly as typed and compared
// without regard to letter case, as the salon's first database compared them:
// "james whitfield" is "James Whitfield", "STRASSE" is "straße", "ΟΔΥΣΣΈΑΣ" is
// "Οδυσσέας". Everything else counts: spaces, accents, and "%" and "_", which
// are plain characters. Each name has its key stored beside it, and look-ups
// compare keys.

// The key a user name is compared by: its full Unicode case folding (ICU's
// default folding, which maps "ß" to "ss", unlike the simple folding of
// QString::toCaseFolded). Anything that stores an account (an import, too)
// refuses a name whose key is already taken.
QString userNameKey(const QString& name);

// The key a customer's name on a booking is compared by; the same folding.
QString customerNameKey(const QString& name);

// --- accounts (users) ---

// The account a typed user name names: the one with exactly that name, else
// the one whose name differs from it only in letter case. (A database from a
// release that compared names exactly may hold two names differing only in
// case; each still signs in with its own name as it was stored.)

// Whether an account with this user name exists, found the way the login finds
// it (letter case aside).
bool accountNameTaken(const QString& username);

// True when the account the user name names has this password. Re-hashes the
// stored password when its hashing limits are out of date.
bool findAccount(const QString& username, const QString& password);

enum class AddAccountResult { Added, NameTaken };
// Stores a new account: the user name as given, a hash of the password and a
// hash of its recovery code. A name that differs from a stored one only in
// letter case is taken, and refused, also when two desks add it at the same
// moment. The first account of a database is its owner (accounts.h, signUp).
AddAccountResult addAccount(const QString& username, const QString& password, const QString& recoveryCode);

enum class ResetResult { Reset, UserNotFound, CodeMismatch };
// Finds the account the user name names, checks the recovery code against it
// and, when it matches, stores the new password and replaces the code with
// `newRecoveryCode`. Nothing changes unless the result is Reset.
ResetResult resetPassword(const QString& username, const QString& recoveryCode, const QString& newPassword,
                          const QString& newRecoveryCode);

// Gives the account the user name names a fresh recovery code (for the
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
// number. `deskAccount` is the id of the account signed in at the desk that
// stores it; none is stored as not recorded (NULL).
qint64 addBooking(const QString& name, const QString& style, qint16 age, const QString& contact,
                  std::optional<qint64> deskAccount = std::nullopt);

// The earliest stored booking under this name (letter case aside), if any. A
// field that holds no value comes back as an empty text (or an empty age).
std::optional<Booking> findFirstBooking(const QString& name);

// Deletes every booking under this name (letter case aside); returns how many
// went. Like every cancellation it goes into the audit trail (for no account:
// the desk's own cancellation is the one below).
int deleteBookings(const QString& name);

// The ids of the bookings stored under this name (letter case aside), oldest
// first: what a cancellation counts and asks about before it deletes.
QList<qint64> bookingIds(const QString& name);

// Deletes these bookings, and only those of them still stored under this name
// (letter case aside), in one transaction with their record in the audit
// trail; returns how many went. A booking another desk added since the ids
// were read stays.
int deleteBookings(const QString& name, const QList<qint64>& ids, std::optional<qint64> by = std::nullopt);

// --- payments ---

// What a payment is for and who took it. Anything left empty is stored as not
// recorded (NULL).
struct PaymentFor {
    std::optional<qint64> bookingId;   // the booking stored just before on the booking screen
    QString service;                   // that booking's service name
    std::optional<qint64> deskAccount; // the id of the account signed in at the desk
};

// Appends one payment row. The card number is stored masked (maskCardNumber).
void addPayment(const QString& nameOnCard, const QString& amount, const QString& cardNumber,
                const PaymentFor& paymentFor = {});

// Keeps the last four characters of a card number and replaces every other one
// with "*"; four characters or fewer become all "*". Spaces and dashes that
// stand between two digits, as people group a card number ("4111 1111 ..."),
// are dropped first; every other character counts as typed.
QString maskCardNumber(const QString& cardNumber);

} // namespace salon::data
