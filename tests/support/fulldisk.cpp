// Loaded into the converter by a test (LD_PRELOAD): its writes to a temporary result of
// Corvane's fail with "No space left on device" once the file would grow past
// CORVANE_TEST_DISK_ROOM bytes, as on a full disk, on any file system and for any user. Every
// other write passes untouched. Built without the sanitizers: it runs inside a program that is
// not.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <unistd.h>

namespace {

bool isTemporaryResult(int fd)
{
    char self[64];
    char target[4096];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(self, target, sizeof target - 1);
    if (length <= 0) {
        return false;
    }
    target[length] = '\0';
    return std::strstr(target, "/.corvane-") != nullptr;
}

bool wouldPassTheRoom(int fd, size_t size)
{
    const char *room = std::getenv("CORVANE_TEST_DISK_ROOM");
    if (!room || !isTemporaryResult(fd)) {
        return false;
    }
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    return at >= 0 && static_cast<unsigned long long>(at) + size > std::strtoull(room, nullptr, 10);
}

} // namespace

extern "C" ssize_t write(int fd, const void *buffer, size_t size)
{
    static const auto real =
        reinterpret_cast<ssize_t (*)(int, const void *, size_t)>(dlsym(RTLD_NEXT, "write"));
    if (wouldPassTheRoom(fd, size)) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, buffer, size);
}
