/*
 * Makes, checks, thins, lists and restores backups of the salon database, whether it is a SQLite
 * file (copied with VACUUM INTO and read back through its own SQLite connection) or a PostgreSQL
 * database (copied with pg_dump and read back through pg_restore). Each backup goes into a folder
 * whose file lock the process holds: first a hidden .partial file, which is checked, synced and
 * renamed, and then the older files are thinned by toThin's day, week and month rules. A JSON
 * state file in the primary folder keeps the last backup's time, path and data fingerprint, the
 * last failure and a pending mark. automaticBackup reads it to decide whether a backup is due or
 * the data unchanged, and lastStatus reads it together with a mutex-guarded failure kept in
 * memory. A restore first writes a backup of the current data; for SQLite it then puts a checked,
 * staged copy in place with one rename. Inside the file, errors travel as Fault, and the public
 * functions turn them into outcomes or messages.
 */
#include "data/backup.h"

#include "data/audit.h"
#include "data/connection.h"
#include "data/desk_lock.h"
#include "data/schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QThread>

#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>

namespace salon::data::backup {

namespace {

// A fault on the way; caught at the edge of every public function and turned
// into a sentence. Never leaves this file.
struct Fault {
    // The whole sentence as the user reads it; outer catches wrap it with the folder or database
    // it concerns, e.g. "The backup to X failed: " followed by this text.
    QString why;
};

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The system's text for an error number, decoded from the local 8-bit encoding; used where no
// plainer wording is added.
QString osText(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

// What an error number means for a backup folder, in words, with the
// system's own text after it.
QString cause(int error)
{
    // Known numbers get a plain sentence with the system's text in brackets after it, so ENOSPC
    // and EDQUOT both read "the disk is full (" plus the system text ")"; any other number returns
    // only the system's text.
    QString what;
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        what = QStringLiteral("the disk is full");
        break;
    case EFBIG:
        what = QStringLiteral("the file grew larger than that disk or the system allows");
        break;
    case EROFS:
        what = QStringLiteral("the disk is read-only");
        break;
    case EACCES:
    case EPERM:
        what = QStringLiteral("there is no permission to write there");
        break;
    case ENOENT:
    case ENOTDIR:
        what = QStringLiteral("the folder does not exist (is the disk or USB stick plugged in?)");
        break;
    case EIO:
    case ENODEV:
    case ENXIO:
        what = QStringLiteral("the disk reported an input/output error (was it unplugged?)");
        break;
    default:
        return osText(error);
    }
    return QStringLiteral("%1 (%2)").arg(what, osText(error));
}

// --- names --------------------------------------------------------------------

QString prefixOf(const Location& location)
{
    // A PostgreSQL location has no file of its own, so its prefix comes from kDefaultFileName; a
    // SQLite path such as "/srv/salon.db" gives "salon", and a name with nothing before its last
    // dot, such as ".db", keeps its whole file name ".db" so the prefix is never empty.
    if (location.kind == Location::Kind::Postgres)
        return QFileInfo(QString::fromLatin1(kDefaultFileName)).completeBaseName();
    const QString base = QFileInfo(location.sqlitePath).completeBaseName();
    return base.isEmpty() ? QFileInfo(location.sqlitePath).fileName() : base;
}

QString suffixOf(const Location& location)
{
    // "dump" marks a pg_dump custom-format file and "db" a SQLite copy; namePattern, statePath and
    // removeLeftovers all build names from it.
    return location.kind == Location::Kind::Postgres ? QStringLiteral("dump") : QStringLiteral("db");
}

QRegularExpression namePattern(const Location& location)
{
    // Matches only the names freeName gives: the escaped prefix, an 8-digit date and 6-digit time
    // (capture 1), an optional counter (capture 2) and the suffix. The anchors keep hidden
    // ".partial" files and the state file out, and escaping keeps a dot in the prefix from
    // matching any character.
    return QRegularExpression(QStringLiteral("^%1-(\\d{8}-\\d{6})(?:-(\\d+))?\\.%2$")
                                  .arg(QRegularExpression::escape(prefixOf(location)), suffixOf(location)));
}

QString stampOf(const QDateTime& when)
{
    // Second resolution in local time; two backups in the same second and folder are told apart by
    // freeName's counter, not by the stamp.
    return when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

std::optional<QDateTime> timeFromName(const Location& location, const QString& fileName)
{
    const QRegularExpressionMatch match = namePattern(location).match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    // A name that fits the pattern but holds an impossible time, such as month 13, gives an
    // invalid QDateTime and so no time; such a file is then neither listed nor thinned.
    QDateTime when = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
    if (!when.isValid())
        return std::nullopt;
    return when;
}

QString statePath(const Location& location, const QString& folder)
{
    // A hidden file named from prefix and suffix, so that databases with different names whose
    // backups share a folder keep separate state files; readState still compares the location key
    // for those that share a name.
    return QDir(folder).filePath(QStringLiteral(".%1.%2-backups.json").arg(prefixOf(location), suffixOf(location)));
}

QString locationKey(const Location& location)
{
    // Tells one database from another in the state file and in the in-memory failure: the file
    // path for SQLite, the connection URL for PostgreSQL.
    return location.kind == Location::Kind::Sqlite ? QStringLiteral("sqlite:") + location.sqlitePath
                                                   : QStringLiteral("postgresql:") + location.url;
}

// --- files ----------------------------------------------------------------------

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

void syncPath(const QString& path, bool folder)
{
    // Opens read-only and fsyncs. With `folder`, O_DIRECTORY opens the directory itself, and
    // syncing it makes a rename or a new entry inside it reach the disk.
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        throw Fault{QStringLiteral("%1 cannot be opened to sync it: %2").arg(native(path), cause(errno))};
    const int result = ::fsync(fd);
    // errno is saved right after fsync, because close() may overwrite it before the message is
    // built.
    const int error = errno;
    ::close(fd);
    if (result != 0)
        throw Fault{QStringLiteral("%1 cannot be written to the disk: %2").arg(native(path), cause(error))};
}

// Reads of the database and of the copy go through memory maps of up to this
// size: fewer copies between the kernel and SQLite's cache.
constexpr qint64 kMapBytes = qint64(1) << 30;

// Asks the kernel to start writing a file to the disk now, without waiting.
void startWriteBack(const QString& path)
{
    // Only a hint: if the open fails the function just returns, because syncPath before the rename
    // is what makes the copy durable. An offset and length of 0 ask sync_file_range for the whole
    // file.
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
}

// Creates an empty owner-only file; refuses one that is there already.
void createPrivateFile(const QString& path)
{
    // O_EXCL refuses an existing name, so no two writers ever share a .partial file, and mode 0600
    // keeps the customer data owner-only from the first byte. VACUUM INTO accepts an existing
    // empty file, so the copy keeps these permissions.
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Fault{cause(errno)};
    ::close(fd);
}

// Writes `bytes` to `path` through a temporary file and a rename, so that the
// file is either the old one or the new one.
void writeAtomically(const QString& path, const QByteArray& bytes)
{
    // The process id in the temporary name keeps two processes writing the same state file from
    // sharing one temporary.
    const QString temporary = path + QStringLiteral(".tmp-%1").arg(::getpid());
    const int fd = ::open(encoded(temporary).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Fault{cause(errno)};
    qsizetype done = 0;
    // Loops because write() may store fewer bytes than asked; `done` carries on from where the
    // last call stopped, and EINTR is simply tried again.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(encoded(temporary).constData());
            throw Fault{cause(error)};
        }
        done += n;
    }
    // The bytes are fsynced before the rename, so the new name never refers to a file whose
    // contents have not yet reached the disk.
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!synced || ::rename(encoded(temporary).constData(), encoded(path).constData()) != 0) {
        // Reports fsync's saved errno when the sync failed, else the errno of the failed rename;
        // either way the temporary file is removed and the old file stays as it was.
        const int failure = synced ? errno : error;
        ::unlink(encoded(temporary).constData());
        throw Fault{cause(failure)};
    }
}

// Makes backups/ (owner-only) when it is missing.
void ensurePrimaryFolder(const QString& folder, bool withParent)
{
    // Creates only what is missing: an existing folder returns at once, and a file of that name is
    // refused rather than replaced.
    const QFileInfo info(folder);
    if (info.isDir())
        return;
    if (info.exists())
        throw Fault{
            QStringLiteral("The backup folder %1 cannot be used: it is a file, not a folder").arg(native(folder))};
    // The user's data folder may not be there yet for a PostgreSQL desk; a
    // SQLite database's own folder is there whenever the database is.
    const QString parent = info.absolutePath();
    // `withParent` lets a PostgreSQL desk create the application's data folder itself, made
    // owner-only; the permission call's result is not checked.
    if (withParent && !QFileInfo(parent).exists()) {
        if (!QDir().mkpath(parent))
            throw Fault{QStringLiteral("The backup folder %1 cannot be created: %2").arg(native(folder), cause(errno))};
        QFile::setPermissions(parent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The folder is created owner-only; EEXIST is accepted because another desk may have created
    // it between the check above and this call.
    if (::mkdir(encoded(folder).constData(), 0700) != 0 && errno != EEXIST)
        throw Fault{QStringLiteral("The backup folder %1 cannot be created: %2").arg(native(folder), cause(errno))};
}

void requireFolder(const QString& folder)
{
    // Used for the second folder and for a chosen folder, which are never created here: a missing
    // path is reported with the ENOENT sentence, which asks whether the disk is plugged in.
    const QFileInfo info(folder);
    if (!info.exists())
        throw Fault{QStringLiteral("The backup to %1 failed: %2").arg(native(folder), cause(ENOENT))};
    if (!info.isDir())
        throw Fault{QStringLiteral("The backup to %1 failed: it is a file, not a folder").arg(native(folder))};
}

// Only one process writes backups into a folder at a time: two desks closing
// together would otherwise both write one and thin each other's.
class FolderLock {
public:
    // The lock is flock() on ".backup.lock" in the folder and lasts as long as the descriptor, so
    // the destructor's close releases it. With `wait`, it tries every 100 ms until 600,000 ms (10
    // minutes, about 6,000 tries); without it, it tries once. A busy lock or any error other than
    // EWOULDBLOCK leaves held() false instead of throwing; only a failed open throws.
    FolderLock(const QString& folder, bool wait)
    {
        const QString path = QDir(folder).filePath(QStringLiteral(".backup.lock"));
        m_fd = ::open(encoded(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            throw Fault{QStringLiteral("The backup to %1 failed: %2").arg(native(folder), cause(errno))};
        for (int waited = 0;; waited += 100) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_held = true;
                return;
            }
            // Gives up on any error other than a busy lock, when the caller does not wait, or once
            // the ten minutes are used up.
            if (errno != EWOULDBLOCK || !wait || waited >= 600000)
                return;
            QThread::msleep(100);
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // The constructor does not throw on a busy lock, so callers must test this before writing.
    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

// Removes a temporary file with the journal SQLite may have made beside it.
void removeTemporary(const QString& path)
{
    // The empty companion removes the file itself; the other three are the files SQLite may leave
    // beside a database it had open.
    for (const char* companion : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(companion));
}

// With the folder's lock held, a temporary file of an earlier backup is the
// leftover of a process that was killed: it goes.
void removeLeftovers(const Location& location, const QString& folder)
{
    const QDir dir(folder);
    // Matches ".PREFIX-*.SUFFIX.partial" and any companion ending such as "-journal". Hidden and
    // System are needed because the names start with a dot. It runs only under the folder lock, so
    // no backup still being written can match.
    const QString pattern = QStringLiteral(".%1-*.%2.partial*").arg(prefixOf(location), suffixOf(location));
    for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(dir.filePath(name));
}

// --- SQLite through its own API: a snapshot connection of the backup's own,
// usable from any thread, and VACUUM INTO with the system's error number.

class Sqlite {
public:
    // SQLITE_OPEN_NOMUTEX drops SQLite's own locking on this connection, since each Sqlite object
    // is used by one thread. The 10-second busy timeout makes a short write lock held by a desk
    // cause a wait rather than an immediate SQLITE_BUSY.
    Sqlite(const QString& path, int flags)
        : m_path(path)
    {
        const int rc = sqlite3_open_v2(encoded(path).constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // The reason is taken while the handle still exists, because sqlite3_open_v2 may hand
            // back a handle even when it fails, and its message and system errno are read from
            // that handle.
            const QString why = describe(rc);
            sqlite3_close_v2(m_db);
            throw Fault{why};
        }
        // From here on, every statement waits up to 10,000 ms for a lock held by another
        // connection before failing.
        sqlite3_busy_timeout(m_db, 10000);
    }
    ~Sqlite() { sqlite3_close_v2(m_db); }
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    // Every row of `sql` as text; `bind` is bound to its one parameter.
    QList<QStringList> rows(const QString& sql, const std::optional<QString>& bind = std::nullopt)
    {
        sqlite3_stmt* statement = nullptr;
        const QByteArray text = sql.toUtf8();
        // Every value comes back as text, and SQL NULL becomes a null QString. A failed prepare
        // throws before anything is bound, and any end of stepping other than SQLITE_DONE throws
        // after the statement is finalized.
        int rc = sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &statement, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
        QByteArray bound;
        if (bind) {
            bound = bind->toUtf8();
            // SQLITE_STATIC is enough because `bound` stays alive until sqlite3_finalize below;
            // the statement has one parameter, at index 1.
            sqlite3_bind_text(statement, 1, bound.constData(), static_cast<int>(bound.size()), SQLITE_STATIC);
        }
        QList<QStringList> result;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            QStringList row;
            const int columns = sqlite3_column_count(statement);
            for (int i = 0; i < columns; ++i) {
                const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                row << (value ? QString::fromUtf8(value, sqlite3_column_bytes(statement, i)) : QString());
            }
            result << row;
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            fail(rc);
        return result;
    }

    void exec(const QString& sql, const std::optional<QString>& bind = std::nullopt) { rows(sql, bind); }

private:
    [[noreturn]] void fail(int rc) { throw Fault{describe(rc)}; }

    // Uses the connection's own message when there is a handle. For I/O, full-disk, cannot-open
    // and read-only results that carry a system errno, it uses cause()'s plain sentence instead.
    QString describe(int rc) const
    {
        QString text = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int error = m_db ? sqlite3_system_errno(m_db) : 0;
        // Masking with 0xff drops the extended code: SQLITE_IOERR_WRITE is 778, and 778 & 0xff is
        // 10, which is SQLITE_IOERR.
        const int primary = rc & 0xff;
        if (error != 0 && (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN ||
                           primary == SQLITE_READONLY))
            text = cause(error);
        return text;
    }

    QString m_path;
    sqlite3* m_db = nullptr;
};

// --- what a salon database holds ------------------------------------------------

struct TableSpec {
    // The table name as it is spelled in SQL; lookups use it lower-cased.
    const char* name;
    // Field names a salon database must have; they are compared ignoring case.
    QStringList fields;
};

const QList<TableSpec>& salonTables()
{
    // The least a file must hold to be taken as a salon database: these three tables with at least
    // these fields. A file may have more tables or fields.
    static const QList<TableSpec> tables{
        {"users", {QStringLiteral("username"), QStringLiteral("password")}},
        {"Booking",
         {QStringLiteral("Name"), QStringLiteral("Style"), QStringLiteral("Age"), QStringLiteral("Contact")}},
        {"Payment", {QStringLiteral("Name"), QStringLiteral("Amount"), QStringLiteral("Card_no")}},
    };
    return tables;
}

// Empty when `columns` (table name, lower case -> its field names) hold the
// three tables with their fields; else what is missing.
QString missingSalonParts(const QHash<QString, QStringList>& columns)
{
    // Returns only the first gap, in the order of salonTables(). The keys of `columns` must
    // already be lower case, as both callers make them; e.g. a Booking table without Age gives
    // "its table \"Booking\" has no field \"Age\"".
    for (const TableSpec& table : salonTables()) {
        const QString name = QString::fromLatin1(table.name);
        const auto found = columns.constFind(name.toLower());
        if (found == columns.constEnd())
            return QStringLiteral("it has no table \"%1\"").arg(name);
        for (const QString& field : table.fields) {
            if (!found->contains(field, Qt::CaseInsensitive))
                return QStringLiteral("its table \"%1\" has no field \"%2\"").arg(name, field);
        }
    }
    return {};
}

// Integrity check, the three tables and a schema this release can open.
// Throws Fault with the reason.
void checkSqliteDatabase(Sqlite& db)
{
    // A sound database answers with one row, "ok"; otherwise SQLite returns one row per problem,
    // and only the first is quoted.
    const QList<QStringList> integrity = db.rows(QStringLiteral("PRAGMA integrity_check"));
    if (integrity.size() != 1 || integrity.first().value(0) != u"ok")
        throw Fault{QStringLiteral("it fails SQLite's integrity check (%1)")
                        .arg(integrity.isEmpty() ? QStringLiteral("no answer") : integrity.first().value(0))};
    QHash<QString, QStringList> columns;
    for (const QStringList& table : db.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
        QStringList fields;
        for (const QStringList& column : db.rows(QStringLiteral("SELECT name FROM pragma_table_info(?)"), table[0]))
            fields << column.value(0);
        columns.insert(table[0].toLower(), fields);
    }
    const QString missing = missingSalonParts(columns);
    if (!missing.isEmpty())
        throw Fault{QStringLiteral("it is not a salon database: %1").arg(missing)};
    // A file without a schema_version table is not checked for version. A missing or NULL maximum
    // reads as an empty text, and toInt() makes it 0.
    if (columns.contains(QStringLiteral("schema_version"))) {
        const int version =
            db.rows(QStringLiteral("SELECT MAX(\"version\") FROM \"schema_version\"")).value(0).value(0).toInt();
        if (version > schemaVersion())
            throw Fault{
                QStringLiteral("it was made by a newer release of this application (schema version %1)").arg(version)};
    }
}

// --- fingerprint: what the data is, to tell whether it changed --------------------
//
// Bookings and payments are only ever added or deleted, so their count and
// highest id change with every change; accounts also change in place (a new
// password or recovery code), so their rows are read whole (a salon has a
// handful). Independent of file times, which a checkpoint changes without a
// change of data.

using RowsFn = std::function<QList<QStringList>(const QString& sql)>;

// SHA-256 over four query results. Values end with 0x1f, rows with 0x1e and results with 0x1d, so
// results such as "1","23" and "12","3" hash differently.
QString fingerprintOf(const RowsFn& rows)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto add = [&](const QList<QStringList>& result) {
        for (const QStringList& row : result) {
            for (const QString& value : row) {
                hash.addData(value.toUtf8());
                hash.addData(QByteArrayView("\x1f", 1));
            }
            hash.addData(QByteArrayView("\x1e", 1));
        }
        hash.addData(QByteArrayView("\x1d", 1));
    };
    add(rows(QStringLiteral("SELECT COUNT(*), MAX(\"id\") FROM \"Booking\"")));
    add(rows(QStringLiteral("SELECT COUNT(*), MAX(\"id\") FROM \"Payment\"")));
    add(rows(QStringLiteral("SELECT * FROM \"users\" ORDER BY \"id\"")));
    add(rows(QStringLiteral("SELECT MAX(\"version\") FROM \"schema_version\"")));
    return QString::fromLatin1(hash.result().toHex());
}

// A PostgreSQL connection of the backup's own (never the desk's kept one, so
// that a restore's count of other sessions is right), closed again after.
class PgSession {
public:
    explicit PgSession(const Location& location)
    {
        // Each session needs its own Qt connection name, because QSqlDatabase looks connections up
        // by name; the counter is atomic because backups also run on worker threads.
        static std::atomic<int> counter{0};
        m_name = QStringLiteral("belmarro-backup-%1").arg(++counter);
        // The local QSqlDatabase copy goes out of scope at the end of the constructor, so that
        // removeDatabase in the destructor closes the connection without a copy still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        if (!db.isValid())
            throw Fault{QStringLiteral("the Qt SQL driver QPSQL is not installed")};
        configureDatabase(db, location);
        if (!db.open())
            throw Fault{QStringLiteral("the database %1 cannot be reached: %2")
                            .arg(location.display(), db.lastError().text().trimmed())};
    }
    ~PgSession() { QSqlDatabase::removeDatabase(m_name); }
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    QList<QStringList> rows(const QString& sql)
    {
        // `false` finds the connection without opening it again; a closed one then makes exec()
        // fail and throw.
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (!query.exec(sql))
            throw Fault{query.lastError().text().trimmed()};
        QList<QStringList> result;
        while (query.next()) {
            QStringList row;
            // Every value is turned into text, matching Sqlite::rows, so fingerprintOf hashes both
            // engines the same way.
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i).toString();
            result << row;
        }
        return result;
    }

private:
    QString m_name;
};

// The fingerprint of the data at `location` now; nothing when there is no
// database yet.
std::optional<QString> liveFingerprint(const Location& location)
{
    // Only a missing SQLite file gives nothing; for PostgreSQL the connection is always tried, and
    // a failure throws a Fault.
    if (location.kind == Location::Kind::Sqlite) {
        if (!QFileInfo::exists(location.sqlitePath))
            return std::nullopt;
        Sqlite db(location.sqlitePath, SQLITE_OPEN_READWRITE);
        return fingerprintOf([&](const QString& sql) { return db.rows(sql); });
    }
    PgSession session(location);
    return fingerprintOf([&](const QString& sql) { return session.rows(sql); });
}

// --- PostgreSQL tools as child processes ------------------------------------------

QString findTool(const char* name)
{
    // Searches PATH; when the tool is not there, the Fault names the client package to install.
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (found.isEmpty())
        throw Fault{QStringLiteral("%1 is not installed (Debian package postgresql-client)").arg(QLatin1String(name))};
    return found;
}

// The tools find the password in ~/.pgpass or PGPASSWORD themselves; none is
// ever put on their command line, and the URL never holds one.
QProcessEnvironment toolEnvironment()
{
    // Starts from the process's own environment, so that PGPASSWORD, PGPASSFILE and any
    // PGCONNECT_TIMEOUT already set reach the tool; otherwise it adds a 10-second connect timeout,
    // so an unreachable server fails soon.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("PGCONNECT_TIMEOUT")))
        environment.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    return environment;
}

struct ToolRun {
    // -1 when the tool crashed or was killed, whatever its exit code reads.
    int exitCode = -1;
    // The tool's standard error, trimmed, decoded from the local 8-bit encoding.
    QString errors;
};

// Runs a tool to its end (at most an hour); `onLine` sees each line of its
// standard output when given, else the output is discarded.
ToolRun runTool(const char* name, const QStringList& arguments,
                const std::function<void(const QByteArray&)>& onLine = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(toolEnvironment());
    // Without a reader, standard output goes to the null device, so a pipe nobody reads can never
    // fill and stall the tool.
    if (!onLine)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start(findTool(name), arguments);
    // The tool gets 30 s to start and then at most an hour to run; when time is up it is killed,
    // given 5 s to end, and a Fault is thrown.
    if (!process.waitForStarted(30000))
        throw Fault{QStringLiteral("%1 cannot be started: %2").arg(QLatin1String(name), process.errorString())};
    QByteArray errors;
    QDeadlineTimer deadline(3600 * 1000);
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            process.kill();
            process.waitForFinished(5000);
            throw Fault{QStringLiteral("%1 did not finish within an hour").arg(QLatin1String(name))};
        }
        if (onLine)
            process.waitForReadyRead(1000);
        else
            process.waitForFinished(1000);
        // Standard error is drained on every pass, so that a tool writing much there never blocks
        // on a full pipe.
        errors += process.readAllStandardError();
        if (onLine) {
            // Only whole lines go to `onLine` while the tool runs; a line still being written
            // waits for the next pass.
            while (process.canReadLine())
                onLine(process.readLine());
        }
    }
    errors += process.readAllStandardError();
    if (onLine) {
        while (process.canReadLine())
            onLine(process.readLine());
        // After the tool ends, a last line without a newline is passed on as it is.
        const QByteArray rest = process.readAllStandardOutput();
        if (!rest.isEmpty())
            onLine(rest);
    }
    ToolRun run;
    // A crash counts as -1 even when exitCode() would read 0, so callers that test for 0 take it
    // as a failure.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errors = QString::fromLocal8Bit(errors).trimmed();
    return run;
}

QString toolFailure(const char* name, const ToolRun& run)
{
    // Prefers the tool's own error text: "pg_dump failed: <its standard error>", and when that is
    // empty, "pg_dump failed (exit code 1)".
    return QStringLiteral("%1 failed%2")
        .arg(QLatin1String(name), run.errors.isEmpty() ? QStringLiteral(" (exit code %1)").arg(run.exitCode)
                                                       : QStringLiteral(": ") + run.errors);
}

QString unquoted(QString name)
{
    // Removes one pair of enclosing double quotes and turns doubled quotes back into one, as in
    // PostgreSQL's quoted names: "\"Booking\"" gives Booking and "\"a\"\"b\"" gives a"b. A lone
    // quote is one character long and stays as it is.
    if (name.startsWith(u'"') && name.endsWith(u'"') && name.size() >= 2)
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return name;
}

// Reads a whole custom-format dump through pg_restore (which fails on a
// truncated or damaged one) and checks the tables and fields it creates.
void checkDump(const QString& file)
{
    // pg_restore with --file=- prints the dump as an SQL script on standard output; reading all of
    // it fails on a cut-off or damaged file. The lambda works as a small state machine: inside
    // CREATE TABLE it collects field names, inside COPY it skips rows, except that it reads
    // schema_version's rows as numbers.
    QHash<QString, QStringList> columns;
    QString table; // inside CREATE TABLE ... ( ... );
    bool inCopy = false;
    bool inVersion = false;
    int version = 0;
    const ToolRun run = runTool("pg_restore", {QStringLiteral("--file=-"), file}, [&](const QByteArray& raw) {
        // Drops the trailing newline that readLine() keeps, if there is one.
        const QString line = QString::fromUtf8(raw).chopped(raw.endsWith('\n') ? 1 : 0);
        if (!table.isEmpty()) {
            // The line starting with ")" ends the table's field list.
            if (line.startsWith(u')')) {
                table.clear();
                return;
            }
            const QString trimmed = line.trimmed();
            QString field;
            // A quoted field name runs up to the next quote and keeps its quotes for unquoted();
            // an unquoted one is the first word, e.g. "Age integer," gives Age.
            if (trimmed.startsWith(u'"'))
                field = trimmed.left(trimmed.indexOf(u'"', 1) + 1);
            else
                field = trimmed.section(u' ', 0, 0);
            columns[table] << unquoted(field);
            return;
        }
        if (inCopy) {
            // "\." ends a COPY block in the script.
            if (line == u"\\.")
                inCopy = inVersion = false;
            else if (inVersion)
                version = std::max(version, line.toInt());
            return;
        }
        if (line.startsWith(QStringLiteral("CREATE TABLE ")) && line.endsWith(QStringLiteral(" ("))) {
            // "CREATE TABLE " is 13 characters and the line ends in " (", 2 more, so 15 are cut in
            // all: "CREATE TABLE public.\"Booking\" (" gives public."Booking", its last dotted
            // part gives "Booking", and lower-cased that is "booking".
            const QString qualified = line.mid(13, line.size() - 15);
            table = unquoted(qualified.section(u'.', -1)).toLower();
            // Inserts an empty list, so a table counts as present even before any of its fields
            // are read.
            columns[table];
        } else if (line.startsWith(QStringLiteral("COPY ")) && line.endsWith(QStringLiteral("FROM stdin;"))) {
            inCopy = true;
            // Only schema_version's COPY turns on version reading; all other data is skipped.
            inVersion = line.startsWith(QStringLiteral("COPY public.schema_version "));
        }
    });
    if (run.exitCode != 0)
        throw Fault{QStringLiteral("it cannot be read whole: %1").arg(toolFailure("pg_restore", run))};
    const QString missing = missingSalonParts(columns);
    if (!missing.isEmpty())
        throw Fault{QStringLiteral("it is not a salon database: %1").arg(missing)};
    if (version > schemaVersion())
        throw Fault{
            QStringLiteral("it was made by a newer release of this application (schema version %1)").arg(version)};
}

// --- one backup into one folder ----------------------------------------------------

QString freeName(const Location& location, const QString& folder, const QDateTime& now)
{
    // Tries PREFIX-stamp.SUFFIX, then PREFIX-stamp-2.SUFFIX, -3 and so on, until neither the name
    // nor its hidden ".partial" form exists in the folder.
    const QDir dir(folder);
    const QString base = prefixOf(location) + u'-' + stampOf(now);
    QString name = base + u'.' + suffixOf(location);
    for (int n = 2; QFileInfo::exists(dir.filePath(name)) ||
                    QFileInfo::exists(dir.filePath(u'.' + name + QStringLiteral(".partial")));
         ++n)
        name = base + u'-' + QString::number(n) + u'.' + suffixOf(location);
    return name;
}

// Writes one backup into `folder` (whose lock the caller holds): a hidden
// temporary file, checked and synced, then renamed to its name. On any
// failure the temporary file is removed and earlier backups are untouched.
QString writeOne(const Location& location, const QString& folder, const QDateTime& now)
{
    const QDir dir(folder);
    const QString name = freeName(location, folder, now);
    const QString finalPath = dir.filePath(name);
    const QString temporary = dir.filePath(u'.' + name + QStringLiteral(".partial"));
    const auto failed = [&](const QString& why) {
        return Fault{QStringLiteral("The backup to %1 failed: %2").arg(native(folder), why)};
    };
    // A missing SQLite file is reported before any temporary file is created, so there is nothing
    // to clean up.
    if (location.kind == Location::Kind::Sqlite && !QFileInfo::exists(location.sqlitePath))
        throw failed(QStringLiteral("there is no database at %1 yet").arg(location.display()));
    try {
        // A failure here has no temporary file to remove, so it is wrapped and thrown outside the
        // try block below.
        createPrivateFile(temporary);
    } catch (const Fault& fault) {
        throw failed(fault.why);
    }
    try {
        if (location.kind == Location::Kind::Sqlite) {
            {
                // The copy takes the source connection's synchronous setting.
                // Unsynced here, the disk writes it back while the copy is
                // checked below, and one sync before the rename makes it
                // durable: the wait for the disk and the check overlap. (The
                // setting changes nothing for the source, which is only read.)
                Sqlite source(location.sqlitePath, SQLITE_OPEN_READWRITE);
                source.exec(QStringLiteral("PRAGMA synchronous=OFF"));
                // The source is read through a memory map of up to kMapBytes.
                source.exec(QStringLiteral("PRAGMA mmap_size=%1").arg(kMapBytes));
                // VACUUM INTO writes a compacted, consistent copy of the database into the empty
                // temporary file; the path is bound as a parameter, so it needs no quoting. The
                // block ends here, closing the source before the copy is opened.
                source.exec(QStringLiteral("VACUUM INTO ?"), temporary);
            }
            startWriteBack(temporary);
            // The copy is opened read-only to check it; SQLite mapping it again reads pages the
            // write above may still have in the page cache.
            Sqlite copy(temporary, SQLITE_OPEN_READONLY);
            copy.exec(QStringLiteral("PRAGMA mmap_size=%1").arg(kMapBytes));
            // A negative cache_size is in KiB: -65536 asks for 64 MiB of cache for the integrity
            // check.
            copy.exec(QStringLiteral("PRAGMA cache_size=-65536"));
            try {
                checkSqliteDatabase(copy);
            } catch (const Fault& fault) {
                // The outer catch removes the temporary file, which is why the message can say the
                // copy was deleted.
                throw Fault{QStringLiteral("the copy was deleted because %1").arg(fault.why)};
            }
        } else {
            // Custom format is what checkDump and restorePostgres read; --no-password makes
            // pg_dump fail rather than ask for a password.
            const ToolRun run =
                runTool("pg_dump", {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                                    QStringLiteral("--file=") + temporary, QStringLiteral("--dbname=") + location.url});
            if (run.exitCode != 0)
                throw Fault{toolFailure("pg_dump", run)};
            try {
                checkDump(temporary);
            } catch (const Fault& fault) {
                throw Fault{QStringLiteral("the copy was deleted because %1").arg(fault.why)};
            }
        }
        // Synced before the rename, so the final name never points to a file whose data is not yet
        // on the disk.
        syncPath(temporary, false);
        if (::rename(encoded(temporary).constData(), encoded(finalPath).constData()) != 0)
            throw Fault{cause(errno)};
        ::chmod(encoded(finalPath).constData(), 0600);
        // Syncing the folder makes the rename itself durable.
        syncPath(folder, true);
        return finalPath;
    } catch (const Fault& fault) {
        // Removes the temporary file with any journal SQLite left beside it; files already
        // finished in the folder are not touched.
        removeTemporary(temporary);
        throw failed(fault.why);
    }
}

QList<Stamped> backupsIn(const Location& location, const QString& folder)
{
    QList<Stamped> found;
    const QDir dir(folder);
    // Only names that fit namePattern count; the time comes from the name, not from the file's
    // modification time.
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (const auto when = timeFromName(location, name))
            found.append({dir.filePath(name), *when});
    }
    return found;
}

// Thins a folder; a file that cannot be deleted stays (and is tried again
// next time).
void thinFolder(const Location& location, const QString& folder, const QDateTime& now)
{
    // A remove that fails is ignored, and the file stays until the next thinning.
    for (const QString& path : toThin(backupsIn(location, folder), now))
        QFile::remove(path);
}

// --- the state file --------------------------------------------------------------

QJsonObject readState(const Location& location)
{
    // A state file that is missing or unreadable gives an empty object, as does text that is not a
    // JSON object, so a damaged state file behaves as if no backup had been made yet.
    QFile file(statePath(location, primaryFolder(location)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
    // Another database's backups in the same folder are not this one's.
    if (state.value(QStringLiteral("location")).toString() != locationKey(location))
        return {};
    return state;
}

QString isoTime(const QDateTime& when)
{
    return when.toString(Qt::ISODate);
}

std::optional<QDateTime> timeOf(const QJsonObject& state, const char* key)
{
    // A missing or unparsable time gives nothing, rather than an invalid QDateTime.
    const QString text = state.value(QLatin1String(key)).toString();
    if (text.isEmpty())
        return std::nullopt;
    const QDateTime when = QDateTime::fromString(text, Qt::ISODate);
    return when.isValid() ? std::optional(when) : std::nullopt;
}

// The last failure of this process, for when even the state file could not be
// written (backups/ missing or read-only).
std::mutex g_failureMutex;
// Location key of the remembered failure; empty when there is none. This and the two fields below
// are read and written only under g_failureMutex.
QString g_failureKey;
QDateTime g_failedAt;
QString g_failure;

void rememberFailure(const Location& location, const QDateTime& now, const QString& why)
{
    // Keeps only the latest failure, for one location at a time.
    std::lock_guard lock(g_failureMutex);
    g_failureKey = locationKey(location);
    g_failedAt = now;
    g_failure = why;
}

void writeState(const Location& location, QJsonObject state)
{
    // The location key is written into every state file, so readState can refuse another
    // database's.
    state.insert(QStringLiteral("location"), locationKey(location));
    const QString path = statePath(location, primaryFolder(location));
    try {
        writeAtomically(path, QJsonDocument(state).toJson());
    } catch (const Fault& fault) {
        // A state file that cannot be written is only warned about: the backup itself may have
        // succeeded, and lastStatus still shows failures from memory.
        qWarning("belmarro: the backup state %s cannot be written: %s", qPrintable(native(path)),
                 qPrintable(fault.why));
    }
}

// Records an outcome of a backup into backups/ (and the second folder).
void record(const Location& location, const QDateTime& now, const Outcome& outcome, const QString& fingerprint,
            bool primaryWritten)
{
    // Rereads the file, so that the pending mark written by automaticBackup is cleared whichever
    // way the attempt ended.
    QJsonObject state = readState(location);
    state.remove(QStringLiteral("pendingSince"));
    state.remove(QStringLiteral("pendingPid"));
    if (primaryWritten) {
        state.insert(QStringLiteral("lastBackup"), isoTime(now));
        // written.first() is the primary folder's file here, because folder 0 is tried first and
        // its path is added first whenever it succeeds.
        state.insert(QStringLiteral("lastPath"), outcome.written.first());
        state.insert(QStringLiteral("fingerprint"), fingerprint);
    }
    if (outcome.failures.isEmpty()) {
        state.remove(QStringLiteral("failedAt"));
        state.remove(QStringLiteral("failure"));
    } else {
        state.insert(QStringLiteral("failedAt"), isoTime(now));
        // All failures are joined with spaces into one line, and the same text is also kept in
        // memory in case this write fails.
        state.insert(QStringLiteral("failure"), outcome.failures.join(u' '));
        rememberFailure(location, now, outcome.failures.join(u' '));
    }
    // On full success the in-memory failure is forgotten, but only when it belongs to this
    // location.
    if (outcome.failures.isEmpty()) {
        std::lock_guard lock(g_failureMutex);
        if (g_failureKey == locationKey(location))
            g_failureKey.clear();
    }
    writeState(location, state);
}

bool processAlive(qint64 pid)
{
    // Signal 0 only checks that the process exists; EPERM means it exists under another user. A
    // pid of 0 or less is never alive, since kill(0, 0) would test the process group instead.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Writes to backups/ (whose lock the caller holds) and then to the second
// folder; thins both and records the result.
Outcome writeEverywhere(const Location& location, const QDateTime& now, const QString& fingerprint)
{
    // Folder 0 is the primary folder, whose lock the caller already holds; every other folder must
    // already exist and is locked here, with the same 10-minute wait.
    Outcome outcome;
    bool primaryWritten = false;
    const QStringList targets = folders(location);
    for (int i = 0; i < targets.size(); ++i) {
        const QString& folder = targets[i];
        try {
            std::optional<FolderLock> lock;
            if (i > 0) {
                requireFolder(folder);
                lock.emplace(folder, true);
                if (!lock->held())
                    throw Fault{QStringLiteral("The backup to %1 failed: another backup is being written there")
                                    .arg(native(folder))};
            }
            removeLeftovers(location, folder);
            // A failure in one folder is collected and does not stop the next folder; thinning
            // runs only after that folder's backup succeeded.
            outcome.written << writeOne(location, folder, now);
            // Only the primary folder's backup moves lastBackup and the fingerprint in the state
            // file.
            primaryWritten = primaryWritten || i == 0;
            thinFolder(location, folder, now);
        } catch (const Fault& fault) {
            outcome.failures << fault.why;
        }
    }
    record(location, now, outcome, fingerprint, primaryWritten);
    // note() never throws, so a failed audit row cannot turn a finished backup into a failure.
    audit::note(audit::Event::Backup, outcome.message());
    return outcome;
}

Outcome failure(const QString& why)
{
    // An outcome with no written file and this one failure.
    Outcome outcome;
    outcome.failures << why;
    return outcome;
}

// --- restore, SQLite ------------------------------------------------------------

void copyFile(const QString& from, const QString& to)
{
    // Copies a backup file to a new owner-only file (O_EXCL refuses an existing one) through a 1
    // MiB buffer, retrying EINTR and short writes, and fsyncs the result. On any error the
    // destination is removed.
    const int in = ::open(encoded(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw Fault{QStringLiteral("%1 cannot be read: %2").arg(native(from), osText(errno))};
    const int out = ::open(encoded(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        throw Fault{QStringLiteral("%1 cannot be written: %2").arg(native(to), cause(error))};
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), static_cast<size_t>(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.constData() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                // A write that stores nothing without setting errno is reported as EIO, so an
                // error is always recorded.
                error = errno ? errno : EIO;
                break;
            }
            done += w;
        }
        if (error)
            break;
    }
    if (!error && ::fsync(out) != 0)
        error = errno;
    ::close(in);
    ::close(out);
    if (error) {
        ::unlink(encoded(to).constData());
        throw Fault{QStringLiteral("%1 cannot be copied to %2: %3").arg(native(from), native(to), cause(error))};
    }
}

RestoreResult refused(const QString& why)
{
    // ok is false and there is no safety backup; e.g. "Nothing was restored and nothing was
    // changed: the folder X does not exist."
    return {false, QStringLiteral("Nothing was restored and nothing was changed: %1.").arg(why), {}};
}

RestoreResult restoreSqlite(const Location& location, const QString& file, const QDateTime& now)
{
    const QString database = location.sqlitePath;
    const QFileInfo databaseInfo(database);
    if (!databaseInfo.absoluteDir().exists())
        return refused(QStringLiteral("the folder %1 does not exist").arg(native(databaseInfo.absolutePath())));
    // The exclusive desk lock must be held for the whole restore; when it is not, its own reason
    // is given and nothing is touched.
    const DeskLock desks(location, DeskLock::Mode::Exclusive);
    if (!desks.held())
        return refused(desks.why());

    // The restored copy is made and checked beside the database first, so
    // that the last step is one rename on one file system.
    const QDir folder = databaseInfo.absoluteDir();
    // Staged files are named ".FILE.restoring-PID"; with the desk lock held, any that are found
    // belong to no running restore.
    for (const QString& name : folder.entryList({u'.' + databaseInfo.fileName() + QStringLiteral(".restoring-*")},
                                                QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(name)); // left by a restore that was killed
    // The staged copy sits in the database's own folder, so the final rename replaces the file in
    // one step on one file system.
    const QString staged =
        folder.filePath(u'.' + databaseInfo.fileName() + QStringLiteral(".restoring-%1").arg(::getpid()));
    try {
        copyFile(file, staged);
        {
            // Opened read-write because the journal mode is changed below; the check comes first,
            // so a file that fails it is never changed.
            Sqlite copy(staged, SQLITE_OPEN_READWRITE);
            try {
                checkSqliteDatabase(copy);
            } catch (const Fault& fault) {
                throw Fault{QStringLiteral("%1 is not a whole salon backup: %2").arg(native(file), fault.why)};
            }
            // One self-contained file, whatever journal mode the file came with.
            copy.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        // The staged file reaches the disk before anything of the current database is touched.
        syncPath(staged, false);
    } catch (const Fault& fault) {
        removeTemporary(staged);
        return refused(fault.why);
    }

    RestoreResult result;
    if (databaseInfo.exists()) {
        try {
            const QString primary = primaryFolder(location);
            ensurePrimaryFolder(primary, location.kind == Location::Kind::Postgres);
            const FolderLock lock(primary, true);
            // The current data is backed up into the primary folder before anything changes; if
            // that fails, the restore stops here.
            result.safetyBackup = writeOne(location, primary, now);
        } catch (const Fault& fault) {
            removeTemporary(staged);
            return refused(
                QStringLiteral("the backup of the current data could not be written first. %1").arg(fault.why));
        }
        // Everything of the old database into its main file, and its -wal and
        // -shm files gone, so that nothing of the old data is laid over the
        // restored file when it is next opened.
        try {
            Sqlite old(database, SQLITE_OPEN_READWRITE);
            // TRUNCATE copies everything in the -wal file into the main file and empties it.
            old.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            const QString mode = old.rows(QStringLiteral("PRAGMA journal_mode=DELETE")).value(0).value(0);
            if (mode.compare(QStringLiteral("delete"), Qt::CaseInsensitive) != 0)
                throw Fault{QStringLiteral("another program has it open")};
        } catch (const Fault& fault) {
            removeTemporary(staged);
            return refused(QStringLiteral("the database at %1 cannot be closed for the restore: %2")
                               .arg(location.display(), fault.why));
        }
        const QFileInfo wal(database + QStringLiteral("-wal"));
        // A -wal file that still holds data after the checkpoint means someone wrote since, so the
        // restore stops rather than delete that data.
        if (wal.exists() && wal.size() > 0) {
            removeTemporary(staged);
            return refused(QStringLiteral("another program is writing to the database at %1").arg(location.display()));
        }
        // The -wal and -shm files are removed, so SQLite cannot lay the old database's pages over
        // the restored file.
        QFile::remove(database + QStringLiteral("-wal"));
        QFile::remove(database + QStringLiteral("-shm"));
    }
    // rename() replaces the database in one step; when it fails, the old file is still in place,
    // only the safety backup has been added.
    if (::rename(encoded(staged).constData(), encoded(database).constData()) != 0) {
        const int error = errno;
        removeTemporary(staged);
        return refused(QStringLiteral("%1 cannot be replaced: %2").arg(location.display(), cause(error)));
    }
    try {
        // Syncs the folder, so the rename itself reaches the disk.
        syncPath(folder.absolutePath(), true);
    } catch (const Fault&) {
        // The rename is done; only its durability before the next sync is open.
    }
    result.ok = true;
    result.message = QStringLiteral("Restored %1 into the salon database at %2.").arg(native(file), location.display());
    if (!result.safetyBackup.isEmpty())
        result.message += QStringLiteral(" The data as it was before is kept in %1.").arg(native(result.safetyBackup));
    return result;
}

// --- restore, PostgreSQL ----------------------------------------------------------

RestoreResult restorePostgres(const Location& location, const QString& file, const QDateTime& now)
{
    try {
        // The dump is read whole and checked before anything else happens.
        checkDump(file);
    } catch (const Fault& fault) {
        return refused(QStringLiteral("%1 is not a whole salon backup: %2").arg(native(file), fault.why));
    }
    try {
        PgSession session(location);
        // Counts the client connections to this database other than this session's own; background
        // server processes are not counted. The session closes at the end of this try block,
        // before pg_restore runs.
        const int others =
            session
                .rows(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                     "AND pid <> pg_backend_pid() AND backend_type = 'client backend'"))
                .value(0)
                .value(0)
                .toInt();
        if (others > 0)
            return refused(QStringLiteral("%1 other session(s) are connected to %2; close Belmarro Salon at every "
                                          "desk that uses it, then try again")
                               .arg(others)
                               .arg(location.display()));
    } catch (const Fault& fault) {
        return refused(fault.why);
    }
    RestoreResult result;
    try {
        const QString primary = primaryFolder(location);
        ensurePrimaryFolder(primary, location.kind == Location::Kind::Postgres);
        const FolderLock lock(primary, true);
        // The current data is dumped into the primary folder before pg_restore runs, and a failure
        // stops the restore.
        result.safetyBackup = writeOne(location, primary, now);
    } catch (const Fault& fault) {
        return refused(QStringLiteral("the backup of the current data could not be written first. %1").arg(fault.why));
    }
    try {
        // --single-transaction makes pg_restore undo everything when any step fails, which the
        // failure message below relies on. --clean with --if-exists drops existing objects first,
        // and --no-owner with --no-privileges keep the dump's owners and grants out.
        const ToolRun run = runTool("pg_restore", {QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                                                   QStringLiteral("--single-transaction"), QStringLiteral("--no-owner"),
                                                   QStringLiteral("--no-privileges"), QStringLiteral("--no-password"),
                                                   QStringLiteral("--dbname=") + location.url, file});
        if (run.exitCode != 0)
            throw Fault{toolFailure("pg_restore", run)};
    } catch (const Fault& fault) {
        // The safety backup's path is returned even on failure, so the caller can show it.
        return {
            false,
            QStringLiteral("The restore failed and was undone, so the data is as it was: %1. A backup of it is in %2.")
                .arg(fault.why, native(result.safetyBackup)),
            result.safetyBackup};
    }
    result.ok = true;
    result.message =
        QStringLiteral("Restored %1 into the salon database at %2. The data as it was before is kept in %3.")
            .arg(native(file), location.display(), native(result.safetyBackup));
    return result;
}

} // namespace

// --- public ---------------------------------------------------------------------

QString primaryFolder(const Location& location)
{
    // For SQLite, "backups" beside the database file; for PostgreSQL, "backups" in the
    // application's writable data folder.
    if (location.kind == Location::Kind::Sqlite)
        return QFileInfo(location.sqlitePath).absoluteDir().filePath(QStringLiteral("backups"));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("backups"));
}

QStringList folders(const Location& location)
{
    QStringList result{primaryFolder(location)};
    // A second folder may come from the environment variable named by kBackupDirEnv. A relative
    // path is made absolute against the current folder, and one that comes out the same as the
    // primary folder is dropped, so nothing is written twice.
    const QString extra = qEnvironmentVariable(kBackupDirEnv).trimmed();
    if (!extra.isEmpty()) {
        const QString absolute = QDir::cleanPath(QFileInfo(extra).absoluteFilePath());
        if (absolute != QDir::cleanPath(result.first()))
            result << absolute;
    }
    return result;
}

QStringList toThin(const QList<Stamped>& backups, const QDateTime& now)
{
    QList<Stamped> sorted = backups;
    // Newest first; equal times are ordered by path, so the result does not depend on the order of
    // the input.
    std::sort(sorted.begin(), sorted.end(),
              [](const Stamped& a, const Stamped& b) { return a.time != b.time ? a.time > b.time : a.path > b.path; });
    // Keeps every backup of the last 7 days, the newest of each ISO week for 8 weeks, the newest
    // of each month for 12 months, and always the newest of all.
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
        // Week keys use the ISO week year, so a week crossing New Year has one key: week 1 of year
        // Y gives Y*100+1.
        const qint64 weekKey = qint64(weekYear) * 100 + week;
        const qint64 monthKey = qint64(day.year()) * 100 + day.month();
        // Because the list runs newest first, the first backup seen in a week or month is that
        // period's newest; a newer one kept for the 7-day rule still counts as its week's newest.
        const bool newestOfWeek = !weeksSeen.contains(weekKey);
        const bool newestOfMonth = !monthsSeen.contains(monthKey);
        weeksSeen.insert(weekKey);
        monthsSeen.insert(monthKey);
        const QDateTime& when = sorted[i].time;
        const bool keep =
            i == 0 || when > dayLimit || (newestOfWeek && when > weekLimit) || (newestOfMonth && when > monthLimit);
        if (!keep)
            remove << sorted[i].path;
    }
    return remove;
}

QString Outcome::message() const
{
    // One "Backup written" line per file, then each failure; the text is empty when there is
    // neither.
    QStringList lines;
    for (const QString& path : written)
        lines << QStringLiteral("Backup written: %1").arg(native(path));
    lines << failures;
    return lines.join(u'\n');
}

Outcome backupNow(const Location& location, const QDateTime& now)
{
    try {
        // A missing SQLite file is reported before any folder is created or locked.
        if (location.kind == Location::Kind::Sqlite && !QFileInfo::exists(location.sqlitePath))
            throw Fault{QStringLiteral("No backup was made: there is no database at %1 yet").arg(location.display())};
        const QString primary = primaryFolder(location);
        ensurePrimaryFolder(primary, location.kind == Location::Kind::Postgres);
        // Waits up to ten minutes for another desk's backup into the same folder.
        const FolderLock lock(primary, true);
        if (!lock.held())
            throw Fault{QStringLiteral("The backup to %1 failed: another backup is being written there for too long")
                            .arg(native(primary))};
        // The data's fingerprint before the copy: a change made while the
        // copy is taken only makes the next automatic backup come sooner.
        std::optional<QString> fingerprint;
        try {
            fingerprint = liveFingerprint(location);
        } catch (const Fault& fault) {
            throw Fault{
                QStringLiteral("The backup of the salon database at %1 failed: %2").arg(location.display(), fault.why)};
        }
        // No fingerprint means no SQLite file, which was excluded above, so value_or only covers
        // that case.
        return writeEverywhere(location, now, fingerprint.value_or(QString()));
    } catch (const Fault& fault) {
        // Failures that stop before writeEverywhere are kept only in memory, for lastStatus.
        rememberFailure(location, now, fault.why);
        return failure(fault.why);
    }
}

Outcome backupNow()
{
    return backupNow(location());
}

Outcome backupTo(const Location& location, const QString& folder, const QDateTime& now)
{
    try {
        // Only this folder is written and locked: nothing is thinned and the state file is not
        // touched, so such a copy does not move lastBackup or the fingerprint.
        const QString absolute = QFileInfo(folder).absoluteFilePath();
        requireFolder(absolute);
        const FolderLock lock(absolute, true);
        removeLeftovers(location, absolute);
        Outcome outcome;
        outcome.written << writeOne(location, absolute, now);
        audit::note(audit::Event::Backup, outcome.message());
        return outcome;
    } catch (const Fault& fault) {
        return failure(fault.why);
    }
}

AutomaticResult automaticBackup(const Location& location, const QDateTime& now)
{
    AutomaticResult result;
    try {
        const QString primary = primaryFolder(location);
        ensurePrimaryFolder(primary, location.kind == Location::Kind::Postgres);
        // Does not wait: when another process holds the folder's lock, the answer is Busy at once.
        const FolderLock lock(primary, false);
        if (!lock.held()) {
            result.what = Automatic::Busy;
            return result;
        }
        QJsonObject state = readState(location);
        if (const auto last = timeOf(state, "lastBackup")) {
            // A clock set back before the last backup does not stop backups.
            if (now >= *last && last->secsTo(now) < kAutomaticSpacingSecs) {
                result.what = Automatic::NotDue;
                return result;
            }
        }
        std::optional<QString> fingerprint;
        try {
            fingerprint = liveFingerprint(location);
        } catch (const Fault& fault) {
            throw Fault{
                QStringLiteral("The backup of the salon database at %1 failed: %2").arg(location.display(), fault.why)};
        }
        // No fingerprint means there is no SQLite file yet; in either case nothing is written and
        // the state file is left as it was.
        if (!fingerprint || *fingerprint == state.value(QStringLiteral("fingerprint")).toString()) {
            result.what = Automatic::Unchanged;
            return result;
        }
        // Marks the attempt, so that a process killed before it ends leaves a
        // sign for the next start.
        state.insert(QStringLiteral("pendingSince"), isoTime(now));
        state.insert(QStringLiteral("pendingPid"), qint64(::getpid()));
        // Written before the copy starts: when the process is killed, the mark stays for
        // automaticBackupInterrupted to find.
        writeState(location, state);
        result.outcome = writeEverywhere(location, now, *fingerprint);
        // Made only when the primary folder got its backup; if only the second folder did,
        // written.first() lies outside the primary folder and the result is Failed.
        result.what = !result.outcome.written.isEmpty() && result.outcome.written.first().startsWith(primary)
                          ? Automatic::Made
                          : Automatic::Failed;
    } catch (const Fault& fault) {
        rememberFailure(location, now, fault.why);
        result.what = Automatic::Failed;
        result.outcome = failure(fault.why);
    }
    return result;
}

bool automaticBackupInterrupted(const Location& location)
{
    // Interrupted means a pending mark is left whose process is neither this one nor alive; a pid
    // later reused by another process reads as alive.
    const QJsonObject state = readState(location);
    if (!state.contains(QStringLiteral("pendingSince")))
        return false;
    const qint64 pid = state.value(QStringLiteral("pendingPid")).toInteger();
    return pid != ::getpid() && !processAlive(pid);
}

QString Status::text() const
{
    // A failure takes precedence over the last good backup, and times are shown in the locale's
    // short format.
    const QLocale locale;
    const auto shown = [&](const QDateTime& when) { return locale.toString(when, QLocale::ShortFormat); };
    if (failedAt) {
        QString line = QStringLiteral("The last backup failed (%1): %2").arg(shown(*failedAt), failure);
        if (lastBackup)
            line += QStringLiteral(" Last good backup: %1.").arg(shown(*lastBackup));
        return line;
    }
    if (lastBackup)
        return QStringLiteral("Last backup: %1").arg(shown(*lastBackup));
    return QStringLiteral("No backup has been made yet");
}

Status lastStatus(const Location& location)
{
    // Starts from the state file, then lets a newer in-memory failure for this location replace
    // the file's failure. e.g. the file says last backup at 10:00, and the memory holds a failure
    // at 11:00 that could not be written: the text shows the 11:00 failure with 10:00 as the last
    // good backup.
    const QJsonObject state = readState(location);
    Status status;
    status.lastBackup = timeOf(state, "lastBackup");
    status.lastPath = state.value(QStringLiteral("lastPath")).toString();
    status.failedAt = timeOf(state, "failedAt");
    status.failure = state.value(QStringLiteral("failure")).toString();
    std::lock_guard lock(g_failureMutex);
    if (g_failureKey == locationKey(location) && (!status.failedAt || *status.failedAt <= g_failedAt) &&
        (!status.lastBackup || *status.lastBackup <= g_failedAt)) {
        status.failedAt = g_failedAt;
        status.failure = g_failure;
    }
    return status;
}

Status lastStatus()
{
    return lastStatus(location());
}

QList<Entry> list(const Location& location)
{
    QList<Entry> entries;
    // Gathers the backups of every folder, newest first, with sizes read from the disk.
    for (const QString& folder : folders(location)) {
        for (const Stamped& found : backupsIn(location, folder))
            entries.append({found.path, found.time, QFileInfo(found.path).size()});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.time != b.time ? a.time > b.time : a.path > b.path; });
    return entries;
}

QString checkBackupFile(const Location& location, const QString& file)
{
    // Returns an empty string when the file passes, else the reason. The location's engine decides
    // how the file is read, and a SQLite file is opened read-only.
    try {
        if (location.kind == Location::Kind::Postgres) {
            checkDump(file);
        } else {
            Sqlite db(file, SQLITE_OPEN_READONLY);
            checkSqliteDatabase(db);
        }
        return {};
    } catch (const Fault& fault) {
        return fault.why;
    }
}

RestoreResult restore(const Location& location, const QString& file, const QDateTime& now)
{
    const QFileInfo info(file);
    // A missing path or a folder is refused before anything else is touched.
    if (!info.isFile())
        return refused(QStringLiteral("there is no backup file %1").arg(native(file)));
    const RestoreResult result = location.kind == Location::Kind::Postgres
                                     ? restorePostgres(location, info.absoluteFilePath(), now)
                                     : restoreSqlite(location, info.absoluteFilePath(), now);
    // Only a successful restore forgets the schema and writes an audit row; a refused one changes
    // nothing to record.
    if (result.ok) {
        forgetSchema(location); // another database now: its schema is looked at again
        audit::note(audit::Event::Restore, result.message);
    }
    return result;
}

namespace {

void report(const AutomaticResult& result)
{
    // Prints only what a person at the console needs: the outcome of a backup that was made or
    // failed, and a busy lock; NotDue and Unchanged print nothing.
    switch (result.what) {
    case Automatic::Made:
    case Automatic::Failed:
        if (!result.outcome.message().isEmpty())
            std::fprintf(stderr, "belmarro: %s\n", qPrintable(result.outcome.message()));
        break;
    case Automatic::Busy:
        std::fprintf(stderr, "belmarro: another desk is writing a backup; none is made now\n");
        break;
    case Automatic::NotDue:
    case Automatic::Unchanged:
        break;
    }
}

} // namespace

DeskBackups::DeskBackups(const Location& location)
    : m_location(location)
{
    // Does nothing unless the last automatic backup was interrupted; then it retries it at once on
    // a low-priority thread, with the same due and unchanged rules as any automatic backup.
    if (!automaticBackupInterrupted(location))
        return;
    std::fprintf(stderr, "belmarro: the last automatic backup was interrupted; writing it now\n");
    // The lambda holds its own copy of the location, so the thread does not depend on this
    // object's members.
    m_worker.reset(QThread::create([location] { report(automaticBackup(location, QDateTime::currentDateTime())); }));
    m_worker->start(QThread::LowPriority);
}

DeskBackups::~DeskBackups()
{
    // The thread is waited for, so it is never destroyed while still running.
    if (m_worker)
        m_worker->wait();
}

void DeskBackups::atExit(int patienceMs)
{
    // The retry thread is waited for first, so the backup at exit sees its result in the state
    // file and the folder lock is free.
    if (m_worker)
        m_worker->wait(); // the retried one first: the exit one then follows the same rules
    const Location location = m_location;
    m_worker.reset(QThread::create([location] { report(automaticBackup(location, QDateTime::currentDateTime())); }));
    m_worker->start();
    // e.g. with a patience of 3000 ms, a backup that takes longer gets the message below, and the
    // call then waits for it to finish anyway.
    if (m_worker->wait(QDeadlineTimer(patienceMs)))
        return;
    std::fprintf(stderr, "belmarro: the backup is still being written; it finishes in the background\n");
    m_worker->wait();
}

} // namespace salon::data::backup
