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
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <vector>

namespace salon::backup {

using data::Location;

namespace {

// Reads of the database and of the copy go through memory maps of up to this
// size: fewer copies between the kernel and SQLite's cache.
constexpr qint64 kMapBytes = qint64(1) << 30;

// Pages the copy of a SQLite database takes from the source at a time; after
// each batch the kernel is told to start writing it to the disk, so that the
// writes never pile up into one long flush that other desks' commits wait
// behind.
constexpr int kPagesPerStep = 1024;

// How much of a fresh copy is checked beyond its blocks' CRCs.
constexpr auto kCopyCheck = SqliteCheck::Quick;

// A dump or a restore may take this long before it is given up.
constexpr std::chrono::hours kToolLimit{1};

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
// change of data. From the appointment book's schema step on (version 6), a
// booking also changes in place (its status, time or barber), and every such
// change adds a row to "booking_changes"; the barbers and their hours are
// read whole. From version 7 on, refunds, the day's closes and reopenings are
// only ever added too.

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
    const QList<QStringList> version = rows(QStringLiteral("SELECT MAX(\"version\") FROM \"schema_version\""));
    add(version);
    if (version.value(0).value(0).toInt() >= 6) {
        add(rows(QStringLiteral("SELECT COUNT(*), MAX(\"id\") FROM \"booking_changes\"")));
        add(rows(QStringLiteral("SELECT * FROM \"barbers\" ORDER BY \"id\"")));
        add(rows(QStringLiteral("SELECT * FROM \"barber_hours\" ORDER BY \"barber_id\", \"weekday\"")));
    }
    if (version.value(0).value(0).toInt() >= 7) {
        for (const char* table : {"Refund", "DayClose", "DayReopen"})
            add(rows(QStringLiteral("SELECT COUNT(*), MAX(\"id\") FROM \"%1\"").arg(QLatin1String(table))));
    }
    // Customers change in place (the desk's edits, and forgetting one, which
    // rewrites his bookings and payments too), each change counted in
    // "revision".
    if (version.value(0).value(0).toInt() >= 8)
        add(rows(QStringLiteral("SELECT COUNT(*), MAX(\"id\"), SUM(\"revision\") FROM \"customers\"")));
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

Sqlite::Sqlite(const QString& path, int flags, const char* vfs)
{
    const int rc = sqlite3_open_v2(encoded(path).constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, vfs);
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

void Sqlite::backupInto(Sqlite& copy, int pagesPerStep, const std::function<void()>& afterStep)
{
    sqlite3_backup* backup = sqlite3_backup_init(copy.m_db, "main", m_db, "main");
    if (!backup)
        copy.fail(sqlite3_errcode(copy.m_db));
    int rc = SQLITE_OK;
    while ((rc = sqlite3_backup_step(backup, pagesPerStep)) == SQLITE_OK) {
        if (afterStep)
            afterStep();
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        copy.fail(rc);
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

void checkSqliteDatabase(Sqlite& db, SqliteCheck check)
{
    if (check != SqliteCheck::Contents) {
        const QList<QStringList> integrity =
            db.rows(check == SqliteCheck::Full ? QStringLiteral("PRAGMA integrity_check")
                                               : QStringLiteral("PRAGMA quick_check"));
        if (integrity.size() != 1 || integrity.first().value(0) != u"ok")
            throw Fault{QStringLiteral("it fails SQLite's %1 check (%2)")
                            .arg(check == SqliteCheck::Full ? QStringLiteral("integrity") : QStringLiteral("quick"),
                                 integrity.isEmpty() ? QStringLiteral("no answer") : integrity.first().value(0))};
    }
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

// --- a SQLite copy that knows what it wrote ----------------------------------------
//
// The copy is written through a VFS of its own, which passes everything on to
// SQLite's default one and keeps, for each block written to the copy's file,
// its length and CRC-32. Read back once the copy is closed, a file whose every
// block has the CRC it was written with holds exactly what SQLite wrote (a
// CRC-32 catches every change of up to 32 bits in a block, so any one byte).

namespace {

std::function<void(const QString&)>& copyWrittenHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

class CopyRecord {
public:
    void wrote(const unsigned char* data, int amount, sqlite3_int64 offset)
    {
        const auto length = static_cast<qint64>(amount);
        const auto found = m_blocks.find(offset);
        if (found != m_blocks.end() && found->second.length != length)
            m_regular = false; // a block rewritten in another shape
        m_blocks[offset] = {length, crc32(crc32(0, nullptr, 0), data, static_cast<uInt>(amount))};
        m_size = std::max(m_size, offset + length);
    }

    void truncated(sqlite3_int64 size)
    {
        m_blocks.erase(m_blocks.lower_bound(size), m_blocks.end());
        if (!m_blocks.empty()) {
            const auto& [offset, block] = *m_blocks.rbegin();
            if (offset + block.length > size)
                m_regular = false;
        }
        m_size = size;
    }

    // Whether the blocks written cover the file once each, end to end: else
    // the record cannot vouch for it.
    bool covers() const
    {
        if (!m_regular)
            return false;
        qint64 end = 0;
        for (const auto& [offset, block] : m_blocks) {
            if (offset != end)
                return false;
            end = offset + block.length;
        }
        return end == m_size;
    }

    // Empty when the file at `path` holds exactly what was written, else what
    // differs.
    QString differences(const QString& path) const
    {
        const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return QStringLiteral("it cannot be read back (%1)").arg(cause(errno));
        struct stat status {};
        QString found;
        if (::fstat(fd, &status) != 0 || status.st_size != m_size) {
            found = QStringLiteral("it is %1 bytes long where %2 were written").arg(status.st_size).arg(m_size);
        } else {
            std::vector<unsigned char> buffer;
            for (const auto& [offset, block] : m_blocks) {
                buffer.resize(static_cast<size_t>(block.length));
                const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), offset);
                if (got != static_cast<ssize_t>(buffer.size())) {
                    found = QStringLiteral("it cannot be read back (%1)").arg(cause(got < 0 ? errno : EIO));
                    break;
                }
                if (crc32(crc32(0, nullptr, 0), buffer.data(), static_cast<uInt>(buffer.size())) != block.crc) {
                    found = QStringLiteral("what was read back from it differs from what was written (bytes %1 to %2)")
                                .arg(offset)
                                .arg(offset + block.length - 1);
                    break;
                }
            }
        }
        ::close(fd);
        return found;
    }

private:
    struct Block {
        qint64 length;
        uLong crc;
    };
    std::map<qint64, Block> m_blocks;
    qint64 m_size = 0;
    bool m_regular = true;
};

// A file opened through the recording VFS: the default VFS's own file right
// behind it.
struct RecordingFile {
    sqlite3_file base;
    CopyRecord* record; // null for any file but the copy's main file
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

RecordingFile* recording(sqlite3_file* file)
{
    return reinterpret_cast<RecordingFile*>(file);
}

sqlite3_file* real(sqlite3_file* file)
{
    return recording(file)->real();
}

int recordingWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    RecordingFile* f = recording(file);
    const auto* bytes = static_cast<const unsigned char*>(data);
    QByteArray patched;
    // The source's pages say "WAL" in the header (bytes 18 and 19 = 2); the
    // copy is one self-contained file, as PRAGMA journal_mode=DELETE and
    // VACUUM INTO leave one (1 and 1).
    if (f->record && offset == 0 && amount >= 20 && bytes[18] == 2 && bytes[19] == 2) {
        patched = QByteArray(static_cast<const char*>(data), amount);
        patched[18] = 1;
        patched[19] = 1;
        bytes = reinterpret_cast<const unsigned char*>(patched.constData());
    }
    const int rc = real(file)->pMethods->xWrite(real(file), bytes, amount, offset);
    if (rc == SQLITE_OK && f->record)
        f->record->wrote(bytes, amount, offset);
    return rc;
}

int recordingTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    const int rc = real(file)->pMethods->xTruncate(real(file), size);
    if (rc == SQLITE_OK && recording(file)->record)
        recording(file)->record->truncated(size);
    return rc;
}

const sqlite3_io_methods kRecordingMethods = {
    1, // no shared memory and no memory map: the copy is never in WAL mode
    [](sqlite3_file* file) { return real(file)->pMethods->xClose(real(file)); },
    [](sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
        return real(file)->pMethods->xRead(real(file), data, amount, offset);
    },
    recordingWrite,
    recordingTruncate,
    [](sqlite3_file* file, int flags) { return real(file)->pMethods->xSync(real(file), flags); },
    [](sqlite3_file* file, sqlite3_int64* size) { return real(file)->pMethods->xFileSize(real(file), size); },
    [](sqlite3_file* file, int lock) { return real(file)->pMethods->xLock(real(file), lock); },
    [](sqlite3_file* file, int lock) { return real(file)->pMethods->xUnlock(real(file), lock); },
    [](sqlite3_file* file, int* reserved) { return real(file)->pMethods->xCheckReservedLock(real(file), reserved); },
    [](sqlite3_file* file, int op, void* arg) { return real(file)->pMethods->xFileControl(real(file), op, arg); },
    [](sqlite3_file* file) { return real(file)->pMethods->xSectorSize(real(file)); },
    [](sqlite3_file* file) { return real(file)->pMethods->xDeviceCharacteristics(real(file)); },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// SQLite's default VFS under a name of its own, recording what is written to
// the main file of every database opened through it; registered for as long
// as it lives.
class RecordingVfs {
public:
    explicit RecordingVfs(CopyRecord& record)
        : m_record(record)
    {
        static std::atomic<int> counter{0};
        m_root = sqlite3_vfs_find(nullptr);
        if (!m_root)
            throw Fault{QStringLiteral("SQLite has no file system to write with")};
        m_name = QStringLiteral("belmarro-copy-%1").arg(++counter).toLatin1();
        m_vfs = *m_root;
        m_vfs.iVersion = std::min(m_root->iVersion, 2);
        m_vfs.szOsFile = static_cast<int>(sizeof(RecordingFile)) + m_root->szOsFile;
        m_vfs.pNext = nullptr;
        m_vfs.zName = m_name.constData();
        m_vfs.pAppData = this;
        m_vfs.xOpen = [](sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
            auto* self = static_cast<RecordingVfs*>(vfs->pAppData);
            RecordingFile* f = recording(file);
            f->real()->pMethods = nullptr;
            const int rc = self->m_root->xOpen(self->m_root, name, f->real(), flags, outFlags);
            if (!f->real()->pMethods) {
                file->pMethods = nullptr;
                return rc;
            }
            f->record = (flags & SQLITE_OPEN_MAIN_DB) ? &self->m_record : nullptr;
            file->pMethods = &kRecordingMethods;
            return rc;
        };
        m_vfs.xDelete = [](sqlite3_vfs* vfs, const char* name, int syncDir) {
            sqlite3_vfs* root = static_cast<RecordingVfs*>(vfs->pAppData)->m_root;
            return root->xDelete(root, name, syncDir);
        };
        m_vfs.xAccess = [](sqlite3_vfs* vfs, const char* name, int flags, int* result) {
            sqlite3_vfs* root = static_cast<RecordingVfs*>(vfs->pAppData)->m_root;
            return root->xAccess(root, name, flags, result);
        };
        m_vfs.xFullPathname = [](sqlite3_vfs* vfs, const char* name, int size, char* out) {
            sqlite3_vfs* root = static_cast<RecordingVfs*>(vfs->pAppData)->m_root;
            return root->xFullPathname(root, name, size, out);
        };
        if (sqlite3_vfs_register(&m_vfs, 0) != SQLITE_OK)
            throw Fault{QStringLiteral("SQLite cannot take the copy's file system")};
    }

    ~RecordingVfs() { sqlite3_vfs_unregister(&m_vfs); }
    RecordingVfs(const RecordingVfs&) = delete;
    RecordingVfs& operator=(const RecordingVfs&) = delete;

    const char* name() const { return m_name.constData(); }

private:
    CopyRecord& m_record;
    sqlite3_vfs* m_root = nullptr;
    sqlite3_vfs m_vfs{};
    QByteArray m_name;
};

// Copies the SQLite database at `sourcePath` into the new, empty file
// `copyPath` with SQLite's online backup, page by page from one read snapshot
// (which never stops another desk's commits: the database is in WAL mode), and
// checks the copy: read back, every block is what was written; opened, it is
// a salon database of a schema this release knows. `check` says how much more
// is checked.
void copySqlite(const QString& sourcePath, const QString& copyPath, SqliteCheck check)
{
    CopyRecord record;
    {
        Sqlite source(sourcePath, SQLITE_OPEN_READWRITE);
        source.exec(QStringLiteral("PRAGMA mmap_size=%1").arg(kMapBytes));
        // One snapshot for the whole copy: without it, a commit between two
        // steps would start the copy over.
        source.exec(QStringLiteral("BEGIN"));
        source.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
        const RecordingVfs vfs(record);
        Sqlite copy(copyPath, SQLITE_OPEN_READWRITE, vfs.name());
        copy.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
        copy.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        const int fd = ::open(encoded(copyPath).constData(), O_RDONLY | O_CLOEXEC);
        // What is written so far goes to the disk now, and the step before
        // last must have reached it before the copy goes on: never more than
        // two steps' writes queued ahead of another desk's commit.
        off_t submitted = 0;
        off_t before = 0;
        source.backupInto(copy, kPagesPerStep, [&] {
            struct stat status {};
            if (fd < 0 || ::fstat(fd, &status) != 0)
                return;
            ::sync_file_range(fd, submitted, status.st_size - submitted, SYNC_FILE_RANGE_WRITE);
            if (before > 0)
                ::sync_file_range(fd, 0, before, SYNC_FILE_RANGE_WAIT_BEFORE);
            before = submitted;
            submitted = status.st_size;
        });
        if (fd >= 0)
            ::close(fd);
        source.exec(QStringLiteral("COMMIT"));
    }
    if (copyWrittenHook())
        copyWrittenHook()(copyPath);
    // The disk writes the copy while it is read back and checked, and the
    // read-back runs beside SQLite's check: one wait instead of three.
    auto synced = std::async(std::launch::async, [&] { return base::syncPath(copyPath, false); });
    const bool known = record.covers(); // else the record cannot vouch for the copy: the full check does
    auto readBack = std::async(std::launch::async, [&] { return known ? record.differences(copyPath) : QString(); });
    std::optional<Fault> failed;
    try {
        Sqlite copy(copyPath, SQLITE_OPEN_READONLY);
        copy.exec(QStringLiteral("PRAGMA mmap_size=%1").arg(kMapBytes));
        copy.exec(QStringLiteral("PRAGMA cache_size=-65536"));
        checkSqliteDatabase(copy, known ? check : SqliteCheck::Full);
    } catch (const Fault& fault) {
        failed = fault;
    }
    const QString differs = readBack.get();
    const base::Result<> written = synced.get();
    // A copy that differs from what was written says so, whatever else fails.
    if (!differs.isEmpty())
        failed = Fault{differs};
    if (failed)
        throw Fault{QStringLiteral("the copy was deleted because %1").arg(failed->why)};
    if (!written)
        throw Fault{QStringLiteral("%1 cannot be written to the disk: %2")
                        .arg(native(copyPath), cause(written.failure().systemError))};
}

} // namespace

void setCopyWrittenHook(std::function<void(const QString& path)> hook)
{
    copyWrittenHook() = std::move(hook);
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
            copySqlite(location.sqlitePath, temporary, kCopyCheck);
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
