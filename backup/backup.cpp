/*
 * Makes backups of the salon database into backups/ and an optional second folder, and keeps their
 * outcome in a JSON state file tagged with the location's key. backupNow and automaticBackup take
 * the backups/ folder lock first; writeEverywhere then writes, thins and records each folder, and
 * notes the result in the audit trail. automaticBackup marks the attempt with its process id
 * before writing, so automaticBackupInterrupted can later spot a killed process. Failures are also
 * kept in memory under a mutex, and lastStatus uses them when the state file could not be written.
 * DeskBackups runs automaticBackup on a worker thread at start-up, but only when the last one was
 * interrupted, and again at exit.
 */
#include "backup/backup.h"

#include "backup/fault.h"
#include "backup/folder.h"
#include "backup/snapshot.h"
#include "base/files.h"
#include "data/audit.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace salon::backup {

namespace {

// --- the state file --------------------------------------------------------------

QJsonObject readState(const Location& location)
{
    // A missing or unreadable file gives an empty state, as does text that is not a JSON object,
    // since then the location check below fails.
    QFile file(statePath(location, primaryFolder(location)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
    // Another database's backups in the same folder are not this one's.
    if (state.value(QStringLiteral("location")).toString() != location.key())
        return {};
    return state;
}

QString isoTime(const QDateTime& when)
{
    return when.toString(Qt::ISODate);
}

std::optional<QDateTime> timeOf(const QJsonObject& state, const char* key)
{
    const QString text = state.value(QLatin1String(key)).toString();
    if (text.isEmpty())
        return std::nullopt;
    // An empty or unparseable time counts as absent, so a damaged state file does not block
    // backups.
    const QDateTime when = QDateTime::fromString(text, Qt::ISODate);
    return when.isValid() ? std::optional(when) : std::nullopt;
}

// The last failure of this process, for when even the state file could not be
// written (backups/ missing or read-only).
std::mutex g_failureMutex;
// The location key the remembered failure belongs to; lastStatus uses the failure only for that
// location.
QString g_failureKey;
QDateTime g_failedAt;
QString g_failure;

void rememberFailure(const Location& location, const QDateTime& now, const QString& why)
{
    std::lock_guard lock(g_failureMutex);
    g_failureKey = location.key();
    g_failedAt = now;
    g_failure = why;
}

// Writes the state file; empty when it worked, else why not.
QString writeState(const Location& location, QJsonObject state)
{
    // The key is written each time, so readState accepts this file for the same location later.
    state.insert(QStringLiteral("location"), location.key());
    const QString path = statePath(location, primaryFolder(location));
    const base::Result<> written = base::writeAtomically(path, QJsonDocument(state).toJson());
    if (written)
        return {};
    return QStringLiteral("the backup state %1 cannot be written: %2")
        .arg(native(path), cause(written.failure().systemError));
}

// Records an outcome of a backup into backups/ (and the second folder).
void record(const Location& location, const QDateTime& now, Outcome& outcome, const QString& fingerprint)
{
    // Starts from the stored state, so keys not touched here (lastBackup when backups/ failed)
    // keep their old values.
    QJsonObject state = readState(location);
    state.remove(QStringLiteral("pendingSince"));
    state.remove(QStringLiteral("pendingPid"));
    // Only a copy in backups/ moves lastBackup and the fingerprint; written.first() is that copy
    // because folder 0 is written first.
    if (outcome.primaryWritten) {
        state.insert(QStringLiteral("lastBackup"), isoTime(now));
        state.insert(QStringLiteral("lastPath"), outcome.written.first());
        state.insert(QStringLiteral("fingerprint"), fingerprint);
    }
    if (outcome.failures.isEmpty()) {
        state.remove(QStringLiteral("failedAt"));
        state.remove(QStringLiteral("failure"));
        // A success clears the remembered failure only when it belongs to this same location.
        std::lock_guard lock(g_failureMutex);
        if (g_failureKey == location.key())
            g_failureKey.clear();
    } else {
        state.insert(QStringLiteral("failedAt"), isoTime(now));
        state.insert(QStringLiteral("failure"), outcome.failures.join(u' '));
        rememberFailure(location, now, outcome.failures.join(u' '));
    }
    // A state file that cannot be written becomes a warning; the backups already written stay
    // good.
    if (const QString problem = writeState(location, state); !problem.isEmpty())
        outcome.warnings << problem;
}

bool processAlive(qint64 pid)
{
    // Signal 0 only checks that the process exists; EPERM means it exists but belongs to another
    // user. A pid of 0 or less never counts as alive.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// What the audit trail keeps of a backup: the files written and the folders
// that failed, one to a line.
QString auditDetail(const Outcome& outcome)
{
    QStringList lines;
    for (const QString& path : outcome.written)
        lines << QStringLiteral("Backup written: %1").arg(native(path));
    lines << outcome.failures;
    return lines.join(u'\n');
}

// Writes to backups/ (whose lock the caller holds) and then to the second
// folder; thins both and records the result.
Outcome writeEverywhere(const Location& location, const QDateTime& now, const QString& fingerprint)
{
    Outcome outcome;
    const QStringList targets = folders(location);
    // Index 0 is backups/, whose lock the caller holds; later folders must exist and get their own
    // lock here.
    for (int i = 0; i < targets.size(); ++i) {
        const QString& folder = targets[i];
        // Each folder fails on its own: if the second folder is missing, written still holds the
        // backups/ copy, failures holds one sentence, and the state gets both lastBackup and
        // failedAt.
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
            outcome.written << writeOne(location, folder, now);
            // Set once folder 0's copy is written; a fault in thinning after it still leaves the
            // copy counted, with the fault added to failures.
            outcome.primaryWritten = outcome.primaryWritten || i == 0;
            thinFolder(location, folder, now);
        } catch (const Fault& fault) {
            outcome.failures << fault.why;
        }
    }
    record(location, now, outcome, fingerprint);
    data::audit::note(data::audit::Event::Backup, auditDetail(outcome));
    return outcome;
}

Outcome failure(const QString& why)
{
    Outcome outcome;
    outcome.failures << why;
    return outcome;
}

std::optional<QString> fingerprintOrFault(const Location& location)
{
    try {
        return liveFingerprint(location);
    } catch (const Fault& fault) {
        // Adds the database's name to the reason, so the sentence makes sense without context.
        throw Fault{
            QStringLiteral("The backup of the salon database at %1 failed: %2").arg(location.display(), fault.why)};
    }
}

} // namespace

Outcome backupNow(const Location& location, const QDateTime& now)
{
    try {
        // A missing SQLite file is a fault before any folder is created or locked.
        if (location.kind == Location::Kind::Sqlite && !QFileInfo::exists(location.sqlitePath))
            throw Fault{QStringLiteral("No backup was made: there is no database at %1 yet").arg(location.display())};
        const QString primary = primaryFolder(location);
        ensurePrimaryFolder(primary, location.kind == Location::Kind::Postgres);
        const FolderLock lock(primary, true);
        // Here a lock that cannot be taken is a fault; automaticBackup, which passes false,
        // reports Busy instead.
        if (!lock.held())
            throw Fault{QStringLiteral("The backup to %1 failed: another backup is being written there for too long")
                            .arg(native(primary))};
        // The data's fingerprint before the copy: a change made while the
        // copy is taken only makes the next automatic backup come sooner.
        const std::optional<QString> fingerprint = fingerprintOrFault(location);
        return writeEverywhere(location, now, fingerprint.value_or(QString()));
    } catch (const Fault& fault) {
        // Faults raised here never reach record(), so they are kept in memory for lastStatus.
        rememberFailure(location, now, fault.why);
        return failure(fault.why);
    }
}

Outcome backupNow()
{
    return backupNow(data::location());
}

Outcome backupTo(const Location& location, const QString& folder, const QDateTime& now)
{
    try {
        // Only the one given folder is used, with nothing thinned or recorded in the state file;
        // the audit trail still notes it.
        const QString absolute = QFileInfo(folder).absoluteFilePath();
        requireFolder(absolute);
        const FolderLock lock(absolute, true);
        removeLeftovers(location, absolute);
        Outcome outcome;
        outcome.written << writeOne(location, absolute, now);
        data::audit::note(data::audit::Event::Backup, auditDetail(outcome));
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
        const std::optional<QString> fingerprint = fingerprintOrFault(location);
        // No fingerprint, or one equal to the stored one, means there is nothing new to save.
        if (!fingerprint || *fingerprint == state.value(QStringLiteral("fingerprint")).toString()) {
            result.what = Automatic::Unchanged;
            return result;
        }
        // Marks the attempt, so that a process killed before it ends leaves a
        // sign for the next start.
        state.insert(QStringLiteral("pendingSince"), isoTime(now));
        state.insert(QStringLiteral("pendingPid"), qint64(::getpid()));
        // The pending mark is written before the copy starts; record() removes it once the attempt
        // ends.
        if (const QString problem = writeState(location, state); !problem.isEmpty())
            result.outcome.warnings << problem;
        // writeEverywhere returns a new Outcome, so the warnings gathered so far are saved here
        // and put in front of its own.
        const QStringList warnings = result.outcome.warnings;
        result.outcome = writeEverywhere(location, now, *fingerprint);
        result.outcome.warnings = warnings + result.outcome.warnings;
        // Made depends on backups/ alone; a failed second folder still counts as Made, with the
        // failure in the outcome.
        result.what = result.outcome.primaryWritten ? Automatic::Made : Automatic::Failed;
    } catch (const Fault& fault) {
        rememberFailure(location, now, fault.why);
        result.what = Automatic::Failed;
        result.outcome = failure(fault.why);
    }
    return result;
}

bool automaticBackupInterrupted(const Location& location)
{
    const QJsonObject state = readState(location);
    if (!state.contains(QStringLiteral("pendingSince")))
        return false;
    const qint64 pid = state.value(QStringLiteral("pendingPid")).toInteger();
    // A pending mark written by this process is not an interruption. A mark with no pid reads as
    // 0, which never counts as alive, so it does count as interrupted.
    return pid != ::getpid() && !processAlive(pid);
}

Status lastStatus(const Location& location)
{
    const QJsonObject state = readState(location);
    Status status;
    status.lastBackup = timeOf(state, "lastBackup");
    status.lastPath = state.value(QStringLiteral("lastPath")).toString();
    status.failedAt = timeOf(state, "failedAt");
    status.failure = state.value(QStringLiteral("failure")).toString();
    std::lock_guard lock(g_failureMutex);
    // The remembered failure wins when it is at least as new as both the stored failure and the
    // stored last backup, e.g. a failure at 10:00 that could not be saved over a file that says
    // lastBackup 09:00.
    if (g_failureKey == location.key() && (!status.failedAt || *status.failedAt <= g_failedAt) &&
        (!status.lastBackup || *status.lastBackup <= g_failedAt)) {
        status.failedAt = g_failedAt;
        status.failure = g_failure;
    }
    return status;
}

Status lastStatus()
{
    return lastStatus(data::location());
}

// --- the desk's automatic backup ---------------------------------------------------

DeskBackups::DeskBackups(const Location& location, Notify notify)
    : m_location(location)
    , m_notify(std::move(notify))
{
    // Otherwise nothing runs until atExit.
    if (!automaticBackupInterrupted(location))
        return;
    m_notify({DeskNotice::Kind::Resuming, {}});
    start(QThread::LowPriority);
}

DeskBackups::~DeskBackups()
{
    // Waits so that the QThread is not destroyed while its backup is still running.
    if (m_worker)
        m_worker->wait();
}

void DeskBackups::start(QThread::Priority priority)
{
    // Copies are captured so the thread does not read members; notify is called on the worker
    // thread.
    const Location location = m_location;
    const Notify notify = m_notify;
    // Replacing m_worker destroys the old QThread, which is why atExit waits for it first.
    m_worker.reset(QThread::create([location, notify] {
        notify({DeskNotice::Kind::Ended, automaticBackup(location, QDateTime::currentDateTime())});
    }));
    m_worker->start(priority);
}

void DeskBackups::atExit(int patienceMs)
{
    if (m_worker)
        m_worker->wait(); // the retried one first: the exit one then follows the same rules
    start(QThread::InheritPriority);
    // If the backup finishes within the patience it returns quietly; otherwise it sends
    // StillWriting and waits as long as the backup takes.
    if (m_worker->wait(QDeadlineTimer(patienceMs)))
        return;
    m_notify({DeskNotice::Kind::StillWriting, {}});
    m_worker->wait();
}

} // namespace salon::backup
