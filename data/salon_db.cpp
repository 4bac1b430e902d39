#include "data/salon_db.h"

#include "data/connection.h"
#include "data/password.h"

#include <QVariant>

#include <vector>

namespace salon::data {

namespace {

// The same text on both backends; values only ever travel as bound parameters.
const QString kSelectAccount = QStringLiteral("SELECT \"id\", \"password\" FROM \"users\" WHERE \"username\" = ?");
const QString kUpdatePasswordIfUnchanged =
    QStringLiteral("UPDATE \"users\" SET \"password\" = ? WHERE \"id\" = ? AND \"password\" = ?");
const QString kInsertAccount =
    QStringLiteral("INSERT INTO \"users\" (\"username\", \"password\", \"recovery\") VALUES (?, ?, ?)");
const QString kSelectRecovery = QStringLiteral("SELECT \"id\", \"recovery\" FROM \"users\" WHERE \"username\" = ?");
const QString kResetIfCodeUnchanged =
    QStringLiteral("UPDATE \"users\" SET \"password\" = ?, \"recovery\" = ? WHERE \"id\" = ? AND \"recovery\" = ?");
const QString kSetRecovery = QStringLiteral("UPDATE \"users\" SET \"recovery\" = ? WHERE \"username\" = ?");
const QString kInsertBooking =
    QStringLiteral("INSERT INTO \"Booking\" (\"Name\", \"Style\", \"Age\", \"Contact\") VALUES (?, ?, ?, ?)");
const QString kSelectFirstBooking =
    QStringLiteral("SELECT \"Name\", \"Style\", \"Age\", \"Contact\" FROM \"Booking\" WHERE \"Name\" = ? "
                   "ORDER BY \"id\" LIMIT 1");
const QString kDeleteBookings = QStringLiteral("DELETE FROM \"Booking\" WHERE \"Name\" = ?");
const QString kCountImportedPayments =
    QStringLiteral("SELECT COUNT(*) FROM \"Payment\" WHERE \"import_id\" IS NOT NULL");
const QString kInsertPayment =
    QStringLiteral("INSERT INTO \"Payment\" (\"Name\", \"Amount\", \"Card_no\") VALUES (?, ?, ?)");

// The stored hash of a recovery code; an empty code stores none (NULL), which
// no typed code matches.
QVariant recoveryHash(const QString& code)
{
    const QString normal = secret::normaliseRecoveryCode(code);
    if (normal.isEmpty())
        return QVariant(QMetaType::fromType<QString>());
    return QString::fromLatin1(secret::hash(normal));
}

QString textOrEmpty(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

QString userNameKey(const QString& name)
{
    return name;
}

bool accountNameTaken(const QString& username)
{
    return readRow(kSelectAccount, {username}).has_value();
}

bool findAccount(const QString& username, const QString& password)
{
    const auto row = readRow(kSelectAccount, {username});
    if (!row)
        return false;
    const QVariant id = row->at(0);
    const QByteArray stored = row->at(1).toString().toLatin1();
    if (!secret::verify(stored, password))
        return false;
    if (secret::needsRehash(stored)) {
        // Only if no other desk changed the password since it was read.
        write(kUpdatePasswordIfUnchanged,
              {QString::fromLatin1(secret::hash(password)), id, QString::fromLatin1(stored)});
    }
    return true;
}

AddAccountResult addAccount(const QString& username, const QString& password, const QString& recoveryCode)
{
    // Hashing comes before the write, so another desk never waits for it. The
    // unique index on the user name refuses a name that is taken, also when two
    // desks add it at the same moment.
    try {
        write(kInsertAccount, {username, QString::fromLatin1(secret::hash(password)), recoveryHash(recoveryCode)});
    } catch (const DatabaseError& error) {
        if (!error.isUniqueViolation())
            throw;
        return AddAccountResult::NameTaken;
    }
    return AddAccountResult::Added;
}

ResetResult resetPassword(const QString& username, const QString& recoveryCode, const QString& newPassword,
                          const QString& newRecoveryCode)
{
    const auto row = readRow(kSelectRecovery, {username});
    if (!row)
        return ResetResult::UserNotFound;
    const QVariant id = row->at(0);
    const QString stored = textOrEmpty(row->at(1)); // empty when the account has no code
    const QString typed = secret::normaliseRecoveryCode(recoveryCode);
    if (stored.isEmpty() || typed.isEmpty() || !secret::verify(stored.toLatin1(), typed))
        return ResetResult::CodeMismatch;

    // Only if the code is still the one just checked: a code is good for one
    // reset even when two desks use it at the same moment.
    const int changed = write(kResetIfCodeUnchanged, {QString::fromLatin1(secret::hash(newPassword)),
                                                      recoveryHash(newRecoveryCode), id, stored});
    return changed == 1 ? ResetResult::Reset : ResetResult::CodeMismatch;
}

bool issueRecoveryCode(const QString& username, const QString& recoveryCode)
{
    return write(kSetRecovery, {recoveryHash(recoveryCode), username}) > 0;
}

void addBooking(const QString& name, const QString& style, qint16 age, const QString& contact)
{
    write(kInsertBooking, {name, style, static_cast<int>(age), contact});
}

std::optional<Booking> findFirstBooking(const QString& name)
{
    const auto row = readRow(kSelectFirstBooking, {name});
    if (!row)
        return std::nullopt;
    Booking booking;
    booking.name = textOrEmpty(row->at(0));
    booking.style = textOrEmpty(row->at(1));
    if (!row->at(2).isNull())
        booking.age = static_cast<qint16>(row->at(2).toInt());
    booking.contact = textOrEmpty(row->at(3));
    return booking;
}

int deleteBookings(const QString& name)
{
    return write(kDeleteBookings, {name});
}

void addPayment(const QString& nameOnCard, const QString& amount, const QString& cardNumber)
{
    write(kInsertPayment, {nameOnCard, amount, maskCardNumber(cardNumber)});
}

qint64 importedPaymentCount()
{
    const auto row = readRow(kCountImportedPayments, {});
    return row ? row->at(0).toLongLong() : 0;
}

QString maskCardNumber(const QString& cardNumber)
{
    // Counted in code points, so an emoji (two UTF-16 units) is one character
    // and is never cut in half.
    std::vector<qsizetype> starts; // UTF-16 index where each code point begins
    for (qsizetype i = 0; i < cardNumber.size(); ++i) {
        starts.push_back(i);
        if (cardNumber.at(i).isHighSurrogate() && i + 1 < cardNumber.size() && cardNumber.at(i + 1).isLowSurrogate())
            ++i;
    }
    const qsizetype count = static_cast<qsizetype>(starts.size());
    if (count <= 4)
        return QString(count, u'*');
    return QString(count - 4, u'*') + cardNumber.mid(starts[static_cast<size_t>(count - 4)]);
}

} // namespace salon::data
