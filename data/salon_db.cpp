#include "data/salon_db.h"

#include "data/connection.h"
#include "data/password.h"

#include <QVariant>

#include <sodium.h>

#include <vector>

namespace salon::data {

namespace {

// The same text on both backends; values only ever travel as bound parameters.
const QString kSelectAccounts =
    QStringLiteral("SELECT \"id\", \"password\" FROM \"users\" WHERE \"username\" = ? ORDER BY \"id\"");
const QString kUpdatePasswordIfUnchanged =
    QStringLiteral("UPDATE \"users\" SET \"password\" = ? WHERE \"id\" = ? AND \"password\" = ?");
const QString kAccountExists = QStringLiteral("SELECT 1 FROM \"users\" WHERE \"username\" = ?");
const QString kInsertAccount =
    QStringLiteral("INSERT INTO \"users\" (\"username\", \"password\", \"recovery\") VALUES (?, ?, ?)");
const QString kSelectFirstRecovery =
    QStringLiteral("SELECT \"id\", \"recovery\" FROM \"users\" WHERE \"username\" = ? ORDER BY \"id\" LIMIT 1");
const QString kResetIfCodeUnchanged =
    QStringLiteral("UPDATE \"users\" SET \"password\" = ?, \"recovery\" = ? WHERE \"id\" = ? AND \"recovery\" = ?");
const QString kSetFirstRecovery = QStringLiteral("UPDATE \"users\" SET \"recovery\" = ? WHERE \"id\" = "
                                                 "(SELECT MIN(\"id\") FROM \"users\" WHERE \"username\" = ?)");
const QString kInsertBooking =
    QStringLiteral("INSERT INTO \"Booking\" (\"Name\", \"Style\", \"Age\", \"Contact\") VALUES (?, ?, ?, ?)");
const QString kSelectFirstBooking =
    QStringLiteral("SELECT \"Name\", \"Style\", \"Age\", \"Contact\" FROM \"Booking\" WHERE \"Name\" = ? "
                   "ORDER BY \"id\" LIMIT 1");
const QString kDeleteBookings = QStringLiteral("DELETE FROM \"Booking\" WHERE \"Name\" = ?");
const QString kInsertPayment =
    QStringLiteral("INSERT INTO \"Payment\" (\"Name\", \"Amount\", \"Card_no\") VALUES (?, ?, ?)");

// Letters and digits that cannot be mistaken for one another when read aloud
// or copied from paper: no 0/O, no 1/I/L.
constexpr char kCodeAlphabet[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
constexpr int kCodeGroups = 4;
constexpr int kCodeGroupLength = 4;

bool isUniqueViolation(const Connection& connection, const Error& error)
{
    return connection.dialect().uniqueViolationCodes.contains(QString::number(error.number()));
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

QString textOrEmpty(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

bool findAccount(const QString& username, const QString& password)
{
    struct Row {
        qint64 id;
        QByteArray hash;
    };
    const auto rows = withConnection([&](Connection& connection) {
        std::vector<Row> found;
        QSqlQuery& query = connection.prepare(kSelectAccounts);
        query.bindValue(0, username);
        connection.exec(query);
        while (query.next())
            found.push_back({query.value(0).toLongLong(), query.value(1).toString().toLatin1()});
        query.finish();
        return found;
    });
    for (const Row& row : rows) {
        if (!secret::verify(row.hash, password))
            continue;
        if (secret::needsRehash(row.hash)) {
            const QString fresh = QString::fromLatin1(secret::hash(password));
            withConnection([&](Connection& connection) {
                WriteTransaction transaction(connection);
                QSqlQuery& update = connection.prepare(kUpdatePasswordIfUnchanged);
                update.bindValue(0, fresh);
                update.bindValue(1, row.id);
                update.bindValue(2, QString::fromLatin1(row.hash));
                connection.exec(update);
                update.finish();
                transaction.commit();
            });
        }
        return true;
    }
    return false;
}

AddAccountResult addAccount(const QString& username, const QString& password, const QString& recoveryCode)
{
    // Hash before taking the write lock, so the other desk does not wait for it.
    const QString passwordHash = QString::fromLatin1(secret::hash(password));
    const QVariant codeHash = recoveryHash(recoveryCode);
    return withConnection([&](Connection& connection) {
        WriteTransaction transaction(connection);
        QSqlQuery& exists = connection.prepare(kAccountExists);
        exists.bindValue(0, username);
        connection.exec(exists);
        const bool taken = exists.next();
        exists.finish();
        if (taken) {
            transaction.rollback();
            return AddAccountResult::NameTaken;
        }
        QSqlQuery& insert = connection.prepare(kInsertAccount);
        insert.bindValue(0, username);
        insert.bindValue(1, passwordHash);
        insert.bindValue(2, codeHash);
        try {
            connection.exec(insert);
        } catch (const Error& error) {
            // Another desk stored the same name since the check above (possible
            // on PostgreSQL, where the check does not lock the table).
            if (!isUniqueViolation(connection, error))
                throw;
            transaction.rollback();
            return AddAccountResult::NameTaken;
        }
        transaction.commit();
        return AddAccountResult::Added;
    });
}

ResetResult resetPassword(const QString& username, const QString& recoveryCode, const QString& newPassword,
                          const QString& newRecoveryCode)
{
    struct Account {
        qint64 id = 0;
        QString recovery; // empty when the account has no code
    };
    const auto account = withConnection([&](Connection& connection) -> std::optional<Account> {
        QSqlQuery& query = connection.prepare(kSelectFirstRecovery);
        query.bindValue(0, username);
        connection.exec(query);
        std::optional<Account> found;
        if (query.next())
            found = Account{query.value(0).toLongLong(), textOrEmpty(query.value(1))};
        query.finish();
        return found;
    });
    if (!account)
        return ResetResult::UserNotFound;
    const QString typed = secret::normaliseRecoveryCode(recoveryCode);
    if (account->recovery.isEmpty() || typed.isEmpty() || !secret::verify(account->recovery.toLatin1(), typed))
        return ResetResult::CodeMismatch;

    const QString passwordHash = QString::fromLatin1(secret::hash(newPassword));
    const QVariant codeHash = recoveryHash(newRecoveryCode);
    // Only if the code is still the one just checked: a code is good for one
    // reset even when two desks use it at the same moment.
    const bool changed = withConnection([&](Connection& connection) {
        WriteTransaction transaction(connection);
        QSqlQuery& update = connection.prepare(kResetIfCodeUnchanged);
        update.bindValue(0, passwordHash);
        update.bindValue(1, codeHash);
        update.bindValue(2, account->id);
        update.bindValue(3, account->recovery);
        connection.exec(update);
        const bool updated = update.numRowsAffected() == 1;
        update.finish();
        if (!updated) {
            transaction.rollback();
            return false;
        }
        transaction.commit();
        return true;
    });
    return changed ? ResetResult::Reset : ResetResult::CodeMismatch;
}

bool issueRecoveryCode(const QString& username, const QString& recoveryCode)
{
    const QVariant codeHash = recoveryHash(recoveryCode);
    return withConnection([&](Connection& connection) {
        WriteTransaction transaction(connection);
        QSqlQuery& update = connection.prepare(kSetFirstRecovery);
        update.bindValue(0, codeHash);
        update.bindValue(1, username);
        connection.exec(update);
        const bool updated = update.numRowsAffected() > 0;
        update.finish();
        transaction.commit();
        return updated;
    });
}

void addBooking(const QString& name, const QString& style, qint16 age, const QString& contact)
{
    withConnection([&](Connection& connection) {
        WriteTransaction transaction(connection);
        QSqlQuery& insert = connection.prepare(kInsertBooking);
        insert.bindValue(0, name);
        insert.bindValue(1, style);
        insert.bindValue(2, static_cast<int>(age));
        insert.bindValue(3, contact);
        connection.exec(insert);
        insert.finish();
        transaction.commit();
    });
}

std::optional<Booking> findFirstBooking(const QString& name)
{
    return withConnection([&](Connection& connection) {
        QSqlQuery& query = connection.prepare(kSelectFirstBooking);
        query.bindValue(0, name);
        connection.exec(query);
        std::optional<Booking> found;
        if (query.next()) {
            Booking booking;
            booking.name = textOrEmpty(query.value(0));
            booking.style = textOrEmpty(query.value(1));
            const QVariant age = query.value(2);
            if (!age.isNull())
                booking.age = static_cast<qint16>(age.toInt());
            booking.contact = textOrEmpty(query.value(3));
            found = std::move(booking);
        }
        query.finish();
        return found;
    });
}

int deleteBookings(const QString& name)
{
    return withConnection([&](Connection& connection) {
        WriteTransaction transaction(connection);
        QSqlQuery& remove = connection.prepare(kDeleteBookings);
        remove.bindValue(0, name);
        connection.exec(remove);
        const int count = remove.numRowsAffected();
        remove.finish();
        transaction.commit();
        return count;
    });
}

void addPayment(const QString& nameOnCard, const QString& amount, const QString& cardNumber)
{
    const QString masked = maskCardNumber(cardNumber);
    withConnection([&](Connection& connection) {
        WriteTransaction transaction(connection);
        QSqlQuery& insert = connection.prepare(kInsertPayment);
        insert.bindValue(0, nameOnCard);
        insert.bindValue(1, amount);
        insert.bindValue(2, masked);
        connection.exec(insert);
        insert.finish();
        transaction.commit();
    });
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

QString newRecoveryCode()
{
    if (sodium_init() < 0)
        throw Error(errnum::Crypto, QStringLiteral("Cannot start the random source (libsodium)"));
    constexpr auto alphabetSize = static_cast<uint32_t>(sizeof(kCodeAlphabet) - 1);
    QString code;
    for (int group = 0; group < kCodeGroups; ++group) {
        if (group > 0)
            code.append(u'-');
        for (int i = 0; i < kCodeGroupLength; ++i)
            code.append(QLatin1Char(kCodeAlphabet[randombytes_uniform(alphabetSize)]));
    }
    return code;
}

void ensureSchema()
{
    withConnection([](Connection&) {});
}

} // namespace salon::data
