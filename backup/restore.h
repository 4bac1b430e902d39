#pragma once

#include "data/settings.h"

#include <QDateTime>
#include <QString>

// Replacing the salon's data with a backup: only a whole salon backup, only
// what this application's schema makes, only while no desk has the database
// open, and only after a backup of the data as it is.
namespace salon::backup {

struct RestoreResult {
    bool ok = false;
    QString message;      // what happened, or why nothing was done
    QString safetyBackup; // the backup of the data as it was before
};

// Replaces the data of `location` with a backup file, after checking that the
// file is a whole salon database holding nothing this application's schema
// does not make (salon_objects.h), that no desk has the database open, and
// after writing a backup of the current data. SQLite: the file is replaced in
// one rename, so a crash leaves the old or the restored data. PostgreSQL:
// pg_restore --clean --if-exists --single-transaction.
RestoreResult restore(const data::Location& location, const QString& file,
                      const QDateTime& now = QDateTime::currentDateTime());

// Checks that `file` is a salon backup `location` can take: its integrity and
// the three tables with their fields. Empty when it is; else why not.
QString checkBackupFile(const data::Location& location, const QString& file);

} // namespace salon::backup
