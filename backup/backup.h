#pragma once

#include "data/settings.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <QThread>

#include <functional>
#include <memory>
#include <optional>

// Backups of the salon's data: automatic ones when a desk closes, ones made by
// hand, thinning, and a careful restore.
//
// A SQLite database is copied with SQLite's online backup (page by page from
// one snapshot while other desks go on writing) into a hidden temporary file;
// read back, every block of the copy is what was written, the copy passes
// SQLite's quick check and is synced, and only then is it renamed to
// "Vudado-YYYYMMDD-HHMMSS.db" (the database file's own name before the date).
// A PostgreSQL database is dumped with `pg_dump -Fc` into
// "Vudado-YYYYMMDD-HHMMSS.dump" the same way; the password comes from
// ~/.pgpass or PGPASSWORD, never from a command line.
//
// Backups go to backups/ beside the database file (for PostgreSQL: beside the
// default database in the user's data folder), made owner-only, and also to
// the folder named by BELMARRO_BACKUP_DIR when it is set. A small hidden state
// file in backups/ records the last backup, a fingerprint of the data it holds
// and the last failure.
//
// No function here throws or writes to the console: faults come back as
// sentences that name the folder or file and the cause. The lines a person
// reads about backups (the status line, what was written) are made by
// reports/backup_report.h. Restoring is restore.h.
namespace salon::backup {

using data::Location;

// A second folder for every backup, e.g. a USB stick or a synced folder. It
// must exist; it is never created (an unplugged stick leaves no mount point).
inline constexpr const char* kBackupDirEnv = "BELMARRO_BACKUP_DIR";

// Automatic backups are made at most this often.
inline constexpr qint64 kAutomaticSpacingSecs = 12 * 60 * 60;

// backups/ for `location`.
QString primaryFolder(const Location& location);
// backups/, then BELMARRO_BACKUP_DIR when set.
QStringList folders(const Location& location);

// --- thinning -------------------------------------------------------------------

struct Stamped {
    QString path;
    QDateTime time;
};

// Of the backups given, those to delete at `now`: every backup of the last 7
// days is kept, then the newest of each week (Monday to Sunday) for 8 weeks,
// then the newest of each month for 12 months; the newest backup of all is
// always kept.
QStringList toThin(const QList<Stamped>& backups, const QDateTime& now);

// --- making backups -------------------------------------------------------------

struct Outcome {
    QStringList written;  // the backup files written, first folder first
    QStringList failures; // one sentence per folder that failed
    // Whether one of `written` is in backups/, the folder the automatic backup
    // and the status line go by (the second folder's name may well start
    // with its name: ".../backups-usb").
    bool primaryWritten = false;
    // What went wrong beside the backups themselves (the state file could not
    // be written); the backups are good.
    QStringList warnings;
    bool ok() const { return !written.isEmpty() && failures.isEmpty(); }
};

// Writes a backup now to every folder of folders(), thins each one and
// records the result in the state file. This is "Back up now".
Outcome backupNow(const Location& location, const QDateTime& now = QDateTime::currentDateTime());
Outcome backupNow();

// Writes one backup to `folder` only (it must exist); nothing is thinned or
// recorded. For `belmarro --backup DIR`.
Outcome backupTo(const Location& location, const QString& folder, const QDateTime& now = QDateTime::currentDateTime());

enum class Automatic {
    Made,      // written (possibly with a failure in the second folder)
    NotDue,    // the last backup is less than 12 hours old
    Unchanged, // nothing changed since the last backup
    Busy,      // another desk is writing a backup to the same folder now
    Failed,    // no backup could be written to backups/
};
struct AutomaticResult {
    Automatic what = Automatic::Failed;
    Outcome outcome; // for Made and Failed
};

// The backup a closing desk makes: only when the last one is at least 12
// hours old and the data changed since then.
AutomaticResult automaticBackup(const Location& location, const QDateTime& now);

// Whether an automatic backup was started and never finished (the process
// was killed); the next start of a desk tries it again.
bool automaticBackupInterrupted(const Location& location);

// What the automatic backup of a running desk has to say: that it resumes an
// interrupted one, how one ended, or that it is still being written at exit.
struct DeskNotice {
    enum class Kind { Resuming, Ended, StillWriting };
    Kind kind = Kind::Ended;
    AutomaticResult result; // Ended
};

// The automatic backup of a running desk (app/main.cpp). Made at start-up
// only when the last automatic one was interrupted (then in the background, while
// the desk works); otherwise at exit. What happens goes to `notify` (from the
// backup's own thread); a fault never stops the desk.
class DeskBackups {
public:
    using Notify = std::function<void(const DeskNotice&)>;
    DeskBackups(const Location& location, Notify notify);
    ~DeskBackups();
    DeskBackups(const DeskBackups&) = delete;
    DeskBackups& operator=(const DeskBackups&) = delete;

    // Once the windows are closed: makes the automatic backup when it is due,
    // waits for it at most `patienceMs`, and when it takes longer says so and
    // lets it finish (the process ends when it is written).
    void atExit(int patienceMs = 3000);

private:
    void start(QThread::Priority priority);

    Location m_location;
    Notify m_notify;
    std::unique_ptr<QThread> m_worker;
};

// --- the last result, for the takings screen --------------------------------------

struct Status {
    std::optional<QDateTime> lastBackup; // when the last backup was written
    QString lastPath;
    std::optional<QDateTime> failedAt; // the last attempt, when it failed
    QString failure;                   // why it failed
};
Status lastStatus(const Location& location);
Status lastStatus();

// --- the backups there are --------------------------------------------------------

struct Entry {
    QString path;
    QDateTime time; // from its name
    qint64 size = 0;
};
// The backups of `location` in every folder, newest first.
QList<Entry> list(const Location& location);

} // namespace salon::backup
