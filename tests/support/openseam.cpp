#include "openseam.h"

#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstdarg>

#include <dlfcn.h>
#include <fcntl.h>

namespace {

QMutex g_mutex;
QByteArray g_name;
int g_error = 0;

bool fails(const char *path, int flags)
{
    if (!(flags & O_DIRECTORY) || (flags & O_TMPFILE) == O_TMPFILE) {
        return false;
    }
    QMutexLocker lock(&g_mutex);
    if (g_name.isEmpty()) {
        return false;
    }
    QByteArray whole(path);
    while (whole.endsWith('/')) {
        whole.chop(1);
    }
    return whole.mid(whole.lastIndexOf('/') + 1) == g_name;
}

mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int))
                                                                 : 0;
}

} // namespace

// Built with large-file support, the program calls the "64" names; both are covered.
#define CORVANE_OPEN_SEAM(name)                                                                    \
    extern "C" int name(const char *path, int flags, ...)                                          \
    {                                                                                              \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = modeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        if (fails(path, flags)) {                                                                  \
            errno = g_error;                                                                       \
            return -1;                                                                             \
        }                                                                                          \
        static const auto real =                                                                   \
            reinterpret_cast<int (*)(const char *, int, ...)>(dlsym(RTLD_NEXT, #name));            \
        return real(path, flags, mode);                                                            \
    }
#define CORVANE_OPENAT_SEAM(name)                                                                  \
    extern "C" int name(int folder, const char *path, int flags, ...)                              \
    {                                                                                              \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = modeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        if (fails(path, flags)) {                                                                  \
            errno = g_error;                                                                       \
            return -1;                                                                             \
        }                                                                                          \
        static const auto real =                                                                   \
            reinterpret_cast<int (*)(int, const char *, int, ...)>(dlsym(RTLD_NEXT, #name));       \
        return real(folder, path, flags, mode);                                                    \
    }

CORVANE_OPEN_SEAM(open)
CORVANE_OPEN_SEAM(open64)
CORVANE_OPENAT_SEAM(openat)
CORVANE_OPENAT_SEAM(openat64)

namespace OpenSeam {

void failFolder(const QByteArray &name, int error)
{
    QMutexLocker lock(&g_mutex);
    g_name = name;
    g_error = error;
}

} // namespace OpenSeam
