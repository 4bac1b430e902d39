#include "cli/command.h"

#include "data/settings.h"

#include <QFileInfo>

namespace salon::cli {

QString Command::check(const Arguments& arguments) const
{
    const int allowed = positional() ? 1 : 0;
    if (arguments.positional.size() > allowed)
        return QStringLiteral("Unexpected argument: %1").arg(arguments.positional.last());
    return {};
}

QString Command::checkAbsent(const Arguments& arguments) const
{
    QStringList given;
    for (const QCommandLineOption& own : ownOptions()) {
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
    if (where.kind == data::Location::Kind::Sqlite && !QFileInfo::exists(where.sqlitePath)) {
        console.err() << "There is no salon database at " << where.display() << '.' << Qt::endl;
        return false;
    }
    return true;
}

} // namespace salon::cli
