#pragma once

#include "backup/backup.h"

#include <QString>

// Backups in words: the status line the takings screen and --list-backups
// show, what "Back up now" made, and what a desk's automatic backup says on
// the terminal.
namespace salon::reports {

// "Last backup: 14/12/2026 18:02", "No backup has been made yet", or "The
// last backup failed (...): why" with the last good one after it.
QString backupStatusLine(const backup::Status& status);

// Everything in a few lines: the files written, then the failures and
// warnings.
QString backupOutcomeText(const backup::Outcome& outcome);

// What a desk's automatic backup has to say, in one or a few lines; empty
// when there is nothing to say (not due, nothing changed).
QString deskBackupNotice(const backup::DeskNotice& notice);

} // namespace salon::reports
