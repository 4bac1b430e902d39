#include "data/settings.h"

#include "data/connection.h"
#include "data/error.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <mutex>
#include <optional>

namespace salon::data {

namespace {

std::mutex g_locationMutex;
std::optional<Location> g_location;

Location defaultLocation()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        throw Error(errnum::BadLocation, QStringLiteral("Cannot find a folder for the salon database: the system names "
                                                        "no application data folder"));
    if (!QDir().mkpath(folder))
        throw Error(errnum::BadLocation,
                    QStringLiteral("Cannot open the salon database at %1: the folder %2 cannot be created")
                        .arg(QDir::toNativeSeparators(QDir(folder).filePath(QString::fromLatin1(kDefaultFileName))),
                             QDir::toNativeSeparators(folder)));
    Location location;
    location.kind = Location::Kind::Sqlite;
    location.sqlitePath = QDir(folder).absoluteFilePath(QString::fromLatin1(kDefaultFileName));
    return location;
}

} // namespace

QString Location::display() const
{
    return kind == Kind::Sqlite ? QDir::toNativeSeparators(sqlitePath) : url;
}

Location parseLocation(const QString& pathOrUrl)
{
    const QString text = pathOrUrl.trimmed();
    if (text.isEmpty())
        throw Error(errnum::BadLocation, QStringLiteral("The salon database location is empty: give a file path or a "
                                                        "postgresql:// URL"));
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
    const QRegularExpressionMatch match = scheme.match(text);
    Location location;
    if (match.hasMatch()) {
        const QString name = match.captured(1).toLower();
        if (name != u"postgresql" && name != u"postgres")
            throw Error(errnum::BadLocation,
                        QStringLiteral("Cannot use the database URL %1: only postgresql:// URLs and file paths are "
                                       "understood")
                            .arg(text));
        postgresParams(text); // refuses a password and anything it cannot read
        location.kind = Location::Kind::Postgres;
        location.url = text;
        return location;
    }
    location.kind = Location::Kind::Sqlite;
    location.sqlitePath = QFileInfo(text).absoluteFilePath();
    return location;
}

Location resolveLocation(const QStringList& arguments)
{
    const QString option = QStringLiteral("--database");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == option) {
            if (i + 1 >= arguments.size())
                throw Error(errnum::BadLocation, QStringLiteral("--database needs a file path or a postgresql:// URL"));
            return parseLocation(arguments.at(i + 1));
        }
        if (argument.startsWith(option + u'='))
            return parseLocation(argument.mid(option.size() + 1));
    }
    const QString fromEnvironment = qEnvironmentVariable(kDatabaseEnv);
    if (!fromEnvironment.trimmed().isEmpty())
        return parseLocation(fromEnvironment);
    return defaultLocation();
}

void setLocation(const Location& location)
{
    std::lock_guard lock(g_locationMutex);
    g_location = location;
}

const Location& location()
{
    std::lock_guard lock(g_locationMutex);
    if (!g_location)
        g_location = resolveLocation({});
    return *g_location;
}

} // namespace salon::data
