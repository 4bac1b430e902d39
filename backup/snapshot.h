#pragma once

#include "base/child_tool.h"
#include "data/settings.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct sqlite3;

// Taking and checking a copy of the salon's data: SQLite through its own API
// (its online backup, page by page, and the checks of the copy), PostgreSQL through pg_dump and
// pg_restore. For the backup's own files; every fault is thrown as Fault.
namespace salon::backup {

// A SQLite database through SQLite's own API: a connection of the backup's
// own, usable from any thread, whose failures carry the system's error number.
class Sqlite {
public:
    // `vfs`: the name of a registered SQLite VFS; null: the default one.
    Sqlite(const QString& path, int flags, const char* vfs = nullptr);
    ~Sqlite();
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    // Every row of `sql` as text; `bind` is bound to its one parameter.
    QList<QStringList> rows(const QString& sql, const std::optional<QString>& bind = std::nullopt);
    void exec(const QString& sql, const std::optional<QString>& bind = std::nullopt) { rows(sql, bind); }
    // SQLite's online backup of this database into `copy`, `pagesPerStep`
    // pages at a time, `afterStep` called between steps.
    void backupInto(Sqlite& copy, int pagesPerStep, const std::function<void()>& afterStep);

private:
    [[noreturn]] void fail(int rc) const;
    QString describe(int rc) const;

    sqlite3* m_db = nullptr;
};

// How much checkSqliteDatabase() reads besides the tables, fields and schema
// version (Contents): Full adds SQLite's integrity check (every page, every
// index entry against its row), Quick its quick check (every page, without
// matching index entries to rows).
enum class SqliteCheck { Full, Quick, Contents };

// SQLite's integrity or quick check (see SqliteCheck), the salon's tables with their fields,
// and a schema version this release knows. Throws Fault with the reason.
void checkSqliteDatabase(Sqlite& db, SqliteCheck check = SqliteCheck::Full);

// For tests: called with the path of each SQLite copy a backup writes, once it
// is written and closed and before it is checked, to damage it. Empty: none.
void setCopyWrittenHook(std::function<void(const QString& path)> hook);

// A PostgreSQL connection of the backup's own (never the desk's kept one, so
// that a restore's count of other sessions is right), closed again after.
class PgSession {
public:
    explicit PgSession(const data::Location& location);
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    QList<QStringList> rows(const QString& sql);

private:
    QString m_name;
};

// Runs pg_dump or pg_restore to its end (at most an hour). The password comes
// from ~/.pgpass or PGPASSWORD, never from a command line. Throws Fault when
// the tool is missing, cannot start or runs out of time.
base::ToolRun runPgTool(const char* name, const QStringList& arguments, base::ChildTool::Output output,
                        const base::ChildTool::LineReader& onLine = {});
// "pg_restore failed: its message".
QString toolFailure(const char* name, const base::ToolRun& run);

// What a dump creates: each table (its name in lower case) with its fields,
// and the schema version it records.
struct DumpContents {
    QHash<QString, QStringList> columns;
    int version = 0;
};

// Reads a whole custom-format dump through pg_restore (which fails on a
// truncated or damaged one) and checks the tables and fields it creates and
// its schema version; returns what it creates.
DumpContents checkDump(const QString& file);

// The fingerprint of the data at `location` now, to tell whether it changed
// since the last backup; nothing when there is no database yet.
std::optional<QString> liveFingerprint(const data::Location& location);

// Writes one backup into `folder` (whose lock the caller holds): a hidden
// temporary file, checked and synced, then renamed to its name, which it
// returns. On any failure the temporary file is removed and earlier backups are
// untouched.
QString writeOne(const data::Location& location, const QString& folder, const QDateTime& now);

} // namespace salon::backup
