#include "data/salon_db.h"

#include "data/accounts.h"
#include "data/audit.h"
#include "data/connection.h"
#include "data/customers.h"
#include "data/password.h"

#include <QVariant>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

namespace salon::data {

namespace {

// The same text on both backends; values only ever travel as bound parameters.
// An account is looked up by its exact name first, then by its key: of the
// two rows that can match, the exact one comes first.
const QString kSelectAccount =
    QStringLiteral("SELECT \"id\", \"password\" FROM \"users\" WHERE \"username\" = ? OR \"username_key\" = ? "
                   "ORDER BY CASE WHEN \"username\" = ? THEN 0 ELSE 1 END LIMIT 1");
const QString kUpdatePasswordIfUnchanged =
    QStringLiteral("UPDATE \"users\" SET \"password\" = ? WHERE \"id\" = ? AND \"password\" = ?");
const QString kSelectRecovery =
    QStringLiteral("SELECT \"id\", \"recovery\" FROM \"users\" WHERE \"username\" = ? OR \"username_key\" = ? "
                   "ORDER BY CASE WHEN \"username\" = ? THEN 0 ELSE 1 END LIMIT 1");
const QString kResetIfCodeUnchanged =
    QStringLiteral("UPDATE \"users\" SET \"password\" = ?, \"recovery\" = ? WHERE \"id\" = ? AND \"recovery\" = ?");
const QString kSetRecovery = QStringLiteral(
    "UPDATE \"users\" SET \"recovery\" = ? WHERE \"id\" = (SELECT \"id\" FROM \"users\" WHERE \"username\" = ? "
    "OR \"username_key\" = ? ORDER BY CASE WHEN \"username\" = ? THEN 0 ELSE 1 END LIMIT 1)");
const QString kInsertBooking =
    QStringLiteral("INSERT INTO \"Booking\" (\"Name\", \"name_key\", \"Style\", \"Age\", \"Contact\", "
                   "\"desk_account_id\", \"customer_id\") VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING \"id\"");
const QString kSelectFirstBooking =
    QStringLiteral("SELECT \"Name\", \"Style\", \"Age\", \"Contact\" FROM \"Booking\" WHERE \"name_key\" = ? "
                   "ORDER BY \"id\" LIMIT 1");
const QString kDeleteBookings = QStringLiteral("DELETE FROM \"Booking\" WHERE \"name_key\" = ?");
const QString kSelectBookingIds =
    QStringLiteral("SELECT \"id\" FROM \"Booking\" WHERE \"name_key\" = ? ORDER BY \"id\"");
const QString kDeleteBookingById = QStringLiteral("DELETE FROM \"Booking\" WHERE \"id\" = ? AND \"name_key\" = ?");

// The values of the look-up of the account a typed user name names: the
// name, its key, and the name again for the ORDER BY.
QVariantList accountOf(const QString& username)
{
    return {username, userNameKey(username), username};
}

// Full Unicode case folding (CaseFolding.txt, status C and F): ICU's
// u_strFoldCase with the default mappings, so "ß" and "ẞ" become "ss", "İ"
// becomes "i" and a combining dot, and every sigma becomes "σ". A text of
// ASCII only folds to its lower case; that is most names, and needs no ICU.
QString fullCaseFolding(const QString& text)
{
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLower();
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    const auto length = static_cast<int32_t>(text.size());
    // Folding makes a text at most three times as long ("ΐ" becomes three
    // units); the first call nearly always fits, else it says how much is needed.
    QString folded(std::min<qsizetype>(text.size() * 3, INT32_MAX), Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), static_cast<int32_t>(folded.size()),
                                    source, length, U_FOLD_CASE_DEFAULT, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        folded.resize(written);
        status = U_ZERO_ERROR;
        written = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), static_cast<int32_t>(folded.size()), source,
                                length, U_FOLD_CASE_DEFAULT, &status);
    }
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("case folding failed: ") + u_errorName(status));
    folded.truncate(written);
    return folded;
}

// The stored hash of a recovery code; an empty code stores none (NULL), which
// no typed code matches.
QVariant recoveryHash(const QString& code)
{
    const QString normal = secret::normaliseRecoveryCode(code);
    if (normal.isEmpty())
        return QVariant(QMetaType::fromType<QString>());
    return QString::fromLatin1(secret::hash(normal));
}

QVariant idOrNull(std::optional<qint64> id)
{
    return id ? QVariant(*id) : QVariant(QMetaType::fromType<qint64>());
}

// Runs `sql` once for each set of values and records the cancellation in the
// audit trail, all in one write transaction; returns how many bookings went.
int cancelBookings(const QString& name, const QList<QVariantList>& valueSets, const QString& sql,
                   std::optional<qint64> by)
{
    return withConnection([&](Connection& connection) {
        WriteTransaction transaction(connection);
        int changed = 0;
        for (const QVariantList& values : valueSets)
            changed += change(connection, sql, values);
        if (changed > 0)
            audit::record(connection, audit::Event::BookingsCancelled, by,
                          QStringLiteral("%1 booking(s) under \"%2\"").arg(changed).arg(name));
        transaction.commit();
        return changed;
    });
}

QString textOrEmpty(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The card number without the spaces and dashes that group its digits: a run
// of them goes only when a digit stands right before and right after it.
QString withoutDigitGroups(const QString& cardNumber)
{
    const auto isSeparator = [](QChar c) { return c == u' ' || c == u'-'; };
    QString kept;
    kept.reserve(cardNumber.size());
    for (qsizetype i = 0; i < cardNumber.size();) {
        if (!isSeparator(cardNumber.at(i))) {
            kept.append(cardNumber.at(i++));
            continue;
        }
        qsizetype end = i;
        while (end < cardNumber.size() && isSeparator(cardNumber.at(end)))
            ++end;
        const bool betweenDigits =
            i > 0 && isAsciiDigit(cardNumber.at(i - 1)) && end < cardNumber.size() && isAsciiDigit(cardNumber.at(end));
        if (!betweenDigits)
            kept.append(QStringView(cardNumber).sliced(i, end - i));
        i = end;
    }
    return kept;
}

} // namespace

QString userNameKey(const QString& name)
{
    return fullCaseFolding(name);
}

QString customerNameKey(const QString& name)
{
    return fullCaseFolding(name);
}

bool accountNameTaken(const QString& username)
{
    return readRow(kSelectAccount, accountOf(username)).has_value();
}

bool findAccount(const QString& username, const QString& password)
{
    const auto row = readRow(kSelectAccount, accountOf(username));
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
    return signUp(username, password, recoveryCode).result;
}

ResetResult resetPassword(const QString& username, const QString& recoveryCode, const QString& newPassword,
                          const QString& newRecoveryCode)
{
    const auto row = readRow(kSelectRecovery, accountOf(username));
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
    const QVariant codeHash = recoveryHash(recoveryCode);
    return withConnection([&](Connection& connection) {
        WriteTransaction transaction(connection);
        const bool issued = change(connection, kSetRecovery, QVariantList{codeHash} + accountOf(username)) > 0;
        if (issued)
            audit::record(connection, audit::Event::RecoveryCodeIssued, std::nullopt,
                          QStringLiteral("for \"%1\" (%2)").arg(username, audit::commandLine()));
        transaction.commit();
        return issued;
    });
}

qint64 addBooking(const QString& name, const QString& style, qint16 age, const QString& contact,
                  std::optional<qint64> deskAccount)
{
    return withConnection([&](Connection& connection) {
        WriteTransaction transaction(connection);
        const std::optional<qint64> customer = customerForBooking(connection, name, contact, age, std::nullopt);
        const auto row = readRows(connection, kInsertBooking,
                                  {name, customerNameKey(name), style, static_cast<int>(age), contact,
                                   idOrNull(deskAccount), idOrNull(customer)});
        transaction.commit();
        return row.value(0).value(0).toLongLong();
    });
}

std::optional<Booking> findFirstBooking(const QString& name)
{
    const auto row = readRow(kSelectFirstBooking, {customerNameKey(name)});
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
    return cancelBookings(name, QList<QVariantList>{QVariantList{customerNameKey(name)}}, kDeleteBookings,
                          std::nullopt);
}

QList<qint64> bookingIds(const QString& name)
{
    QList<qint64> ids;
    for (const QVariantList& row : readRows(kSelectBookingIds, {customerNameKey(name)}))
        ids.append(row.at(0).toLongLong());
    return ids;
}

int deleteBookings(const QString& name, const QList<qint64>& ids, std::optional<qint64> by)
{
    const QString key = customerNameKey(name);
    QList<QVariantList> each;
    each.reserve(ids.size());
    for (qint64 id : ids)
        each.append({id, key});
    return cancelBookings(name, each, kDeleteBookingById, by);
}

// addPayment() is in till.cpp, beside the payments of every other kind.

QString maskCardNumber(const QString& typed)
{
    const QString cardNumber = withoutDigitGroups(typed);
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
