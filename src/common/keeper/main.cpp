// corvane-keeper LANDLOCK SECCOMP PROGRAM [ARGUMENT...]
//
// Runs PROGRAM, a converter, and keeps it and everything it starts together, ending all of it
// together: when the program ends, when the keeper is asked to end (SIGTERM), and when Corvane
// ends, even killed (Corvane starts the keeper with SIGTERM as its parent-death signal). So a
// converter that is a script starting the real one in a session of its own (setsid) leaves
// nothing running that goes on writing.
//
// Where the system lets an unprivileged process make namespaces, the program is the first process
// of a PID namespace of its own, which the kernel ends whole with it. Elsewhere the keeper adopts
// what the program leaves behind (as a child subreaper) and ends it once the program has ended.
// The keeper ends as the program ended, with its exit code or its signal.
//
// LANDLOCK is an inherited Landlock ruleset and SECCOMP an inherited file holding a seccomp
// program, each "-" for none: the program is confined by them from before it starts. The keeper
// is a program of its own, small and without Qt, so that a converter's whole life costs Corvane
// no copy of its own memory.

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <linux/bpf_common.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The program while it runs, 0 before and after: asked to end, the keeper kills it.
volatile sig_atomic_t g_program = 0;

void endProgram(int)
{
    if (g_program > 0) {
        ::kill(pid_t(g_program), SIGKILL);
    }
}

// -1 for "-", the descriptor's number otherwise.
int descriptor(const char *word)
{
    return std::strcmp(word, "-") == 0 ? -1 : std::atoi(word);
}

// The seccomp program held in the file, read before the program's process exists; of length 0
// where there is none.
sock_fprog readFilter(int file, std::array<sock_filter, BPF_MAXINSNS> &instructions)
{
    sock_fprog program{};
    struct stat status = {};
    if (file < 0 || ::fstat(file, &status) != 0 || status.st_size <= 0 ||
        size_t(status.st_size) > sizeof instructions) {
        return program;
    }
    if (::pread(file, instructions.data(), size_t(status.st_size), 0) == status.st_size) {
        program.len = static_cast<unsigned short>(size_t(status.st_size) / sizeof(sock_filter));
        program.filter = instructions.data();
    }
    return program;
}

void writeFile(const char *path, const char *text)
{
    const int file = ::open(path, O_WRONLY | O_CLOEXEC);
    if (file >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(file, text, std::strlen(text));
        ::close(file);
    }
}

// Inside its namespace the program keeps the user's own ids, so that whatever asks who it runs
// as finds the user rather than "nobody". Without them it still runs, as nobody.
void keepOwnIds()
{
    std::array<char, 64> line{};
    writeFile("/proc/self/setgroups", "deny");
    std::snprintf(line.data(), line.size(), "%u %u 1\n", ::getuid(), ::getuid());
    writeFile("/proc/self/uid_map", line.data());
    std::snprintf(line.data(), line.size(), "%u %u 1\n", ::getgid(), ::getgid());
    writeFile("/proc/self/gid_map", line.data());
}

// In the program's process, just before its program: from here on it may write nothing but what
// the ruleset allows, make no socket, and gain no privileges.
void confine(int ruleset, sock_fprog &filter)
{
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    if (ruleset >= 0) {
        ::syscall(SYS_landlock_restrict_self, ruleset, 0);
        ::close(ruleset);
    }
    if (filter.len > 0) {
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter);
    }
}

// Kills each child the keeper has, and each that comes back to it as those end, until none is
// left. Without its list of children the keeper cannot tell them, and leaves them rather than
// wait for them.
void endAdopted()
{
    std::array<char, 64> path{};
    std::snprintf(path.data(), path.size(), "/proc/self/task/%d/children", int(::getpid()));
    for (;;) {
        FILE *list = std::fopen(path.data(), "re");
        if (!list) {
            return;
        }
        long child = 0;
        while (std::fscanf(list, "%ld", &child) == 1) {
            ::kill(pid_t(child), SIGKILL);
        }
        std::fclose(list);
        if (::waitpid(-1, nullptr, 0) < 0 && errno == ECHILD) {
            return;
        }
    }
}

// Ends the keeper as its program ended, so that Corvane sees the program's own end.
[[noreturn]] void endAs(int status)
{
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::signal(signal, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::kill(::getpid(), signal);
    }
    std::exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

} // namespace

int main(int argc, char *argv[])
{
    // Asked to end before the program is there, the keeper ends it as soon as it is.
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    sigset_t original;
    ::sigprocmask(SIG_BLOCK, &terminate, &original);
    struct sigaction ending = {};
    ending.sa_handler = endProgram;
    ::sigaction(SIGTERM, &ending, nullptr);
    if (argc < 4) {
        std::fprintf(stderr, "usage: corvane-keeper LANDLOCK SECCOMP PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const int ruleset = descriptor(argv[1]);
    const int filterFile = descriptor(argv[2]);
    static std::array<sock_filter, BPF_MAXINSNS> instructions;
    sock_fprog filter = readFilter(filterFile, instructions);
    if (filterFile >= 0) {
        ::close(filterFile);
    }

    const bool ownNamespace = ::unshare(CLONE_NEWUSER | CLONE_NEWPID) == 0;
    if (ownNamespace) {
        keepOwnIds();
    } else {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    const pid_t keeper = ::getpid();
    const pid_t program = ::fork();
    if (program == 0) {
        std::signal(SIGTERM, SIG_DFL);
        ::sigprocmask(SIG_SETMASK, &original, nullptr);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The first process of a namespace sees no parent; a keeper killed this early still
        // takes it along, as the namespace's end.
        if (!ownNamespace && ::getppid() != keeper) {
            ::_exit(1);
        }
        confine(ruleset, filter);
        ::execv(argv[3], argv + 3);
        std::fprintf(stderr, "%s: %s\n", argv[3], std::strerror(errno));
        ::_exit(127);
    }
    if (program < 0) {
        std::fprintf(stderr, "%s: %s\n", argv[3], std::strerror(errno));
        return 127;
    }
    if (ruleset >= 0) {
        ::close(ruleset);
    }
    g_program = program;
    ::sigprocmask(SIG_UNBLOCK, &terminate, nullptr);
    siginfo_t ended = {};
    while (::waitid(P_PID, id_t(program), &ended, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    // The program is known ended before it is reaped: its number is never killed again.
    ::sigprocmask(SIG_BLOCK, &terminate, nullptr);
    g_program = 0;
    int status = 0;
    ::waitpid(program, &status, 0);
    endAdopted();
    endAs(status);
}
