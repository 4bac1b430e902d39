#pragma once

#include "backup/backup.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A backup folder from the inside: the backups' names, the hidden files beside
// them, the folder's lock and thinning. For the backup's own files.
namespace salon::backup {

// "Vudado": the database file's own name before its ending (PostgreSQL: the
// default file's).
QString prefixOf(const data::Location& location);
// "db" or "dump".
QString suffixOf(const data::Location& location);

// The time a backup's name gives, when the name is one of `location`'s.
std::optional<QDateTime> timeFromName(const data::Location& location, const QString& fileName);

// A name for a backup made at `now` that no file in `folder` has.
QString freeName(const data::Location& location, const QString& folder, const QDateTime& now);

// The hidden state file of `location`'s backups in `folder`.
QString statePath(const data::Location& location, const QString& folder);

// Makes backups/ (owner-only) when it is missing; with `withParent`, the user's
// data folder above it too. Throws Fault.
void ensurePrimaryFolder(const QString& folder, bool withParent);

// Throws Fault unless `folder` exists and is a folder (a second folder is
// never created: an unplugged stick leaves no mount point).
void requireFolder(const QString& folder);

// Only one process writes backups into a folder at a time: two desks closing
// together would otherwise both write one and thin each other's. Taking it
// throws Fault when the lock file cannot be opened; held() says whether it was
// taken (`wait`: for up to ten minutes).
class FolderLock {
public:
    FolderLock(const QString& folder, bool wait);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

// Removes a temporary file with the journal SQLite may have made beside it.
void removeTemporary(const QString& path);

// With the folder's lock held, a temporary file of an earlier backup is the
// leftover of a process that was killed: it goes.
void removeLeftovers(const data::Location& location, const QString& folder);

// `location`'s backups in `folder`, by their names.
QList<Stamped> backupsIn(const data::Location& location, const QString& folder);

// Thins a folder; a file that cannot be deleted stays (and is tried again next
// time).
void thinFolder(const data::Location& location, const QString& folder, const QDateTime& now);

} // namespace salon::backup
