#include "childprocess.h"

#include <atomic>
#include <csignal>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The kernel's signal set: 64 signals.
constexpr long kKernelSignalSet = 8;

// The watcher shares this process's memory rather than copying it, which would cost as much as
// a small conversion; it needs a stack of its own. One for each converter that may run at once,
// never freed, since a watcher outlives its converter by a moment.
constexpr int kWatcherStacks = 8;
constexpr size_t kWatcherStackSize = 64 * 1024;
alignas(64) char g_watcherStacks[kWatcherStacks][kWatcherStackSize];
std::atomic<int> g_nextWatcherStack{0};

// Waits for the program above it to end, then ends the program's group, and itself with it.
// It runs in this process's memory, whose threads may hold any lock, on a stack of its own:
// nothing but plain system calls here.
[[noreturn]] int watch(void *programPid)
{
    const auto program = pid_t(reinterpret_cast<intptr_t>(programPid));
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
    char *const stackTop =
        g_watcherStacks[g_nextWatcherStack++ % kWatcherStacks] + kWatcherStackSize;
    return [parent, stackTop] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have ended before the request was made.
        if (::getppid() != parent) {
            ::_exit(1);
        }
        const pid_t program = pid_t(::syscall(SYS_getpid));
        ::clone(watch, stackTop, CLONE_VM | SIGCHLD, reinterpret_cast<void *>(intptr_t(program)));
    };
}

void endProcessFamily(qint64 pid)
{
    if (pid > 0) {
        ::kill(-pid_t(pid), SIGKILL);
    }
}
