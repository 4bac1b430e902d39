/*
 * Writes and reads the audit trail: each row holds the current time, this machine's host name, an
 * optional account id, the event's text and a detail. The record taking a Connection writes inside
 * the caller's transaction, so the row commits or rolls back with the caller's change; the other
 * record opens a write transaction of its own. note opens a new connection, writes the row for the
 * account set by setSignedIn, then discards the connection and turns any failure into false. ofDay
 * reads one day's rows back, newest first.
 */
#include "data/audit.h"

#include "data/clock.h"
#include "data/connection.h"
#include "data/takings.h"
#include "data/values.h"

#include <QFileInfo>
#include <QSysInfo>

#include <atomic>

namespace salon::data::audit {

namespace {

// The five placeholders are bound by index 0 to 4 in record, in this column order.
const QString kInsert = QStringLiteral(
    "INSERT INTO \"audit\" (\"at\", \"desk\", \"account_id\", \"action\", \"detail\") VALUES (?, ?, ?, ?, ?)");

// The day's rows, newest first, with the account's stored name.
QString daySql(const Dialect& dialect)
{
    // The left join keeps rows whose account id is NULL or names no user; their name comes back
    // NULL and ofDay turns it into an empty string. Rows with the same time are ordered by id,
    // newest first.
    return QStringLiteral("SELECT %1, \"a\".\"desk\", \"u\".\"username\", \"a\".\"action\", \"a\".\"detail\" "
                          "FROM \"audit\" AS \"a\" LEFT JOIN \"users\" AS \"u\" ON \"u\".\"id\" = \"a\".\"account_id\" "
                          "WHERE \"a\".\"at\" >= ? AND \"a\".\"at\" < ? ORDER BY \"a\".\"at\" DESC, \"a\".\"id\" DESC")
        .arg(dialect.epochMsecs.arg(QStringLiteral("\"a\".\"at\"")));
}

// An atomic, so setSignedIn and signedIn need no lock between threads; note reads it to attribute
// its rows.
std::atomic<qint64> g_signedIn{0}; // 0: nobody (ids start at 1)

} // namespace

// The audit rows store these texts, not the enum, so changing a text changes only the rows written
// after it; "unknown" is returned only for a value outside the listed cases.
QString name(Event event)
{
    switch (event) {
    case Event::SignIn:
        return QStringLiteral("sign-in");
    case Event::FailedSignIn:
        return QStringLiteral("failed sign-in");
    case Event::DisabledSignIn:
        return QStringLiteral("sign-in of a disabled account");
    case Event::SignOut:
        return QStringLiteral("sign-out");
    case Event::IdleSignOut:
        return QStringLiteral("sign-out, desk left alone");
    case Event::AccountCreated:
        return QStringLiteral("account created");
    case Event::RoleChanged:
        return QStringLiteral("role changed");
    case Event::AccountDisabled:
        return QStringLiteral("account disabled");
    case Event::AccountEnabled:
        return QStringLiteral("account enabled");
    case Event::RecoveryCodeIssued:
        return QStringLiteral("recovery code issued");
    case Event::OwnerNamed:
        return QStringLiteral("owner named");
    case Event::IdleTimeChanged:
        return QStringLiteral("idle sign-out time changed");
    case Event::TakingsOpened:
        return QStringLiteral("takings opened");
    case Event::TakingsPrinted:
        return QStringLiteral("takings printed");
    case Event::TakingsSaved:
        return QStringLiteral("takings saved");
    case Event::BookingsCancelled:
        return QStringLiteral("bookings cancelled");
    case Event::ClashOverridden:
        return QStringLiteral("clash overridden");
    case Event::Backup:
        return QStringLiteral("backup");
    case Event::Restore:
        return QStringLiteral("restore");
    case Event::Import:
        return QStringLiteral("import");
    case Event::DayClosed:
        return QStringLiteral("day closed");
    case Event::DayReopened:
        return QStringLiteral("day reopened");
    case Event::ZReportPrinted:
        return QStringLiteral("Z report printed");
    case Event::ZReportSaved:
        return QStringLiteral("Z report saved");
    case Event::CustomerForgotten:
        return QStringLiteral("customer forgotten");
    case Event::GuardsRemade:
        return QStringLiteral("guards made again");
    case Event::CustomerArrived:
        return QStringLiteral("customer arrived");
    case Event::BookingDone:
        return QStringLiteral("booking done");
    case Event::NoShow:
        return QStringLiteral("no-show");
    case Event::BookingCancelled:
        return QStringLiteral("booking cancelled");
    case Event::BookedAgain:
        return QStringLiteral("booked again");
    case Event::BookingMoved:
        return QStringLiteral("booking moved");
    case Event::PaymentTaken:
        return QStringLiteral("payment");
    case Event::PaymentRefunded:
        return QStringLiteral("refund");
    }
    return QStringLiteral("unknown");
}

QString deskName()
{
    // Computed once, on the first call; an empty host name is stored as "unknown", so the desk
    // column always has a value.
    static const QString host = [] {
        const QString name = QSysInfo::machineHostName();
        return name.isEmpty() ? QStringLiteral("unknown") : name;
    }();
    return host;
}

void setSignedIn(std::optional<qint64> accountId)
{
    // No account is stored as 0; signedIn turns 0 back into none.
    g_signedIn = accountId.value_or(0);
}

std::optional<qint64> signedIn()
{
    const qint64 id = g_signedIn;
    // Any id of 0 or less reads as nobody signed in.
    return id > 0 ? std::optional(id) : std::nullopt;
}

void record(Connection& connection, Event event, std::optional<qint64> accountId, const QString& detail)
{
    // The prepared query belongs to the connection and is used again by later calls; finish
    // releases its result before that.
    QSqlQuery& insert = connection.prepare(kInsert);
    insert.bindValue(0, connection.dialect().timestamp(clock::now()));
    insert.bindValue(1, deskName());
    insert.bindValue(2, idOrNull(accountId));
    insert.bindValue(3, name(event));
    insert.bindValue(4, detail);
    connection.exec(insert);
    insert.finish();
}

void record(Event event, std::optional<qint64> accountId, const QString& detail)
{
    withConnection([&](Connection& connection) {
        WriteTransaction transaction(connection);
        record(connection, event, accountId, detail);
        transaction.commit();
    });
}

bool note(Event event, const QString& detail) noexcept
{
    try {
        const Location where = location();
        // For a SQLite file that does not exist, nothing is opened and nothing is noted.
        if (where.kind == Location::Kind::Sqlite && !QFileInfo::exists(where.sqlitePath))
            return false;
        Connection connection(where, Connection::Source::New);
        try {
            WriteTransaction transaction(connection);
            record(connection, event, signedIn(), detail);
            transaction.commit();
        } catch (...) {
            // The connection is discarded on failure too; the rethrow reaches the outer catch,
            // which returns false, so note never throws.
            connection.discard();
            throw;
        }
        connection.discard(); // closed, never kept idle
        return true;
    } catch (...) {
        return false;
    }
}

QString commandLine()
{
    // USER first, then LOGNAME; with neither set the text is just "command line".
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    return user.isEmpty() ? QStringLiteral("command line") : QStringLiteral("command line, user %1").arg(user);
}

QList<Entry> ofDay(const QDate& day)
{
    // Rows are taken from the day's start up to but not including its end.
    const DayBounds bounds = dayBounds(day);
    return withConnection([&](Connection& connection) {
        const Dialect& dialect = connection.dialect();
        QList<Entry> entries;
        for (const QVariantList& row :
             readRows(connection, daySql(dialect), {dialect.timestamp(bounds.start), dialect.timestamp(bounds.end)})) {
            Entry entry;
            // The stored milliseconds are shown in local time, whatever time zone the dialect's
            // epoch conversion worked in.
            entry.at = QDateTime::fromMSecsSinceEpoch(row.at(0).toLongLong()).toLocalTime();
            entry.desk = row.at(1).toString();
            // NULL name or detail become empty strings.
            entry.account = row.at(2).isNull() ? QString() : row.at(2).toString();
            entry.what = row.at(3).toString();
            entry.detail = row.at(4).isNull() ? QString() : row.at(4).toString();
            entries.append(entry);
        }
        return entries;
    });
}

} // namespace salon::data::audit
