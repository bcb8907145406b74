/*
 * Replaces open, openat, getdents64, fstatat, lstat, flock and the 64 forms of the open, stat and
 * look calls. Each one checks the rules the OpenSeam setters store, then either fails with the
 * rule's errno or calls the next definition, found once through dlsym. Rules match a path's last
 * component, so they hit a name in any folder, and an empty name leaves a rule off. One mutex
 * guards every rule, and each seam releases it before calling through.
 */
#include "openseam.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstdarg>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex g_mutex;
// Folder rule: an O_DIRECTORY open of this last name fails with g_error.
QByteArray g_name;
int g_error = 0;
// Listing rule: reading the entries of an open folder with this last name fails.
QByteArray g_listingName;
int g_listingError = 0;
// Look rule: fstatat or lstat of this last name fails.
QByteArray g_lookName;
int g_lookError = 0;
bool g_refuseUnnamed = false;
bool g_refuseLocks = false;
// A creating open whose last name begins with this prefix meets a planted link to g_plantTarget,
// once.
QByteArray g_plantPrefix;
QByteArray g_plantTarget;

QByteArray lastPart(QByteArray whole)
{
    // Trailing slashes are dropped first, so "/tmp/out/" gives "out". A path without a slash is
    // kept whole, because lastIndexOf gives -1.
    while (whole.endsWith('/')) {
        whole.chop(1);
    }
    return whole.mid(whole.lastIndexOf('/') + 1);
}

bool isUnnamed(int flags)
{
    // O_TMPFILE includes the O_DIRECTORY bit, so the whole mask is compared; testing any one bit
    // would take a plain folder open for an unnamed file.
    return (flags & O_TMPFILE) == O_TMPFILE;
}

// The error an open fails with here, or 0 to let it through; plants the link it was asked to.
int failure(int folder, const char *path, int flags)
{
    QMutexLocker lock(&g_mutex);
    // Checked first, so an unnamed file, whose flags carry O_DIRECTORY, never meets the folder
    // rule.
    if (isUnnamed(flags)) {
        return g_refuseUnnamed ? EOPNOTSUPP : 0;
    }
    // The link is made at the very path the open names, relative to its folder, and the open then
    // goes ahead and meets it. Clearing the prefix makes the rule fire on the first matching
    // create only.
    if ((flags & O_CREAT) && !g_plantPrefix.isEmpty() && lastPart(path).startsWith(g_plantPrefix)) {
        ::symlinkat(g_plantTarget.constData(), folder, path);
        g_plantPrefix.clear();
        return 0;
    }
    // Only opens asking for a folder meet the folder rule.
    return (flags & O_DIRECTORY) && !g_name.isEmpty() && lastPart(path) == g_name ? g_error : 0;
}

mode_t modeOf(int flags, va_list arguments)
{
    // The mode argument exists only when the flags create a file. Reading it otherwise would take
    // an argument the caller never passed, so 0 goes on instead.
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
        if (const int error = failure(AT_FDCWD, path, flags)) {                                    \
            errno = error;                                                                         \
            return -1;                                                                             \
        }                                                                                          \
        static const auto real =                                                                   \
            reinterpret_cast<int (*)(const char *, int, ...)>(dlsym(RTLD_NEXT, #name));            \
        return real(path, flags, mode);                                                            \
    }
// As the open seam, but failure gets the folder descriptor, so a planted link is made relative to
// that folder.
#define CORVANE_OPENAT_SEAM(name)                                                                  \
    extern "C" int name(int folder, const char *path, int flags, ...)                              \
    {                                                                                              \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = modeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        if (const int error = failure(folder, path, flags)) {                                      \
            errno = error;                                                                         \
            return -1;                                                                             \
        }                                                                                          \
        static const auto real =                                                                   \
            reinterpret_cast<int (*)(int, const char *, int, ...)>(dlsym(RTLD_NEXT, #name));       \
        return real(folder, path, flags, mode);                                                    \
    }

// Each line defines one exported function, whose real counterpart is looked up once by its own
// name.
CORVANE_OPEN_SEAM(open)
CORVANE_OPEN_SEAM(open64)
CORVANE_OPENAT_SEAM(openat)
CORVANE_OPENAT_SEAM(openat64)

extern "C" ssize_t getdents64(int folder, void *buffer, size_t size)
{
    {
        // The lock is held in an inner block only, so it is released before the real call.
        QMutexLocker lock(&g_mutex);
        if (!g_listingName.isEmpty()) {
            char target[4096];
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(folder);
            // readlink gives the folder's path without a terminating zero, so its length bounds
            // the name taken from target.
            const ssize_t length = ::readlink(self.constData(), target, sizeof target);
            if (length > 0 && lastPart(QByteArray(target, length)) == g_listingName) {
                // Every read of that listing fails, so no entry is seen.
                errno = g_listingError;
                return -1;
            }
        }
    }
    static const auto real =
        reinterpret_cast<ssize_t (*)(int, void *, size_t)>(dlsym(RTLD_NEXT, "getdents64"));
    return real(folder, buffer, size);
}

// Whether a look at the path fails here; errno then says why.
bool lookFails(const char *path)
{
    QMutexLocker lock(&g_mutex);
    if (g_lookName.isEmpty() || lastPart(path) != g_lookName) {
        return false;
    }
    // errno is set here; the seam then returns -1 itself.
    errno = g_lookError;
    return true;
}

#define CORVANE_FSTATAT_SEAM(name, info)                                                           \
    extern "C" int name(int folder, const char *path, info *buffer, int flags)                     \
    {                                                                                              \
        static const auto real =                                                                   \
            reinterpret_cast<int (*)(int, const char *, info *, int)>(dlsym(RTLD_NEXT, #name));    \
        return lookFails(path) ? -1 : real(folder, path, buffer, flags);                           \
    }

#define CORVANE_LSTAT_SEAM(name, info)                                                             \
    extern "C" int name(const char *path, info *buffer)                                            \
    {                                                                                              \
        static const auto real =                                                                   \
            reinterpret_cast<int (*)(const char *, info *)>(dlsym(RTLD_NEXT, #name));              \
        return lookFails(path) ? -1 : real(path, buffer);                                          \
    }

CORVANE_FSTATAT_SEAM(fstatat, struct stat)
CORVANE_FSTATAT_SEAM(fstatat64, struct stat64)
CORVANE_LSTAT_SEAM(lstat, struct stat)
CORVANE_LSTAT_SEAM(lstat64, struct stat64)

extern "C" int flock(int fd, int operation)
{
    {
        // When set, every flock fails with ENOLCK, unlocks included.
        QMutexLocker lock(&g_mutex);
        if (g_refuseLocks) {
            errno = ENOLCK;
            return -1;
        }
    }
    static const auto real = reinterpret_cast<int (*)(int, int)>(dlsym(RTLD_NEXT, "flock"));
    return real(fd, operation);
}

namespace OpenSeam {

// failFolder, failListing, failLook and plantLink each replace their rule under the mutex; a later
// call with an empty name switches that rule off.
void failFolder(const QByteArray &name, int error)
{
    QMutexLocker lock(&g_mutex);
    g_name = name;
    g_error = error;
}

void failListing(const QByteArray &name, int error)
{
    QMutexLocker lock(&g_mutex);
    g_listingName = name;
    g_listingError = error;
}

void failLook(const QByteArray &name, int error)
{
    QMutexLocker lock(&g_mutex);
    g_lookName = name;
    g_lookError = error;
}

void refuseUnnamedFiles(bool refuse)
{
    QMutexLocker lock(&g_mutex);
    g_refuseUnnamed = refuse;
}

void refuseLocks(bool refuse)
{
    QMutexLocker lock(&g_mutex);
    g_refuseLocks = refuse;
}

// The target is stored in file-name encoding, ready for symlinkat; the rule stays until a matching
// create uses it.
void plantLink(const QByteArray &prefix, const QString &target)
{
    QMutexLocker lock(&g_mutex);
    g_plantPrefix = prefix;
    g_plantTarget = QFile::encodeName(target);
}

} // namespace OpenSeam
