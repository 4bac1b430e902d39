/*
 * Turns paths and system error numbers into what the backup code needs: native() gives the
 * separators messages show, encoded() gives the bytes the raw system calls take, and cause() gives
 * a reason a person at the desk can act on.
 */
#include "backup/fault.h"

#include "base/files.h"

#include <QDir>
#include <QFile>

#include <cerrno>

namespace salon::backup {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString cause(int error)
{
    QString what;
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        what = QStringLiteral("the disk is full");
        break;
    case EFBIG:
        what = QStringLiteral("the file grew larger than that disk or the system allows");
        break;
    case EROFS:
        what = QStringLiteral("the disk is read-only");
        break;
    case EACCES:
    case EPERM:
        what = QStringLiteral("there is no permission to write there");
        break;
    case ENOENT:
    case ENOTDIR:
        what = QStringLiteral("the folder does not exist (is the disk or USB stick plugged in?)");
        break;
    case EIO:
    case ENODEV:
    case ENXIO:
        what = QStringLiteral("the disk reported an input/output error (was it unplugged?)");
        break;
    default:
        // An error number with no case above gets the system's text alone; a listed one gets its
        // plain words with the system's text in parentheses after them.
        return base::systemErrorText(error);
    }
    return QStringLiteral("%1 (%2)").arg(what, base::systemErrorText(error));
}

} // namespace salon::backup
