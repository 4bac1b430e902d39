/*
 * Holds the default checks every command inherits, the database guards a command calls before
 * touching data, and the day parsing shared by the commands that take a day. check() refuses
 * surplus positional arguments. checkAbsent() refuses a command's own options given without the
 * command itself. requireDatabase() refuses a missing SQLite file, and openAsDesk() first applies
 * it and then takes the desk lock in shared mode.
 */
#include "cli/command.h"

#include "data/settings.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace salon::cli {

QString Command::check(const Arguments& arguments) const
{
    // A command declares at most one positional argument, so the limit is 1 or 0; a surplus is
    // reported by its last argument.
    const int allowed = positional() ? 1 : 0;
    if (arguments.positional.size() > allowed)
        return QStringLiteral("Unexpected argument: %1").arg(arguments.positional.last());
    return {};
}

QString Command::checkAbsent(const Arguments& arguments) const
{
    QStringList given;
    for (const QCommandLineOption& own : ownOptions()) {
        // Compares each option's first name without dashes, as parse() stores them; --csv alone
        // with --customers gives "--csv goes with --customers.".
        if (arguments.isSet(own.names().constFirst()))
            given << QStringLiteral("--") + own.names().constFirst();
    }
    if (given.isEmpty())
        return {};
    return QStringLiteral("%1 %2 with --%3.")
        .arg(given.join(QStringLiteral(" and ")), given.size() == 1 ? QStringLiteral("goes") : QStringLiteral("go"),
             name());
}

bool Command::requireDatabase(Console& console)
{
    const data::Location where = data::location();
    // Only a SQLite location is checked for its file; any other kind passes here, and a failure to
    // reach it surfaces when the command queries.
    if (where.kind == data::Location::Kind::Sqlite && !QFileInfo::exists(where.sqlitePath)) {
        console.err() << "There is no salon database at " << where.display() << '.' << Qt::endl;
        return false;
    }
    return true;
}

bool Command::openAsDesk(Console& console, std::optional<backup::DeskLock>& desk)
{
    if (!requireDatabase(console))
        return false;
    // The shared lock lives in the caller's optional, so it is held until that optional is
    // destroyed; busy() reports that it could not be had.
    desk.emplace(data::location(), backup::DeskLock::Mode::Shared);
    if (desk->busy()) {
        console.err() << desk->why() << Qt::endl;
        return false;
    }
    return true;
}

std::optional<QDate> parseDay(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // The shape test insists on exactly four, two and two digits; isValid() then refuses a day
    // that does not exist, such as a 30th of February.
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        return std::nullopt;
    return day;
}

QString notADay(const QString& text)
{
    return QStringLiteral("Not a day: \"%1\". Give it as YYYY-MM-DD, e.g. %2.")
        .arg(text, QDate::currentDate().toString(Qt::ISODate));
}

} // namespace salon::cli
