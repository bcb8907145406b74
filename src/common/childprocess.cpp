#include "childprocess.h"

#include <csignal>

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The kernel's signal set: 64 signals.
constexpr long kKernelSignalSet = 8;

// Waits for the program above it to end, then ends the program's group, and itself with it.
// It runs in a copy of a process whose other threads may hold any lock, and the program may be
// sharing its parent's memory until it starts: nothing but plain system calls here.
[[noreturn]] void watch(pid_t program)
{
    ::syscall(SYS_close_range, 0u, ~0u, 0u);
    sigset_t programEnded;
    sigemptyset(&programEnded);
    sigaddset(&programEnded, SIGUSR1);
    ::syscall(SYS_rt_sigprocmask, SIG_BLOCK, &programEnded, nullptr, kKernelSignalSet);
    ::syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGUSR1, 0, 0, 0);
    if (::syscall(SYS_getppid) == program) {
        siginfo_t info{};
        ::syscall(SYS_rt_sigtimedwait, &programEnded, &info, nullptr, kKernelSignalSet);
    }
    ::syscall(SYS_kill, -program, SIGKILL);
    ::syscall(SYS_exit, 0);
    __builtin_unreachable();
}

} // namespace

std::function<void()> endWithThisProcess()
{
    const pid_t parent = ::getpid();
    return [parent] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have ended before the request was made.
        if (::getppid() != parent) {
            ::_exit(1);
        }
        const pid_t program = pid_t(::syscall(SYS_getpid));
        if (::syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr) == 0) {
            watch(program);
        }
    };
}

void endProcessFamily(qint64 pid)
{
    if (pid > 0) {
        ::kill(-pid_t(pid), SIGKILL);
    }
}
