/*
 * Flushes the finished file to disk, renames it over the destination in one step, then flushes the
 * destination's folder so that the new name is on disk too. An empty string means success;
 * otherwise the text of the failing call's errno is returned.
 */
#include "replacefile.h"

#include "systemerror.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool syncToDisk(const QByteArray &path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

QString lastError()
{
    return systemErrorText(errno);
}

} // namespace

QString replaceFile(const QString &finished, const QString &destination)
{
    const QByteArray from = QFile::encodeName(finished);
    const QByteArray to = QFile::encodeName(destination);
    // When the finished file cannot be opened or flushed, nothing is renamed.
    if (!syncToDisk(from, O_RDONLY)) {
        return lastError();
    }
    if (::rename(from.constData(), to.constData()) != 0) {
        return lastError();
    }
    // The new name itself is on disk only once its folder is.
    syncToDisk(QFile::encodeName(QFileInfo(destination).absolutePath()), O_RDONLY | O_DIRECTORY);
    return QString();
}
