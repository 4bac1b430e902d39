/*
 * Names, finds, guards and thins the backups in one folder. A backup is named
 * prefix-stamp[-n].suffix: freeName() makes such a name, timeFromName() reads the time back from
 * it, and backupsIn() collects the names that parse, which thinFolder() and list() then use. A
 * writer makes sure the folder exists (ensurePrimaryFolder, or requireFolder for a second folder)
 * and then takes FolderLock, whose hidden .backup.lock file sits beside the backups. toThin() only
 * chooses which paths go, so it can be worked out apart from the disk.
 */
#include "backup/folder.h"

#include "backup/fault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace salon::backup {

using data::Location;

namespace {

QRegularExpression namePattern(const Location& location)
{
    // The prefix is escaped because it comes from a file name, and the suffix is only ever "db" or
    // "dump". Capture 1 is the stamp (eight digits, a dash, six digits); the optional group is the
    // counter that freeName() adds.
    return QRegularExpression(QStringLiteral("^%1-(\\d{8}-\\d{6})(?:-(\\d+))?\\.%2$")
                                  .arg(QRegularExpression::escape(prefixOf(location)), suffixOf(location)));
}

QString stampOf(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

} // namespace

QString prefixOf(const Location& location)
{
    // A PostgreSQL location has no database file, so the default file's name lends the prefix.
    if (location.kind == Location::Kind::Postgres)
        return QFileInfo(QString::fromLatin1(data::kDefaultFileName)).completeBaseName();
    const QString base = QFileInfo(location.sqlitePath).completeBaseName();
    // A name such as ".db" has an empty completeBaseName(), so the whole file name becomes the
    // prefix.
    return base.isEmpty() ? QFileInfo(location.sqlitePath).fileName() : base;
}

QString suffixOf(const Location& location)
{
    return location.kind == Location::Kind::Postgres ? QStringLiteral("dump") : QStringLiteral("db");
}

std::optional<QDateTime> timeFromName(const Location& location, const QString& fileName)
{
    const QRegularExpressionMatch match = namePattern(location).match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    // A name can fit the pattern yet hold no real time, for example month 13; fromString then
    // gives an invalid time, and the file is not taken as a backup.
    QDateTime when = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
    if (!when.isValid())
        return std::nullopt;
    return when;
}

QString freeName(const Location& location, const QString& folder, const QDateTime& now)
{
    const QDir dir(folder);
    const QString base = prefixOf(location) + u'-' + stampOf(now);
    QString name = base + u'.' + suffixOf(location);
    // The first name has no counter. While it, or the hidden ".partial" file of a backup still
    // being written under it, exists, counters 2, 3, … are tried: with X.db present, X-2.db is
    // tried next.
    for (int n = 2; QFileInfo::exists(dir.filePath(name)) ||
                    QFileInfo::exists(dir.filePath(u'.' + name + QStringLiteral(".partial")));
         ++n)
        name = base + u'-' + QString::number(n) + u'.' + suffixOf(location);
    return name;
}

QString statePath(const Location& location, const QString& folder)
{
    // With prefix "Vudado" and suffix "db", this gives ".Vudado.db-backups.json".
    return QDir(folder).filePath(QStringLiteral(".%1.%2-backups.json").arg(prefixOf(location), suffixOf(location)));
}

void ensurePrimaryFolder(const QString& folder, bool withParent)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return;
    if (info.exists())
        throw Fault{
            QStringLiteral("The backup folder %1 cannot be used: it is a file, not a folder").arg(native(folder))};
    // The user's data folder may not be there yet for a PostgreSQL desk; a
    // SQLite database's own folder is there whenever the database is.
    const QString parent = info.absolutePath();
    // The parent made here is also set to owner-only, like the backups/ folder below it.
    if (withParent && !QFileInfo(parent).exists()) {
        if (!QDir().mkpath(parent))
            throw Fault{QStringLiteral("The backup folder %1 cannot be created: %2").arg(native(folder), cause(errno))};
        QFile::setPermissions(parent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // EEXIST is accepted, so a folder that another process made between the isDir() check and this
    // call does not count as a failure.
    if (::mkdir(encoded(folder).constData(), 0700) != 0 && errno != EEXIST)
        throw Fault{QStringLiteral("The backup folder %1 cannot be created: %2").arg(native(folder), cause(errno))};
}

void requireFolder(const QString& folder)
{
    const QFileInfo info(folder);
    // cause(ENOENT) gives the "does the disk exist, is the stick plugged in" wording, because this
    // folder is never created.
    if (!info.exists())
        throw Fault{QStringLiteral("The backup to %1 failed: %2").arg(native(folder), cause(ENOENT))};
    if (!info.isDir())
        throw Fault{QStringLiteral("The backup to %1 failed: it is a file, not a folder").arg(native(folder))};
}

FolderLock::FolderLock(const QString& folder, bool wait)
{
    const QString path = QDir(folder).filePath(QStringLiteral(".backup.lock"));
    m_fd = ::open(encoded(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        throw Fault{QStringLiteral("The backup to %1 failed: %2").arg(native(folder), cause(errno))};
    // With a non-blocking flock, the loop retries every 100 ms. After 6000 failed tries, waited
    // reaches 600000 (ten minutes) and the loop gives up. An error other than EWOULDBLOCK, or wait
    // being false, ends it after the first try, and held() stays false.
    for (int waited = 0;; waited += 100) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            return;
        }
        if (errno != EWOULDBLOCK || !wait || waited >= 600000)
            return;
        QThread::msleep(100);
    }
}

FolderLock::~FolderLock()
{
    // Closing the descriptor releases the flock. The lock file stays for the next writer.
    if (m_fd >= 0)
        ::close(m_fd);
}

void removeTemporary(const QString& path)
{
    // The empty companion removes the file itself.
    for (const char* companion : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(companion));
}

void removeLeftovers(const Location& location, const QString& folder)
{
    const QDir dir(folder);
    // The trailing "*" also matches the journal files that sit beside a temporary ".partial" file.
    const QString pattern = QStringLiteral(".%1-*.%2.partial*").arg(prefixOf(location), suffixOf(location));
    for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(dir.filePath(name));
}

QList<Stamped> backupsIn(const Location& location, const QString& folder)
{
    QList<Stamped> found;
    const QDir dir(folder);
    // Without QDir::Hidden, the dot-named state, lock and partial files are not listed.
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (const auto when = timeFromName(location, name))
            found.append({dir.filePath(name), *when});
    }
    return found;
}

void thinFolder(const Location& location, const QString& folder, const QDateTime& now)
{
    for (const QString& path : toThin(backupsIn(location, folder), now))
        QFile::remove(path);
}

// --- public ---------------------------------------------------------------------

QString primaryFolder(const Location& location)
{
    if (location.kind == Location::Kind::Sqlite)
        return QFileInfo(location.sqlitePath).absoluteDir().filePath(QStringLiteral("backups"));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("backups"));
}

QStringList folders(const Location& location)
{
    QStringList result{primaryFolder(location)};
    // The extra folder is kept only when it resolves to a path other than the primary one.
    const QString extra = qEnvironmentVariable(kBackupDirEnv).trimmed();
    if (!extra.isEmpty()) {
        const QString absolute = QDir::cleanPath(QFileInfo(extra).absoluteFilePath());
        if (absolute != QDir::cleanPath(result.first()))
            result << absolute;
    }
    return result;
}

// Sorts newest first, with ties broken by path. Each backup is kept when it is the newest of all,
// or less than 7 days old, or the newest of its ISO week and under 8 weeks old, or the newest of
// its month and under 12 months old. Every backup marks its week and month as seen, even one kept
// only for its age.
QStringList toThin(const QList<Stamped>& backups, const QDateTime& now)
{
    QList<Stamped> sorted = backups;
    std::sort(sorted.begin(), sorted.end(),
              [](const Stamped& a, const Stamped& b) { return a.time != b.time ? a.time > b.time : a.path > b.path; });
    const QDateTime dayLimit = now.addDays(-7);
    const QDateTime weekLimit = now.addDays(-7 * 8);
    const QDateTime monthLimit = now.addMonths(-12);
    QSet<qint64> weeksSeen;
    QSet<qint64> monthsSeen;
    QStringList remove;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const QDate day = sorted[i].time.date();
        int weekYear = 0;
        const int week = day.weekNumber(&weekYear);
        // The ISO week-year is used rather than the calendar year, so a late-December day that
        // falls in week 1 gets the key of the following year's week 1.
        const qint64 weekKey = qint64(weekYear) * 100 + week;
        const qint64 monthKey = qint64(day.year()) * 100 + day.month();
        const bool newestOfWeek = !weeksSeen.contains(weekKey);
        const bool newestOfMonth = !monthsSeen.contains(monthKey);
        weeksSeen.insert(weekKey);
        monthsSeen.insert(monthKey);
        const QDateTime& when = sorted[i].time;
        // Example: three backups in one week, all 20 days old. The newest is the newest of its
        // week and stays; the other two go unless one of them is the newest of a month.
        const bool keep =
            i == 0 || when > dayLimit || (newestOfWeek && when > weekLimit) || (newestOfMonth && when > monthLimit);
        if (!keep)
            remove << sorted[i].path;
    }
    return remove;
}

// Merges every folder's backups into one list in toThin()'s order, newest first. Sizes are read at
// the moment of listing.
QList<Entry> list(const Location& location)
{
    QList<Entry> entries;
    for (const QString& folder : folders(location)) {
        for (const Stamped& found : backupsIn(location, folder))
            entries.append({found.path, found.time, QFileInfo(found.path).size()});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.time != b.time ? a.time > b.time : a.path > b.path; });
    return entries;
}

} // namespace salon::backup
