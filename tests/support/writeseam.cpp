/*
 * Replaces the C library's write for the whole test program: each write first resolves its
 * descriptor's path through /proc/self/fd, and while fillDisk has set a folder, writes to files
 * under it fail with ENOSPC; every other write goes on to the next write in link order.
 */
#include "writeseam.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <array>
#include <cerrno>

#include <dlfcn.h>
#include <unistd.h>

namespace {

QMutex g_mutex;
QByteArray g_folder;

bool isFull(int fd)
{
    QMutexLocker lock(&g_mutex);
    if (g_folder.isEmpty()) {
        return false;
    }
    std::array<char, 64> link{};
    std::snprintf(link.data(), link.size(), "/proc/self/fd/%d", fd);
    std::array<char, 4096> target{};
    const ssize_t length = ::readlink(link.data(), target.data(), target.size() - 1);
    const QByteArray path(target.data(), length > 0 ? length : 0);
    // The added slash keeps out a sibling folder whose name merely begins the same.
    return path.startsWith(g_folder + '/') && !path.endsWith(".lock");
}

} // namespace

namespace WriteSeam {

void fillDisk(const QString &folder)
{
    QMutexLocker lock(&g_mutex);
    g_folder = QFile::encodeName(folder);
}

} // namespace WriteSeam

extern "C" ssize_t write(int fd, const void *bytes, size_t size)
{
    if (isFull(fd)) {
        errno = ENOSPC;
        return -1;
    }
    static const auto real =
        reinterpret_cast<ssize_t (*)(int, const void *, size_t)>(dlsym(RTLD_NEXT, "write"));
    return real(fd, bytes, size);
}
