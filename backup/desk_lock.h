#pragma once

#include "data/settings.h"

#include <QString>

namespace salon::backup {

// The lock that tells a restore whether any desk has a SQLite database open.
// Every running desk holds it shared on a small file beside the database
// ("Vudado.db.lock"); a restore needs it exclusively, so it cannot replace the
// file under a desk that would go on writing into the replaced one. A
// PostgreSQL location has no such file (the server knows its sessions).
using data::Location;

class DeskLock {
public:
    enum class Mode { Shared, Exclusive };

    // Shared: waits up to `waitMs` for a restore that holds the lock to end.
    // Exclusive: does not wait. held() tells whether the lock was taken; why()
    // says, when it was not, in words for the person at the desk.
    DeskLock(const Location& location, Mode mode, int waitMs = 60000);
    ~DeskLock();
    DeskLock(const DeskLock&) = delete;
    DeskLock& operator=(const DeskLock&) = delete;

    bool held() const { return m_held; }
    // Not held because another process holds it (a desk, or a restore).
    bool busy() const { return m_busy; }
    const QString& why() const { return m_why; }

    // The lock file of a SQLite database.
    static QString lockPath(const QString& databasePath);

private:
    int m_fd = -1;
    bool m_held = false;
    bool m_busy = false;
    QString m_why;
};

} // namespace salon::backup
