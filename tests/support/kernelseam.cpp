/*
 * Defines syscall in the test program, so its calls reach this one before the C library's. While
 * switchLandlockOff(true) holds, the three Landlock calls fail with EOPNOTSUPP; every other call
 * goes on to the next syscall, looked up once through dlsym.
 */
#include "kernelseam.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_landlockOff = false;

using SyscallFunction = long (*)(long, ...);

SyscallFunction realSyscall()
{
    static const auto real = reinterpret_cast<SyscallFunction>(::dlsym(RTLD_NEXT, "syscall"));
    return real;
}

bool isLandlock(long number)
{
    return number == SYS_landlock_create_ruleset || number == SYS_landlock_add_rule ||
           number == SYS_landlock_restrict_self;
}

} // namespace

namespace KernelSeam {

void switchLandlockOff(bool off)
{
    g_landlockOff = off;
}

} // namespace KernelSeam

// Every system call takes at most six arguments, each passed as a long.
extern "C" long syscall(long number, ...)
{
    if (g_landlockOff && isLandlock(number)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    va_list arguments;
    va_start(arguments, number);
    // Six values are always read and passed on, enough for any call; the kernel ignores those a
    // call does not take.
    long values[6];
    for (long &value : values) {
        value = va_arg(arguments, long);
    }
    va_end(arguments);
    return realSyscall()(number, values[0], values[1], values[2], values[3], values[4], values[5]);
}
