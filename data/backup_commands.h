#pragma once

#include <QString>

#include <optional>

// The backup commands of the command line, on the configured location: each
// prints what it did (stdout) or why not (stderr) and returns the process's
// exit code (0 done, 1 failed or refused).
namespace salon::data::backup {

// belmarro --backup [DIR]
int backupCommand(const std::optional<QString>& folder);
// belmarro --list-backups
int listCommand();
// belmarro --restore FILE
int restoreCommand(const QString& file);

} // namespace salon::data::backup
