/*
 * Implements the account commands: run() checks the arguments before it creates an application
 * object, refuses to go on when a SQLite database file is absent, and then runs one command,
 * checking make-owner first, then accounts, then audit. Each command talks to the data layer and
 * writes to stdout or stderr through function-local streams. Results are the exit codes of Status:
 * 0 done, 1 failed, 2 usage. A data::DatabaseError from any command is printed as one line and
 * becomes Failed.
 */
#include "app/account_commands.h"

#include "data/accounts.h"
#include "data/audit.h"
#include "data/desk_lock.h"
#include "data/error.h"
#include "data/settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace salon::app {

namespace {

enum Status { Done = 0, Failed = 1, Usage = 2 };

QTextStream& out()
{
    // Built on first use and shared by every later call, so all output goes through one stream.
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// A command reads or changes the salon's data; it never starts an empty
// database. Empty when there is one to use, else why not.
QString missingDatabase()
{
    // Only a SQLite location is checked here, because it is a file that can simply be absent;
    // other kinds give an empty answer, and an unreachable server shows up later as a
    // DatabaseError.
    const data::Location where = data::location();
    if (where.kind == data::Location::Kind::Sqlite && !QFileInfo::exists(where.sqlitePath))
        return QStringLiteral("There is no salon database at %1.").arg(where.display());
    return {};
}

QString shown(const std::optional<QDateTime>& at, const QString& none)
{
    // Stored times are shown in local time to the minute, e.g. "2024-03-05 14:07"; an absent time
    // gives the caller's word for it.
    return at ? at->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : none;
}

QString padded(const QString& text, qsizetype width)
{
    return text.leftJustified(width, u' ');
}

int makeOwner(const QString& name)
{
    // Waits for a restore that is running, as every desk does.
    const data::DeskLock desk(data::location(), data::DeskLock::Mode::Shared);
    // A busy desk lock is reported with its reason and nothing is changed.
    if (desk.busy()) {
        err() << desk.why() << Qt::endl;
        return Failed;
    }
    const data::MadeOwner made = data::makeOwner(name);
    // Every enumerator returns inside the switch; the final return only covers a value outside the
    // enum.
    switch (made.result) {
    case data::MakeOwnerResult::NotFound:
        err() << "No account is named \"" << name << "\"; nothing was changed." << Qt::endl;
        return Failed;
    case data::MakeOwnerResult::AlreadyOwner:
        out() << '"' << made.name << "\" is an owner already." << Qt::endl;
        return Done;
    case data::MakeOwnerResult::Made:
        out() << '"' << made.name << "\" is now an owner of the salon." << Qt::endl;
        return Done;
    }
    return Failed;
}

int listAccounts()
{
    const QList<data::Account> accounts = data::accounts();
    if (accounts.isEmpty()) {
        out() << "No accounts yet." << Qt::endl;
        return Done;
    }
    // Starts at 4, the width of the "NAME" heading, so the heading always fits; with the names
    // "Ann" and "Josephine" the column becomes 9 wide.
    qsizetype nameWidth = 4;
    for (const data::Account& account : accounts)
        nameWidth = std::max(nameWidth, account.name.size());
    out() << padded(QStringLiteral("NAME"), nameWidth) << "  ROLE   STATE     CREATED           LAST SIGN-IN"
          << Qt::endl;
    for (const data::Account& account : accounts) {
        // The fixed widths fit the longest value of each column: 8 for "disabled" and 16 for
        // "yyyy-MM-dd HH:mm", which is also longer than "not recorded".
        out() << padded(account.name, nameWidth) << "  " << padded(data::roleName(account.role), 5) << "  "
              << padded(account.active ? QStringLiteral("active") : QStringLiteral("disabled"), 8) << "  "
              << padded(shown(account.created, QStringLiteral("not recorded")), 16) << "  "
              << shown(account.lastSignIn, QStringLiteral("never")) << Qt::endl;
    }
    // Printed after the table, so a salon without an owner sees the command that names one.
    if (!data::hasOwner())
        out() << "The salon has no owner yet: name one with belmarro --make-owner NAME" << Qt::endl;
    return Done;
}

// "YYYY-MM-DD" exactly, and a day that exists.
std::optional<QDate> parseDay(const QString& text)
{
    // The pattern rejects any text that is not four, two and two digits; QDate then rejects days
    // that do not exist, such as 2023-02-30.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(text, Qt::ISODate);
    return day.isValid() ? std::optional(day) : std::nullopt;
}

int showAudit(const QDate& day)
{
    const QList<data::audit::Entry> entries = data::audit::ofDay(day);
    if (entries.isEmpty()) {
        out() << "Nothing in the audit trail on " << day.toString(Qt::ISODate) << '.' << Qt::endl;
        return Done;
    }
    for (const data::audit::Entry& entry : entries) {
        out() << entry.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << "  " << entry.desk << "  "
              << (entry.account.isEmpty() ? QStringLiteral("-") : entry.account) << "  " << entry.what;
        if (!entry.detail.isEmpty())
            out() << "  " << entry.detail;
        out() << Qt::endl;
    }
    return Done;
}

} // namespace

AccountCommands::AccountCommands()
    : m_makeOwner(QStringLiteral("make-owner"),
                  QStringLiteral("Make the account with this name an owner of the salon (and let it sign in again if "
                                 "it was disabled), and exit. For a database that has no owner yet."),
                  QStringLiteral("name"))
    , m_accounts(QStringLiteral("accounts"),
                 QStringLiteral("List the accounts with their role, state and last sign-in, and exit."))
    , m_audit(QStringLiteral("audit"),
              QStringLiteral("Print the audit trail of a day (today, or the day given as YYYY-MM-DD), newest first, "
                             "and exit."))
{
}

void AccountCommands::addTo(QCommandLineParser& parser) const
{
    for (const QCommandLineOption* option : {&m_makeOwner, &m_accounts, &m_audit})
        parser.addOption(*option);
}

int AccountCommands::given(const QCommandLineParser& parser) const
{
    // Each set option counts as one, so "--accounts --audit" gives 2.
    return int(parser.isSet(m_makeOwner)) + int(parser.isSet(m_accounts)) + int(parser.isSet(m_audit));
}

bool AccountCommands::takesPositional(const QCommandLineParser& parser) const
{
    return parser.isSet(m_audit);
}

std::optional<int> AccountCommands::run(const QCommandLineParser& parser, int& argc, char** argv) const
{
    // Returning nothing tells the caller that none of these commands was asked for.
    if (given(parser) == 0)
        return std::nullopt;
    std::optional<QDate> day;
    if (parser.isSet(m_audit)) {
        const QStringList days = parser.positionalArguments();
        if (days.size() > 1) {
            err() << "--audit takes at most one day (YYYY-MM-DD)." << Qt::endl;
            return Usage;
        }
        // With no positional argument the day is today, which is always valid; only a given text
        // can fail, so the error below can safely read days.first().
        day = days.isEmpty() ? std::optional(QDate::currentDate()) : parseDay(days.first());
        if (!day) {
            err() << "Not a day: \"" << days.first() << "\". Give it as YYYY-MM-DD, e.g. "
                  << QDate::currentDate().toString(Qt::ISODate) << '.' << Qt::endl;
            return Usage;
        }
    }
    // A name made only of spaces counts as missing; the same trimmed name is passed to makeOwner.
    if (parser.isSet(m_makeOwner) && parser.value(m_makeOwner).trimmed().isEmpty()) {
        err() << "--make-owner needs the account's name." << Qt::endl;
        return Usage;
    }

    // Created only after the usage checks pass, and kept alive until run returns, so every data
    // call below runs with an application object in place.
    QCoreApplication app(argc, argv);
    if (const QString missing = missingDatabase(); !missing.isEmpty()) {
        err() << missing << Qt::endl;
        return Failed;
    }
    try {
        // The order decides which command runs when several are set: make-owner, then accounts,
        // then the audit, whose day was set above.
        if (parser.isSet(m_makeOwner))
            return makeOwner(parser.value(m_makeOwner).trimmed());
        if (parser.isSet(m_accounts))
            return listAccounts();
        return showAudit(*day);
    } catch (const data::DatabaseError& error) {
        // One line, also where the driver's text runs over several.
        err() << error.description().simplified() << Qt::endl;
        return Failed;
    }
}

} // namespace salon::app
