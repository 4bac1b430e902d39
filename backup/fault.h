#pragma once

#include <QByteArray>
#include <QString>

// What the backup's own files share: a fault on the way, and the words for
// what a system error means to a backup folder. Not for outside use; the
// public functions turn every fault into a sentence of their result.
namespace salon::backup {

// Raised inside the backup code and caught at the edge of every public
// function.
struct Fault {
    QString why;
};

// A path as messages show it.
QString native(const QString& path);

// A path as the system calls take it.
QByteArray encoded(const QString& path);

// What an error number means for a backup folder, in words, with the
// system's own text after it ("the disk is full (No space left on device)").
QString cause(int error);

} // namespace salon::backup
