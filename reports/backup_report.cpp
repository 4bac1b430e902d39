/*
 * Turns backup state into the words the desk shows: a one-line status, the lines of an outcome,
 * and a desk's automatic-backup notice, which reuses the outcome text for made and failed backups.
 * Times are shown in the locale's short format.
 */
#include "reports/backup_report.h"

#include <QDir>
#include <QLocale>
#include <QStringList>

namespace salon::reports {

QString backupStatusLine(const backup::Status& status)
{
    const QLocale locale;
    const auto shown = [&](const QDateTime& when) { return locale.toString(when, QLocale::ShortFormat); };
    // A recorded failure comes before a good backup: the line leads with the failure and its
    // cause, and the last good backup, if any, follows it.
    if (status.failedAt) {
        QString line = QStringLiteral("The last backup failed (%1): %2").arg(shown(*status.failedAt), status.failure);
        if (status.lastBackup)
            line += QStringLiteral(" Last good backup: %1.").arg(shown(*status.lastBackup));
        return line;
    }
    if (status.lastBackup)
        return QStringLiteral("Last backup: %1").arg(shown(*status.lastBackup));
    return QStringLiteral("No backup has been made yet");
}

QString backupOutcomeText(const backup::Outcome& outcome)
{
    QStringList lines;
    for (const QString& path : outcome.written)
        lines << QStringLiteral("Backup written: %1").arg(QDir::toNativeSeparators(path));
    // Failures come before warnings, both after every written file; an outcome with none of these
    // gives an empty string.
    lines << outcome.failures << outcome.warnings;
    return lines.join(u'\n');
}

QString deskBackupNotice(const backup::DeskNotice& notice)
{
    switch (notice.kind) {
    case backup::DeskNotice::Kind::Resuming:
        return QStringLiteral("the last automatic backup was interrupted; writing it now");
    case backup::DeskNotice::Kind::StillWriting:
        return QStringLiteral("the backup is still being written; it finishes in the background");
    case backup::DeskNotice::Kind::Ended:
        break;
    }
    // Only an ended run reaches here: made and failed both report the outcome, while not due and
    // unchanged fall through to the empty text.
    switch (notice.result.what) {
    case backup::Automatic::Made:
    case backup::Automatic::Failed:
        return backupOutcomeText(notice.result.outcome);
    case backup::Automatic::Busy:
        return QStringLiteral("another desk is writing a backup; none is made now");
    case backup::Automatic::NotDue:
    case backup::Automatic::Unchanged:
        break;
    }
    return {};
}

} // namespace salon::reports
