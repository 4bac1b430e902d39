#include "import/access_import.h"

#include "base/files.h"
#include "base/text.h"
#include "data/accounts.h"
#include "data/audit.h"
#include "data/connection.h"
#include "data/customers.h"
#include "data/error.h"
#include "data/password.h"
#include "data/salon_db.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/till.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QTextStream>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>

namespace salon::access {

using namespace salon::data;

namespace {

const QString kFindImport = QStringLiteral("SELECT \"id\", \"imported_at\" FROM \"imports\" WHERE \"sha256\" = ?");
const QString kUserNames = QStringLiteral("SELECT \"username\" FROM \"users\"");
const QString kSchemaVersion = QStringLiteral("SELECT MAX(\"version\") FROM \"schema_version\"");
// The schema version that added the "imports" table: a database at an earlier
// one has imported nothing.
constexpr int kImportsSince = 3;
const QString kInsertImport = QStringLiteral("INSERT INTO \"imports\" (\"sha256\", \"file_name\") VALUES (?, ?)");
const QString kCountImport =
    QStringLiteral("UPDATE \"imports\" SET \"accounts\" = ?, \"bookings\" = ?, \"payments\" = ? WHERE \"id\" = ?");
// The unique index on the user name decides whether a name is taken, as it
// does for sign-up; a taken name inserts nothing instead of failing, so the
// transaction goes on.
const QString kInsertAccount = QStringLiteral(
    "INSERT INTO \"users\" (\"username\", \"username_key\", \"password\", \"recovery\") VALUES (?, ?, ?, ?) "
    "ON CONFLICT DO NOTHING");
// Bookings and payments go in many rows to a statement (see insertRows); each
// row carries no time and the import's id. A booking's name gets its key beside
// it, as at the desk, so that it is found whatever the letter case typed.
const QString kInsertBookings =
    QStringLiteral("INSERT INTO \"Booking\" (\"Name\", \"name_key\", \"Style\", \"Age\", \"Contact\", "
                   "\"created_at\", \"import_id\") VALUES ");
const QString kBookingValues = QStringLiteral("(?, ?, ?, ?, ?, NULL, ?)");
// Imported payments are card payments without a tip (the method's and the
// tip's defaults); their amount in hundredths is read as the schema step reads
// the amounts already stored (amountMinorOfText).
const QString kInsertPayments = QStringLiteral("INSERT INTO \"Payment\" (\"Name\", \"Amount\", \"Card_no\", "
                                               "\"created_at\", \"import_id\", \"amount_minor\") VALUES ");
const QString kPaymentValues = QStringLiteral("(?, ?, ?, NULL, ?, ?)");
// Rows per INSERT: fewer statements to run, well below SQLite's (32,766) and
// PostgreSQL's (65,535) limits on placeholders.
constexpr qint64 kRowsPerInsert = 100;

QVariant text(const Text& value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<QString>());
}

// Inserts `count` rows, kRowsPerInsert to a statement: `head` followed by
// `values` once per row. `bind(row, query, first)` binds one row's values from
// placeholder `first` on. Reports progress after each statement.
template <class Bind>
void insertRows(Connection& connection, const QString& head, const QString& values, qint64 count, Phase phase,
                const Progress& progress, Bind&& bind)
{
    const auto columns = static_cast<int>(values.count(u'?'));
    if (progress)
        progress(phase, 0, count);
    for (qint64 first = 0; first < count; first += kRowsPerInsert) {
        const qint64 rows = std::min(kRowsPerInsert, count - first);
        QStringList tuples;
        for (qint64 i = 0; i < rows; ++i)
            tuples << values;
        QSqlQuery& query = connection.prepare(head + tuples.join(QStringLiteral(", ")));
        for (qint64 i = 0; i < rows; ++i)
            bind(first + i, query, static_cast<int>(i) * columns);
        connection.exec(query);
        if (progress)
            progress(phase, first + rows, count);
    }
}

QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ImportRefused(path, QStringLiteral("the file cannot be read (%1)").arg(file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        throw ImportRefused(path, QStringLiteral("the file cannot be read (%1)").arg(file.errorString()));
    return hash.result().toHex();
}

// When an import was made, in local time, from what the database returns
// (PostgreSQL: a timestamp; SQLite: UTC text).
QString importTime(const QVariant& value)
{
    QDateTime when;
    if (value.typeId() == QMetaType::QDateTime) {
        when = value.toDateTime();
    } else {
        when = QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        when.setTimeZone(QTimeZone::utc());
    }
    return when.isValid() ? when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : value.toString();
}

struct PlannedAccount {
    int row = 0;
    QString username;
    QString password;
    QString code;
    QByteArray passwordHash;
    QByteArray codeHash;
};

// Hashes every account's password and recovery code, as many at once as the
// machine's cores and memory allow (`threads`: at most that many; 0: all): it
// is by far the slowest part of an import and happens before the transaction,
// so no desk waits for it. An account counts as done, for the progress, once
// both of its hashes are.
void hashAccounts(std::vector<PlannedAccount>& accounts, int threads, const Progress& progress)
{
    const auto total = static_cast<qint64>(accounts.size());
    if (progress)
        progress(Phase::Accounts, 0, total);
    if (accounts.empty())
        return;
    // Account i's password is secret 2i, its recovery code 2i + 1: both are
    // started one after the other, so they tend to finish together.
    QStringList secrets;
    secrets.reserve(static_cast<qsizetype>(accounts.size()) * 2);
    for (const PlannedAccount& account : accounts)
        secrets << account.password << secret::normaliseRecoveryCode(account.code);
    std::vector<char> halves(accounts.size(), 0);
    qint64 done = 0;
    const std::vector<QByteArray> hashes = secret::hashAll(
        secrets,
        [&](qsizetype index) {
            if (++halves[static_cast<size_t>(index / 2)] == 2 && progress)
                progress(Phase::Accounts, ++done, total);
        },
        threads);
    for (size_t i = 0; i < accounts.size(); ++i) {
        accounts[i].passwordHash = hashes[2 * i];
        accounts[i].codeHash = hashes[2 * i + 1];
    }
}

// The recovery-code file: created new (never over another file), readable and
// writable by its owner only, written out and synced before the import commits,
// and removed again unless the import is kept.
class CodesFile {
public:
    ~CodesFile()
    {
        if (!m_kept && !m_path.isEmpty())
            QFile::remove(m_path);
    }

    void write(const QString& folder, const QString& source, const std::vector<PlannedAccount>& accounts,
               const std::vector<bool>& imported)
    {
        QString content;
        QTextStream stream(&content);
        stream << "Recovery codes for the accounts imported from " << source << " on "
               << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) << ".\n"
               << "Hand each person their own code, and no one else's: with it they set a new password on the\n"
               << "password reset screen. Only a hash of each code is kept, so this file is the only copy;\n"
               << "delete it once every code is handed out.\n\n";
        for (size_t i = 0; i < accounts.size(); ++i) {
            if (imported[i])
                stream << accounts[i].code << "  " << accounts[i].username << '\n';
        }
        stream.flush();

        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        const QDir dir(folder.isEmpty() ? QDir::currentPath() : folder);
        for (int attempt = 1;; ++attempt) {
            const QString name = attempt == 1
                                     ? QStringLiteral("belmarro-recovery-codes-%1.txt").arg(stamp)
                                     : QStringLiteral("belmarro-recovery-codes-%1-%2.txt").arg(stamp).arg(attempt);
            const QString path = dir.absoluteFilePath(name);
            const base::Result<> written = base::writeNewPrivateFile(path, content.toUtf8());
            if (written) {
                m_path = path;
                return;
            }
            if (written.failure().systemError != EEXIST || attempt >= 100)
                throw DatabaseError(
                    errnum::StatementFailed,
                    QStringLiteral("Cannot write the recovery codes to %1: %2").arg(path, written.error()));
        }
    }

    void keep() { m_kept = true; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    bool m_kept = false;
};

// What the import checks the database for: an earlier import of the same
// file (when it was made), and the keys of the user names already taken.
struct Existing {
    std::optional<QVariant> importedAt;
    QSet<QString> nameKeys;
    data::CustomerKeys customers; // for a dry run: the customers there are, or would be after the upgrade
};

Existing readExisting(Connection& connection, const QByteArray& sha256, bool knowsImports, int version)
{
    Existing existing;
    existing.customers = data::customerKeys(connection, version);
    if (knowsImports) {
        const QList<QVariantList> earlier = readRows(connection, kFindImport, {QString::fromLatin1(sha256)});
        if (!earlier.isEmpty())
            existing.importedAt = earlier.front().at(1);
    }
    // Every name's key, the way the login finds an account: a handful of rows.
    for (const QVariantList& row : readRows(connection, kUserNames, {}))
        existing.nameKeys.insert(userNameKey(row.at(0).toString()));
    return existing;
}

// The same, for a dry run, through a read-only connection that takes the
// database at whatever schema version it is: nothing is migrated or written.
Existing readUnchanged(const Location& where, const QByteArray& sha256)
{
    Connection connection(where, Connection::Source::ReadOnly);
    int version = 0;
    try {
        version = readRows(connection, kSchemaVersion, {}).value(0).value(0).toInt();
    } catch (const DatabaseError&) {
        // The first release recorded no version; it had no imports either.
    }
    return readExisting(connection, sha256, version >= kImportsSince, version);
}

} // namespace

ImportSummary importAccessFile(const ImportOptions& options, const Progress& progress)
{
    const QString& path = options.file;
    const AccessFile file(path);
    const QByteArray sha256 = sha256Of(path);

    ImportSummary summary;
    summary.file = path;
    summary.dryRun = options.dryRun;
    summary.absentTables = file.absentTables();

    // A dry run reads the database as it is, and only when it exists: it must
    // not create it, nor migrate an older schema.
    const Location where = location();
    summary.databaseChecked =
        !(options.dryRun && where.kind == Location::Kind::Sqlite && !QFileInfo::exists(where.sqlitePath));
    Existing existing;
    if (summary.databaseChecked)
        existing = options.dryRun ? readUnchanged(where, sha256) : withConnection([&](Connection& connection) {
            return readExisting(connection, sha256, true, data::schemaVersion());
        });
    if (existing.importedAt)
        throw ImportRefused(
            path, QStringLiteral("this file was already imported on %1").arg(importTime(*existing.importedAt)));

    const LegacyRows fileRows = file.rows(options.accounts);
    const std::vector<LegacyAccount>& legacyAccounts = fileRows.accounts;
    const std::vector<LegacyBooking>& bookings = fileRows.bookings;
    const std::vector<LegacyPayment>& payments = fileRows.payments;
    summary.accountRows = static_cast<qint64>(legacyAccounts.size());
    summary.bookingRows = static_cast<qint64>(bookings.size());
    summary.paymentRows = static_cast<qint64>(payments.size());

    // Accounts: trimmed as sign-up trims them; one without a password or a name
    // is skipped, and so is a name already taken, earlier in the file or in the
    // database.
    std::vector<PlannedAccount> accounts;
    QHash<QString, int> seen; // user name key -> the row imported under it
    for (const LegacyAccount& legacy : legacyAccounts) {
        const QString stored = legacy.username.value_or(QString());
        const QString username = base::trimSpaces(stored);
        const QString password = base::trimSpaces(legacy.password.value_or(QString()));
        const auto skip = [&](const QString& reason) { summary.skipped.push_back({legacy.row, stored, reason}); };
        if (username.isEmpty()) {
            skip(QStringLiteral("no user name"));
            continue;
        }
        if (password.isEmpty()) {
            skip(QStringLiteral("no password"));
            continue;
        }
        const QString key = userNameKey(username);
        if (const auto earlier = seen.constFind(key); earlier != seen.constEnd()) {
            skip(QStringLiteral("the name is taken by row %1 of the file").arg(*earlier));
            continue;
        }
        if (existing.nameKeys.contains(key)) {
            skip(QStringLiteral("the name is taken by an account in the database"));
            continue;
        }
        seen.insert(key, legacy.row);
        if (username != stored || password != legacy.password.value_or(QString()))
            summary.changed.push_back({legacy.row, stored, username, password != legacy.password.value_or(QString())});
        accounts.push_back({legacy.row, username, password, secret::newRecoveryCode(), {}, {}});
    }

    if (options.dryRun) {
        summary.accounts = static_cast<qint64>(accounts.size());
        summary.bookings = summary.bookingRows;
        summary.payments = summary.paymentRows;
        std::vector<std::pair<QString, QString>> people;
        for (const LegacyBooking& booking : bookings)
            people.emplace_back(booking.name.value_or(QString()), booking.contact.value_or(QString()));
        summary.customers = data::customersToMake(people, existing.customers);
        return summary;
    }

    hashAccounts(accounts, options.hashThreads, progress);

    CodesFile codes;
    withConnection([&](Connection& connection) {
        WriteTransaction transaction(connection);

        QSqlQuery& insertImport = connection.prepare(kInsertImport);
        insertImport.bindValue(0, QString::fromLatin1(sha256));
        insertImport.bindValue(1, QFileInfo(path).fileName());
        try {
            connection.exec(insertImport);
        } catch (const DatabaseError& error) {
            if (!error.isUniqueViolation())
                throw;
            // Another import of the same file committed in the meantime.
            throw ImportRefused(path, QStringLiteral("this file was already imported"));
        }
        QSqlQuery& findImport = connection.prepare(kFindImport);
        findImport.bindValue(0, QString::fromLatin1(sha256));
        connection.exec(findImport);
        if (!findImport.next())
            throw DatabaseError(errnum::StatementFailed,
                                QStringLiteral("Cannot use the salon database at %1: the import's own row is missing")
                                    .arg(where.display()));
        const QVariant importId = findImport.value(0);
        findImport.finish();

        std::vector<bool> imported(accounts.size(), false);
        QSqlQuery& insertAccount = connection.prepare(kInsertAccount);
        std::vector<SkippedAccount> takenNow;
        qint64 accountCount = 0;
        for (size_t i = 0; i < accounts.size(); ++i) {
            const PlannedAccount& account = accounts[i];
            insertAccount.bindValue(0, account.username);
            insertAccount.bindValue(1, userNameKey(account.username));
            insertAccount.bindValue(2, QString::fromLatin1(account.passwordHash));
            insertAccount.bindValue(3, QString::fromLatin1(account.codeHash));
            connection.exec(insertAccount);
            imported[i] = insertAccount.numRowsAffected() == 1;
            if (imported[i])
                ++accountCount;
            else // signed up at a desk since the check above
                takenNow.push_back(
                    {account.row, account.username, QStringLiteral("the name is taken by an account in the database")});
        }

        const auto total = static_cast<qint64>(bookings.size());
        const qint64 lastBefore =
            data::readRows(connection, QStringLiteral("SELECT COALESCE(MAX(\"id\"), 0) FROM \"Booking\""), {})
                .value(0)
                .value(0)
                .toLongLong();
        insertRows(connection, kInsertBookings, kBookingValues, total, Phase::Bookings, progress,
                   [&](qint64 row, QSqlQuery& query, int at) {
                       const LegacyBooking& booking = bookings[static_cast<size_t>(row)];
                       query.bindValue(at, text(booking.name));
                       query.bindValue(at + 1,
                                       text(booking.name ? Text(customerNameKey(*booking.name)) : std::nullopt));
                       query.bindValue(at + 2, text(booking.style));
                       query.bindValue(at + 3, booking.age ? QVariant(static_cast<int>(*booking.age))
                                                           : QVariant(QMetaType::fromType<int>()));
                       query.bindValue(at + 4, text(booking.contact));
                       query.bindValue(at + 5, importId);
                   });
        // The imported bookings join their customers, made where needed, by
        // the desk's rules.
        const qint64 customersMade = data::attachBookings(connection, lastBefore).customers;

        const auto paymentTotal = static_cast<qint64>(payments.size());
        insertRows(connection, kInsertPayments, kPaymentValues, paymentTotal, Phase::Payments, progress,
                   [&](qint64 row, QSqlQuery& query, int at) {
                       const LegacyPayment& payment = payments[static_cast<size_t>(row)];
                       query.bindValue(at, text(payment.name));
                       query.bindValue(at + 1, text(payment.amount));
                       // The same masking as a payment taken at the desk: no
                       // whole card number reaches the database.
                       query.bindValue(
                           at + 2, text(payment.cardNumber ? Text(maskCardNumber(*payment.cardNumber)) : std::nullopt));
                       query.bindValue(at + 3, importId);
                       const std::optional<qint64> minor =
                           payment.amount ? amountMinorOfText(*payment.amount) : std::nullopt;
                       query.bindValue(at + 4, minor ? QVariant(*minor) : QVariant(QMetaType::fromType<qint64>()));
                   });

        QSqlQuery& countImport = connection.prepare(kCountImport);
        countImport.bindValue(0, accountCount);
        countImport.bindValue(1, total);
        countImport.bindValue(2, paymentTotal);
        countImport.bindValue(3, importId);
        connection.exec(countImport);

        if (accountCount > 0)
            codes.write(options.codesFolder, path, accounts, imported);
        audit::record(connection, audit::Event::Import, audit::signedIn(),
                      QStringLiteral("%1: %2 account(s), %3 booking(s), %4 payment(s) (%5)")
                          .arg(QFileInfo(path).fileName(), QString::number(accountCount), QString::number(total),
                               QString::number(paymentTotal), audit::commandLine()));
        transaction.commit();
        codes.keep();

        summary.accounts = accountCount;
        summary.bookings = total;
        summary.customers = customersMade;
        summary.payments = paymentTotal;
        summary.skipped.insert(summary.skipped.end(), takenNow.begin(), takenNow.end());
        std::sort(summary.skipped.begin(), summary.skipped.end(),
                  [](const SkippedAccount& a, const SkippedAccount& b) { return a.row < b.row; });
    });
    summary.codesFile = codes.path();
    summary.ownerMissing = !hasOwner();
    return summary;
}

} // namespace salon::access
