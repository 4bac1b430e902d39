#include "backup/snapshot.h"

#include "backup/fault.h"
#include "backup/folder.h"
#include "base/files.h"
#include "data/connection.h"
#include "data/schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>

namespace salon::backup {

using data::Location;

namespace {

// Reads of the database and of the copy go through memory maps of up to this
// size: fewer copies between the kernel and SQLite's cache.
constexpr qint64 kMapBytes = qint64(1) << 30;

// A dump or a restore may take this long before it is given up.
constexpr std::chrono::hours kToolLimit{1};

// Asks the kernel to start writing a file to the disk now, without waiting.
void startWriteBack(const QString& path)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
}

void syncOrFail(const QString& path, bool folder)
{
    const base::Result<> synced = base::syncPath(path, folder);
    if (!synced)
        throw Fault{QStringLiteral("%1 cannot be written to the disk: %2")
                        .arg(native(path), cause(synced.failure().systemError))};
}

// --- what a salon database holds ------------------------------------------------

struct TableSpec {
    const char* name;
    QStringList fields;
};

const QList<TableSpec>& salonTables()
{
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

void refuseNewerVersion(int version)
{
    if (version > data::schemaVersion())
        throw Fault{
            QStringLiteral("it was made by a newer release of this application (schema version %1)").arg(version)};
}

// --- fingerprint: what the data is, to tell whether it changed --------------------
//
// Bookings and payments are only ever added or deleted, so their count and
// highest id change with every change; accounts also change in place (a new
// password or recovery code), so their rows are read whole (a salon has a
// handful). Independent of file times, which a checkpoint changes without a
// change of data.

using RowsFn = std::function<QList<QStringList>(const QString& sql)>;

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

QString unquoted(QString name)
{
    if (name.startsWith(u'"') && name.endsWith(u'"') && name.size() >= 2)
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return name;
}

} // namespace

// --- SQLite ----------------------------------------------------------------------

Sqlite::Sqlite(const QString& path, int flags)
{
    const int rc = sqlite3_open_v2(encoded(path).constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = describe(rc);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw Fault{why};
    }
    sqlite3_busy_timeout(m_db, 10000);
}

Sqlite::~Sqlite()
{
    sqlite3_close_v2(m_db);
}

QList<QStringList> Sqlite::rows(const QString& sql, const std::optional<QString>& bind)
{
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &statement, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    QByteArray bound;
    if (bind) {
        bound = bind->toUtf8();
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

void Sqlite::fail(int rc) const
{
    throw Fault{describe(rc)};
}

QString Sqlite::describe(int rc) const
{
    QString text = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const int error = m_db ? sqlite3_system_errno(m_db) : 0;
    const int primary = rc & 0xff;
    if (error != 0 &&
        (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY))
        text = cause(error);
    return text;
}

void checkSqliteDatabase(Sqlite& db)
{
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
    if (columns.contains(QStringLiteral("schema_version")))
        refuseNewerVersion(
            db.rows(QStringLiteral("SELECT MAX(\"version\") FROM \"schema_version\"")).value(0).value(0).toInt());
}

// --- PostgreSQL ---------------------------------------------------------------------

PgSession::PgSession(const Location& location)
{
    static std::atomic<int> counter{0};
    m_name = QStringLiteral("belmarro-backup-%1").arg(++counter);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    if (!db.isValid())
        throw Fault{QStringLiteral("the Qt SQL driver QPSQL is not installed")};
    data::configureDatabase(db, location);
    if (!db.open())
        throw Fault{QStringLiteral("the database %1 cannot be reached: %2")
                        .arg(location.display(), db.lastError().text().trimmed())};
}

PgSession::~PgSession()
{
    QSqlDatabase::removeDatabase(m_name);
}

QList<QStringList> PgSession::rows(const QString& sql)
{
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    if (!query.exec(sql))
        throw Fault{query.lastError().text().trimmed()};
    QList<QStringList> result;
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i).toString();
        result << row;
    }
    return result;
}

base::ToolRun runPgTool(const char* name, const QStringList& arguments, base::ChildTool::Output output,
                        const base::ChildTool::LineReader& onLine)
{
    const QString tool = QLatin1String(name);
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        throw Fault{QStringLiteral("%1 is not installed (Debian package postgresql-client)").arg(tool)};
    // The tools find the password in ~/.pgpass or PGPASSWORD themselves; none
    // is ever put on their command line, and the URL never holds one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("PGCONNECT_TIMEOUT")))
        environment.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    base::ToolRun run = base::runTool(program, arguments, environment, output, kToolLimit, onLine);
    if (run.end == base::ToolRun::End::NotStarted)
        throw Fault{QStringLiteral("%1 cannot be started: %2").arg(tool, run.startError)};
    if (run.end == base::ToolRun::End::TimedOut)
        throw Fault{QStringLiteral("%1 did not finish within an hour").arg(tool)};
    return run;
}

QString toolFailure(const char* name, const base::ToolRun& run)
{
    const QString errors = QString::fromLocal8Bit(run.errors).trimmed();
    return QStringLiteral("%1 failed%2")
        .arg(QLatin1String(name),
             errors.isEmpty() ? QStringLiteral(" (exit code %1)").arg(run.exitCode) : QStringLiteral(": ") + errors);
}

DumpContents checkDump(const QString& file)
{
    QHash<QString, QStringList> columns;
    QString table; // inside CREATE TABLE ... ( ... );
    bool inCopy = false;
    bool inVersion = false;
    int version = 0;
    const auto readLine = [&](const QByteArray& raw) {
        const QString line = QString::fromUtf8(raw).chopped(raw.endsWith('\n') ? 1 : 0);
        if (!table.isEmpty()) {
            if (line.startsWith(u')')) {
                table.clear();
                return;
            }
            const QString trimmed = line.trimmed();
            // A table's CHECK constraint ("CONSTRAINT users_role_check CHECK
            // (...)") is no column.
            if (trimmed.startsWith(QStringLiteral("CONSTRAINT ")))
                return;
            QString field;
            if (trimmed.startsWith(u'"'))
                field = trimmed.left(trimmed.indexOf(u'"', 1) + 1);
            else
                field = trimmed.section(u' ', 0, 0);
            columns[table] << unquoted(field);
            return;
        }
        if (inCopy) {
            if (line == u"\\.")
                inCopy = inVersion = false;
            else if (inVersion)
                version = std::max(version, line.toInt());
            return;
        }
        if (line.startsWith(QStringLiteral("CREATE TABLE ")) && line.endsWith(QStringLiteral(" ("))) {
            const QString qualified = line.mid(13, line.size() - 15);
            table = unquoted(qualified.section(u'.', -1)).toLower();
            columns[table];
        } else if (line.startsWith(QStringLiteral("COPY ")) && line.endsWith(QStringLiteral("FROM stdin;"))) {
            inCopy = true;
            inVersion = line.startsWith(QStringLiteral("COPY public.schema_version "));
        }
    };
    const base::ToolRun run =
        runPgTool("pg_restore", {QStringLiteral("--file=-"), file}, base::ChildTool::Output::Lines, readLine);
    if (run.exitCode != 0)
        throw Fault{QStringLiteral("it cannot be read whole: %1").arg(toolFailure("pg_restore", run))};
    const QString missing = missingSalonParts(columns);
    if (!missing.isEmpty())
        throw Fault{QStringLiteral("it is not a salon database: %1").arg(missing)};
    refuseNewerVersion(version);
    return {columns, version};
}

std::optional<QString> liveFingerprint(const Location& location)
{
    if (location.kind == Location::Kind::Sqlite) {
        if (!QFileInfo::exists(location.sqlitePath))
            return std::nullopt;
        Sqlite db(location.sqlitePath, SQLITE_OPEN_READWRITE);
        return fingerprintOf([&](const QString& sql) { return db.rows(sql); });
    }
    PgSession session(location);
    return fingerprintOf([&](const QString& sql) { return session.rows(sql); });
}

// --- one backup into one folder ----------------------------------------------------

QString writeOne(const Location& location, const QString& folder, const QDateTime& now)
{
    const QDir dir(folder);
    const QString name = freeName(location, folder, now);
    const QString finalPath = dir.filePath(name);
    const QString temporary = dir.filePath(u'.' + name + QStringLiteral(".partial"));
    const auto failed = [&](const QString& why) {
        return Fault{QStringLiteral("The backup to %1 failed: %2").arg(native(folder), why)};
    };
    if (location.kind == Location::Kind::Sqlite && !QFileInfo::exists(location.sqlitePath))
        throw failed(QStringLiteral("there is no database at %1 yet").arg(location.display()));
    if (const base::Result<> created = base::createPrivateFile(temporary); !created)
        throw failed(cause(created.failure().systemError));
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
                source.exec(QStringLiteral("PRAGMA mmap_size=%1").arg(kMapBytes));
                source.exec(QStringLiteral("VACUUM INTO ?"), temporary);
            }
            startWriteBack(temporary);
            Sqlite copy(temporary, SQLITE_OPEN_READONLY);
            copy.exec(QStringLiteral("PRAGMA mmap_size=%1").arg(kMapBytes));
            copy.exec(QStringLiteral("PRAGMA cache_size=-65536"));
            try {
                checkSqliteDatabase(copy);
            } catch (const Fault& fault) {
                throw Fault{QStringLiteral("the copy was deleted because %1").arg(fault.why)};
            }
        } else {
            const base::ToolRun run =
                runPgTool("pg_dump",
                          {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                           QStringLiteral("--file=") + temporary, QStringLiteral("--dbname=") + location.url},
                          base::ChildTool::Output::Discard);
            if (run.exitCode != 0)
                throw Fault{toolFailure("pg_dump", run)};
            try {
                checkDump(temporary);
            } catch (const Fault& fault) {
                throw Fault{QStringLiteral("the copy was deleted because %1").arg(fault.why)};
            }
        }
        syncOrFail(temporary, false);
        if (::rename(encoded(temporary).constData(), encoded(finalPath).constData()) != 0)
            throw Fault{cause(errno)};
        ::chmod(encoded(finalPath).constData(), 0600);
        syncOrFail(folder, true);
        return finalPath;
    } catch (const Fault& fault) {
        removeTemporary(temporary);
        throw failed(fault.why);
    }
}

} // namespace salon::backup
