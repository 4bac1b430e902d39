/*
 * Runs the backup, list and restore commands against the configured database location, printing
 * results to stdout and problems to stderr through two streams that all three commands share. Each
 * command returns the process's exit code.
 */
#include "data/backup_commands.h"

#include "data/backup.h"
#include "data/settings.h"

#include <QDir>
#include <QLocale>
#include <QTextStream>

namespace salon::data::backup {

namespace {

QTextStream& out()
{
    // The function-local static is built on first use, and later calls reuse the same stream.
    // Qt::endl flushes it after each line.
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

} // namespace

int backupCommand(const std::optional<QString>& folder)
{
    const Location where = location();
    // A given folder goes to backupTo(); without one, backupNow() is used.
    const Outcome outcome = folder ? backupTo(where, *folder) : backupNow(where);
    for (const QString& path : outcome.written)
        out() << QDir::toNativeSeparators(path) << Qt::endl;
    for (const QString& failure : outcome.failures)
        err() << failure << Qt::endl;
    // Returns 1 whenever the outcome is not ok, even if some files were written.
    return outcome.ok() ? 0 : 1;
}

int listCommand()
{
    const Location where = location();
    const QList<Entry> entries = list(where);
    // With no entries, the searched folders are named and the loop below prints nothing.
    if (entries.isEmpty()) {
        out() << "No backups of " << where.display() << " in "
              << QDir::toNativeSeparators(folders(where).join(QStringLiteral(", "))) << '.' << Qt::endl;
    }
    const QLocale locale = QLocale::system();
    for (const Entry& entry : entries) {
        out() << entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << "  "
              << QStringLiteral("%1").arg(locale.formattedDataSize(entry.size), 10) << "  "
              << QDir::toNativeSeparators(entry.path) << Qt::endl;
    }
    const Status status = lastStatus(where);
    // A failed last backup is reported on stderr, but the exit code stays 0.
    if (status.failedAt)
        err() << status.text() << Qt::endl;
    return 0;
}

int restoreCommand(const QString& file)
{
    const RestoreResult result = restore(location(), file);
    (result.ok ? out() : err()) << result.message << Qt::endl;
    return result.ok ? 0 : 1;
}

} // namespace salon::data::backup
