/*
 * Replaces fsync and renameat for the whole program. Each records a line in a shared list under
 * the mutex, then calls the next definition found through dlsym, unless fsync is set to fail. fail
 * stores the choice and error in atomics, so the overrides read them without the lock. calls and
 * clearCalls copy and empty the list.
 */
#include "syncseam.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cerrno>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

QMutex g_mutex;
QStringList g_calls;
std::atomic<SyncSeam::Failing> g_failing = SyncSeam::Failing::Nothing;
std::atomic<int> g_error = 0;

QString pathOf(int fd)
{
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}

void record(const QString &call)
{
    QMutexLocker lock(&g_mutex);
    g_calls << call;
}

} // namespace

extern "C" int fsync(int fd)
{
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    // A file made without a name keeps its first name in /proc whatever it is called since.
    record(QStringLiteral("fsync ") + (known && S_ISDIR(info.st_mode)
                                           ? pathOf(fd)
                                           : QStringLiteral("inode %1").arg(info.st_ino)));
    // Folders fail only under Folders and files only under Files; a descriptor that fstat cannot
    // look at never fails.
    if (g_failing != SyncSeam::Failing::Nothing && known &&
        S_ISDIR(info.st_mode) == (g_failing == SyncSeam::Failing::Folders)) {
        errno = g_error;
        return -1;
    }
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

extern "C" int renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    // A name relative to a folder descriptor is joined to that folder's path from /proc, so the
    // tests compare full paths.
    const auto where = [](int folder, const char *name) {
        const QString decoded = QFile::decodeName(name);
        return folder == AT_FDCWD || decoded.startsWith(QLatin1Char('/'))
                   ? decoded
                   : pathOf(folder) + QLatin1Char('/') + decoded;
    };
    record(QStringLiteral("rename %1 %2").arg(where(fromFolder, from), where(toFolder, to)));
    static const auto real = reinterpret_cast<int (*)(int, const char *, int, const char *)>(
        dlsym(RTLD_NEXT, "renameat"));
    return real(fromFolder, from, toFolder, to);
}

namespace SyncSeam {

void fail(Failing what, int error)
{
    g_failing = what;
    g_error = error;
}

QStringList calls()
{
    QMutexLocker lock(&g_mutex);
    return g_calls;
}

void clearCalls()
{
    QMutexLocker lock(&g_mutex);
    g_calls.clear();
}

} // namespace SyncSeam
