#include "base/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace salon::base {

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

Failure systemFailure(int error)
{
    return {systemErrorText(error), error};
}

// Writes all of `bytes` to `fd` and syncs it; the error number, or 0.
int writeAllAndSync(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return errno ? errno : EIO;
        done += n;
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

} // namespace

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

Result<> createPrivateFile(const QString& path)
{
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemFailure(errno);
    ::close(fd);
    return {};
}

Result<> writeNewPrivateFile(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemFailure(errno);
    const int error = writeAllAndSync(fd, bytes);
    ::close(fd);
    if (error != 0) {
        ::unlink(encoded(path).constData());
        return systemFailure(error);
    }
    return {};
}

Result<> writeAtomically(const QString& path, const QByteArray& bytes)
{
    // A link is followed: its target is replaced, never the link. Only an
    // ordinary file is replaced; a device or a folder is refused.
    const QFileInfo given(path);
    const QString target = given.isSymLink() ? given.symLinkTarget() : path;
    const QFileInfo info(target);
    if (info.exists() && !info.isFile())
        return Failure{QStringLiteral("it is not an ordinary file"), 0};
    const QString temporary = target + QStringLiteral(".tmp-%1").arg(::getpid());
    const int fd = ::open(encoded(temporary).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemFailure(errno);
    int error = writeAllAndSync(fd, bytes);
    ::close(fd);
    if (error == 0 && ::rename(encoded(temporary).constData(), encoded(target).constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(encoded(temporary).constData());
        return systemFailure(error);
    }
    // The rename is done; a failed sync of the folder only leaves its
    // durability to the system's next write-back.
    (void)syncPath(info.absolutePath(), true);
    return {};
}

Result<> syncPath(const QString& path, bool folder)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return systemFailure(errno);
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0)
        return systemFailure(error);
    return {};
}

} // namespace salon::base
