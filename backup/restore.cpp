/*
 * Replaces the salon's data with a backup, for SQLite or PostgreSQL, in steps that each either
 * refuse with nothing changed or let the next step go on. restore() checks that the file exists
 * and picks the path by location kind; after a success it has the schema looked at again and
 * writes an audit note. Each path first checks that the file is a whole salon backup holding only
 * what this release's schema makes, and that nothing else is using the database. It then writes a
 * safety backup under the folder lock, and only after that replaces the data. Faults are caught
 * inside and become a RestoreResult.
 */
#include "backup/restore.h"

#include "backup/backup.h"
#include "backup/desk_lock.h"
#include "backup/fault.h"
#include "backup/folder.h"
#include "backup/salon_objects.h"
#include "backup/snapshot.h"
#include "base/files.h"
#include "data/audit.h"
#include "data/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace salon::backup {

using data::Location;

namespace {

// Refuses a backup that carries objects of its own, or lacks or changes
// what this release's schema makes, naming them.
void refuseForeign(const QString& file, const QStringList& foreign)
{
    // An empty list means the backup matches the schema, and nothing is thrown.
    if (!foreign.isEmpty())
        throw Fault{QStringLiteral("%1 does not hold just what this application's schema makes, and a restore never "
                                   "lets in what differs: %2")
                        .arg(native(file), foreign.join(QStringLiteral("; ")))};
}

// The backup of the data as it is, into backups/, before a restore replaces
// it; its path. Throws Fault with the reason.
QString writeSafetyBackup(const Location& location, const QDateTime& now)
{
    try {
        const QString primary = primaryFolder(location);
        // Only a PostgreSQL location may need the user's data folder made above backups/. The lock
        // is waited for, so a desk that is writing its own backup there finishes first.
        ensurePrimaryFolder(primary, location.kind == Location::Kind::Postgres);
        const FolderLock lock(primary, true);
        return writeOne(location, primary, now);
    } catch (const Fault& fault) {
        // A refusal message built from this reads "…: the backup of the current data could not be
        // written first. <reason>".
        throw Fault{QStringLiteral("the backup of the current data could not be written first. %1").arg(fault.why)};
    }
}

// --- restore, SQLite ------------------------------------------------------------

void copyFile(const QString& from, const QString& to)
{
    // O_EXCL on the target means an existing file is never written over; restoreSqlite clears any
    // old staged files before calling this. Reads and writes go through a 1 MiB buffer, a short
    // write continues where it stopped, and EINTR is retried.
    const int in = ::open(encoded(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw Fault{QStringLiteral("%1 cannot be read: %2").arg(native(from), base::systemErrorText(errno))};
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
                // A write that returns zero with errno unset is reported as EIO.
                error = errno ? errno : EIO;
                break;
            }
            done += w;
        }
        if (error)
            break;
    }
    // fsync runs before close so that the copy is on disk before anything renames it over the
    // database. On any error, the partial copy is unlinked.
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
    // The message reads "Nothing was restored and nothing was changed: <why>." The safety backup
    // is left empty.
    return {false, QStringLiteral("Nothing was restored and nothing was changed: %1.").arg(why), {}};
}

RestoreResult restoreSqlite(const Location& location, const QString& file, const QDateTime& now)
{
    const QString database = location.sqlitePath;
    const QFileInfo databaseInfo(database);
    if (!databaseInfo.absoluteDir().exists())
        return refused(QStringLiteral("the folder %1 does not exist").arg(native(databaseInfo.absolutePath())));
    // Exclusive mode does not wait: if any desk holds the lock shared, the restore refuses with
    // the lock's own reason.
    const DeskLock desks(location, DeskLock::Mode::Exclusive);
    if (!desks.held())
        return refused(desks.why());

    // The restored copy is made and checked beside the database first, so
    // that the last step is one rename on one file system.
    const QDir folder = databaseInfo.absoluteDir();
    // The staged name carries this process's pid. A name left by another pid belongs to a restore
    // that died, and is removed.
    for (const QString& name : folder.entryList({u'.' + databaseInfo.fileName() + QStringLiteral(".restoring-*")},
                                                QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(name)); // left by a restore that was killed
    const QString staged =
        folder.filePath(u'.' + databaseInfo.fileName() + QStringLiteral(".restoring-%1").arg(::getpid()));
    try {
        copyFile(file, staged);
        {
            // Opened read-write because changing the journal mode writes to the file. The inner
            // scope closes the copy before it is synced and renamed.
            Sqlite copy(staged, SQLITE_OPEN_READWRITE);
            try {
                checkSqliteDatabase(copy);
            } catch (const Fault& fault) {
                throw Fault{QStringLiteral("%1 is not a whole salon backup: %2").arg(native(file), fault.why)};
            }
            refuseForeign(file, differingObjects(copy));
            // One self-contained file, whatever journal mode the file came with.
            copy.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        if (const base::Result<> synced = base::syncPath(staged, false); !synced)
            throw Fault{QStringLiteral("%1 cannot be written to the disk: %2")
                            .arg(native(staged), cause(synced.failure().systemError))};
    } catch (const Fault& fault) {
        removeTemporary(staged);
        return refused(fault.why);
    }

    RestoreResult result;
    // When there is no database yet, there is no safety backup and no checkpoint: the staged file
    // is renamed straight in, and the message leaves out the "kept in" sentence.
    if (databaseInfo.exists()) {
        try {
            result.safetyBackup = writeSafetyBackup(location, now);
        } catch (const Fault& fault) {
            removeTemporary(staged);
            return refused(fault.why);
        }
        // Everything of the old database into its main file, and its -wal and
        // -shm files gone, so that nothing of the old data is laid over the
        // restored file when it is next opened.
        try {
            Sqlite old(database, SQLITE_OPEN_READWRITE);
            // The checkpoint moves the WAL's contents into the main file. SQLite will not leave
            // WAL mode while another connection has the file open, so a reply other than "delete"
            // shows that someone else still has it open.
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
        // A non-empty -wal after the switch means something wrote to the database in the meantime.
        if (wal.exists() && wal.size() > 0) {
            removeTemporary(staged);
            return refused(QStringLiteral("another program is writing to the database at %1").arg(location.display()));
        }
        QFile::remove(database + QStringLiteral("-wal"));
        QFile::remove(database + QStringLiteral("-shm"));
    }
    // The staged file lies in the database's own folder, so this rename stays on one file system
    // and swaps the file in a single step.
    if (::rename(encoded(staged).constData(), encoded(database).constData()) != 0) {
        const int error = errno;
        removeTemporary(staged);
        return refused(QStringLiteral("%1 cannot be replaced: %2").arg(location.display(), cause(error)));
    }
    // The rename is done; a failed sync leaves only its durability to the
    // system's next write-back.
    (void)base::syncPath(folder.absolutePath(), true);
    result.ok = true;
    result.message = QStringLiteral("Restored %1 into the salon database at %2.").arg(native(file), location.display());
    if (!result.safetyBackup.isEmpty())
        result.message += QStringLiteral(" The data as it was before is kept in %1.").arg(native(result.safetyBackup));
    return result;
}

// --- restore, PostgreSQL ----------------------------------------------------------

RestoreResult restorePostgres(const Location& location, const QString& file, const QDateTime& now)
{
    DumpContents contents;
    try {
        try {
            contents = checkDump(file);
        } catch (const Fault& fault) {
            throw Fault{QStringLiteral("%1 is not a whole salon backup: %2").arg(native(file), fault.why)};
        }
        refuseForeign(file, foreignObjects(file, contents));
    } catch (const Fault& fault) {
        return refused(fault.why);
    }
    try {
        PgSession session(location);
        // Counts client sessions on this database other than this one. Any such session refuses
        // the restore, because pg_restore --clean would drop tables under it.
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
    try {
        // Runs after the session check and before the safety backup. It compares the dump's
        // definitions with what the schema steps make for the version the dump records.
        refuseForeign(file, differingObjects(location, file, contents.version));
    } catch (const Fault& fault) {
        return refused(fault.why);
    }
    RestoreResult result;
    try {
        result.safetyBackup = writeSafetyBackup(location, now);
    } catch (const Fault& fault) {
        return refused(fault.why);
    }
    try {
        // --single-transaction makes a failure roll back everything. --no-owner and
        // --no-privileges leave ownership and grants as they are, and --no-password keeps the tool
        // from stopping to ask for one.
        const base::ToolRun run =
            runPgTool("pg_restore",
                      {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
                       QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("--no-password"),
                       QStringLiteral("--dbname=") + location.url, file},
                      base::ChildTool::Output::Discard);
        if (run.exitCode != 0)
            throw Fault{toolFailure("pg_restore", run)};
    } catch (const Fault& fault) {
        // By this point the safety backup exists, so even the failure message names where it is.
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

RestoreResult restore(const Location& location, const QString& file, const QDateTime& now)
{
    const QFileInfo info(file);
    if (!info.isFile())
        return refused(QStringLiteral("there is no backup file %1").arg(native(file)));
    // Both paths get the absolute path, so the messages and the copy do not depend on the working
    // directory.
    const RestoreResult result = location.kind == Location::Kind::Postgres
                                     ? restorePostgres(location, info.absoluteFilePath(), now)
                                     : restoreSqlite(location, info.absoluteFilePath(), now);
    if (result.ok) {
        // Written only after a success; a refusal leaves no audit entry.
        data::forgetSchema(location); // another database now: its schema is looked at again
        data::audit::note(data::audit::Event::Restore, result.message);
    }
    return result;
}

// Runs only the integrity and table checks. Unlike restore(), it does not compare the file against
// the schema for objects of its own, and it opens a SQLite file read-only. It returns an empty
// string when the file passes.
QString checkBackupFile(const Location& location, const QString& file)
{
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

} // namespace salon::backup
