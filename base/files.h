#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>

// Files the salon's data goes into: customers' names, password hashes,
// recovery codes. Each is created readable and writable by its owner only, and
// written so that a crash leaves either nothing or the whole file. A failure
// carries the system's error number and its own words for it.
namespace salon::base {

// The system's own words for an error number.
QString systemErrorText(int error);

// Creates an empty file readable and writable by its owner only. A file that
// is there already is refused (systemError EEXIST) and left as it is.
Result<> createPrivateFile(const QString& path);

// Creates `path` as a new owner-only file (never over another one; EEXIST when
// it is there), writes `bytes` and syncs them to the disk. On a failure after
// the file was created it is removed again.
Result<> writeNewPrivateFile(const QString& path, const QByteArray& bytes);

// Replaces `path` with `bytes` in one step: an owner-only temporary file beside
// it, written, synced and renamed over it, so that the file is either the old
// one or the new one, whatever happens on the way.
Result<> writeAtomically(const QString& path, const QByteArray& bytes);

// Syncs a file, or a folder after a rename in it, to the disk.
Result<> syncPath(const QString& path, bool folder);

} // namespace salon::base
