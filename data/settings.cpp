/*
 * Works out where the salon database lives and keeps that one location for the whole process.
 * resolveLocation tries the --database value, then the environment variable, then a SQLite file in
 * the user's application data folder; parseLocation turns a path or URL into a Location.
 * setLocation stores a location under a mutex, and location() hands out a copy, resolving one from
 * the environment on its first call if none was set. The failures raised here are DatabaseError
 * with errnum::BadLocation.
 */
#include "data/settings.h"

#include "data/connection.h"
#include "data/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <mutex>
#include <optional>

namespace salon::data {

namespace {

// Guards g_location, which stays empty until setLocation or the first location() call fills it.
std::mutex g_locationMutex;
std::optional<Location> g_location;

// The user's data folder holds customers' names and contacts and the password
// hashes: a folder made here is readable by its owner only. One that exists
// keeps the permissions it has.
bool makePrivateFolder(const QString& folder)
{
    if (QFileInfo::exists(folder))
        return true;
    if (!QDir().mkpath(folder))
        return false;
    // Only the last folder gets owner-only permissions; any parents that mkpath creates keep the
    // system's defaults.
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

Location defaultLocation()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        throw DatabaseError(errnum::BadLocation,
                            QStringLiteral("Cannot find a folder for the salon database: the system names "
                                           "no application data folder"));
    if (!makePrivateFolder(folder))
        throw DatabaseError(
            errnum::BadLocation,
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

QString Location::key() const
{
    return kind == Kind::Sqlite ? QStringLiteral("sqlite:") + sqlitePath : QStringLiteral("postgresql:") + url;
}

Location parseLocation(const QString& pathOrUrl)
{
    const QString text = pathOrUrl.trimmed();
    // Text made only of white space counts as empty here.
    if (text.isEmpty())
        throw DatabaseError(errnum::BadLocation,
                            QStringLiteral("The salon database location is empty: give a file path or a "
                                           "postgresql:// URL"));
    // A scheme is a letter, then letters, digits, '+', '.' or '-', then "://". A Windows path like
    // "C:\salon.db" has no "://", so it is read as a file path.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
    const QRegularExpressionMatch match = scheme.match(text);
    Location location;
    if (match.hasMatch()) {
        const QString name = match.captured(1).toLower();
        if (name != u"postgresql" && name != u"postgres")
            throw DatabaseError(
                errnum::BadLocation,
                QStringLiteral("Cannot use the database URL %1: only postgresql:// URLs and file paths are "
                               "understood")
                    .arg(text));
        // The parsed parameters are thrown away; the URL is stored exactly as it was written.
        postgresParams(text); // refuses a password and anything it cannot read
        location.kind = Location::Kind::Postgres;
        location.url = text;
        return location;
    }
    location.kind = Location::Kind::Sqlite;
    // A relative path is made absolute against the current folder now, so key() names the same
    // file however it was written.
    location.sqlitePath = QFileInfo(text).absoluteFilePath();
    return location;
}

Location resolveLocation(const std::optional<QString>& databaseOption)
{
    if (databaseOption)
        return parseLocation(*databaseOption);
    const QString fromEnvironment = qEnvironmentVariable(kDatabaseEnv);
    // A variable holding only white space falls through to the default file instead of being
    // refused as empty.
    if (!fromEnvironment.trimmed().isEmpty())
        return parseLocation(fromEnvironment);
    return defaultLocation();
}

void setLocation(const Location& location)
{
    std::lock_guard lock(g_locationMutex);
    g_location = location;
}

Location location()
{
    std::lock_guard lock(g_locationMutex);
    // If resolving throws, g_location stays empty, so the next call tries again.
    if (!g_location)
        g_location = resolveLocation(std::nullopt);
    return *g_location;
}

} // namespace salon::data
