/*
 * Implements an advisory flock on a "<database>.lock" file next to a SQLite database: desks take
 * it shared and a restore takes it exclusive. A non-SQLite location counts as held without any
 * file. The exclusive mode tries once; the shared mode retries every 100 ms until waitMs has
 * passed. The result is kept in held, busy and a reason sentence, and the lock lasts until the
 * destructor closes the descriptor.
 */
#include "backup/desk_lock.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace salon::backup {

QString DeskLock::lockPath(const QString& databasePath)
{
    return databasePath + QStringLiteral(".lock");
}

DeskLock::DeskLock(const Location& location, Mode mode, int waitMs)
{
    if (location.kind != Location::Kind::Sqlite) {
        m_held = true;
        return;
    }
    const QString path = lockPath(location.sqlitePath);
    // O_CLOEXEC keeps the descriptor, and so the lock, out of any program this process execs.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A failed open leaves the lock neither held nor busy; only the reason is set.
    if (m_fd < 0) {
        // A desk on a read-only folder still works for reading; only a restore
        // must be sure no desk is there.
        m_why = QStringLiteral("the lock file %1 cannot be opened: %2")
                    .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    if (mode == Mode::Exclusive) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            return;
        }
        // Only EWOULDBLOCK means another holder; any other error is reported with its system text.
        m_busy = errno == EWOULDBLOCK;
        m_why = m_busy
                    ? QStringLiteral("the salon database at %1 is open at a desk; close Belmarro Salon at every desk "
                                     "that uses it, then try again")
                          .arg(location.display())
                    : QStringLiteral("the lock file %1 cannot be locked: %2")
                          .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    // With waitMs 250 it tries at 0, 100, 200 and 300 ms and stops after the fourth failure,
    // because 300 is not less than 250.
    for (int waited = 0;; waited += 100) {
        if (::flock(m_fd, LOCK_SH | LOCK_NB) == 0) {
            m_held = true;
            return;
        }
        if (errno != EWOULDBLOCK) {
            m_why = QStringLiteral("the lock file %1 cannot be locked: %2")
                        .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(strerror(errno)));
            return;
        }
        if (waited >= waitMs)
            break;
        QThread::msleep(100);
    }
    // An exclusive holder is what keeps a shared lock out, so the message speaks of a restore.
    m_busy = true;
    m_why = QStringLiteral("the salon database at %1 is being restored from a backup; try again in a moment")
                .arg(location.display());
}

DeskLock::~DeskLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the file releases the lock
}

} // namespace salon::backup
