/*
 * Replaces read for the whole program. Each call first asks allowed how many bytes the descriptor
 * may still give, then passes that many to the next read found once through dlsym. failFrom sets
 * the file, offset and error under the same mutex that allowed takes. The file is matched by the
 * canonical path its /proc link shows.
 */
#include "readseam.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <array>
#include <cerrno>

#include <dlfcn.h>
#include <unistd.h>

namespace {

QMutex g_mutex;
QByteArray g_path;
qint64 g_offset = 0;
int g_error = 0;

// How much of a read the file still gives, -1 when it fails; the whole request elsewhere.
ssize_t allowed(int fd, size_t size)
{
    QMutexLocker lock(&g_mutex);
    if (g_path.isEmpty()) {
        return ssize_t(size);
    }
    std::array<char, 64> link{};
    std::snprintf(link.data(), link.size(), "/proc/self/fd/%d", fd);
    std::array<char, 4096> target{};
    const ssize_t length = ::readlink(link.data(), target.data(), target.size() - 1);
    if (length <= 0 || QByteArray(target.data(), length) != g_path) {
        return ssize_t(size);
    }
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= g_offset) {
        errno = g_error;
        return -1;
    }
    // Cuts a read that would cross the offset. At 100, with offset 120 and a request of 4096, it
    // gives 20 bytes, and the next read, at 120, fails.
    return ssize_t(std::min<qint64>(qint64(size), g_offset - at));
}

} // namespace

namespace ReadSeam {

void failFrom(const QString &path, qint64 offset, int error)
{
    QMutexLocker lock(&g_mutex);
    g_path = path.isEmpty() ? QByteArray() : QFile::encodeName(QFileInfo(path).canonicalFilePath());
    g_offset = offset;
    g_error = error;
}

} // namespace ReadSeam

extern "C" ssize_t read(int fd, void *bytes, size_t size)
{
    const ssize_t granted = allowed(fd, size);
    if (granted < 0) {
        return -1;
    }
    static const auto real =
        reinterpret_cast<ssize_t (*)(int, void *, size_t)>(dlsym(RTLD_NEXT, "read"));
    return real(fd, bytes, size_t(granted));
}
