#include "processfamily.h"

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The keeper's program while it runs, 0 before and after: asked to end, the keeper kills it.
volatile sig_atomic_t g_program = 0;

void endProgram(int)
{
    if (g_program > 0) {
        ::kill(pid_t(g_program), SIGKILL);
    }
}

// A short text built without allocating, for the files of /proc.
struct Text {
    std::array<char, 64> chars{};
    size_t length = 0;

    Text &operator<<(const char *text)
    {
        while (*text != '\0' && length < chars.size()) {
            chars[length++] = *text++;
        }
        return *this;
    }
    Text &operator<<(unsigned long number)
    {
        std::array<char, 24> digits{};
        size_t count = 0;
        do {
            digits[count++] = char('0' + number % 10);
            number /= 10;
        } while (number > 0);
        while (count > 0 && length < chars.size() - 1) {
            chars[length++] = digits[--count];
        }
        chars[length] = '\0';
        return *this;
    }
};

void writeFile(const char *path, const Text &text)
{
    const int file = ::open(path, O_WRONLY | O_CLOEXEC);
    if (file >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(file, text.chars.data(), text.length);
        ::close(file);
    }
}

// Inside its namespace the program keeps the user's own ids, so that whatever asks who it runs as
// finds the user rather than "nobody". Without them it still runs, as nobody.
void keepOwnIds(uid_t user, gid_t group)
{
    writeFile("/proc/self/setgroups", Text() << "deny");
    writeFile("/proc/self/uid_map", Text() << user << " " << user << " 1\n");
    writeFile("/proc/self/gid_map", Text() << group << " " << group << " 1\n");
}

// Kills each child the keeper has, and each that comes back to it as those end, until none is
// left. Without its list of children the keeper cannot tell them, and leaves them rather than
// wait for them.
void endAdopted()
{
    Text path;
    path << "/proc/self/task/" << (unsigned long)::getpid() << "/children";
    for (;;) {
        const int list = ::open(path.chars.data(), O_RDONLY | O_CLOEXEC);
        if (list < 0) {
            return;
        }
        std::array<char, 4096> numbers{};
        const ssize_t size = ::read(list, numbers.data(), numbers.size());
        ::close(list);
        long child = 0;
        for (ssize_t at = 0; at < size; ++at) {
            if (numbers[size_t(at)] >= '0' && numbers[size_t(at)] <= '9') {
                child = child * 10 + (numbers[size_t(at)] - '0');
            } else {
                if (child > 0) {
                    ::kill(pid_t(child), SIGKILL);
                }
                child = 0;
            }
        }
        if (::waitpid(-1, nullptr, 0) < 0 && errno == ECHILD) {
            return;
        }
    }
}

// Ends the keeper as its program ended, so that whoever started it sees the program's own end.
[[noreturn]] void endAs(int status)
{
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        struct sigaction standard = {};
        standard.sa_handler = SIG_DFL;
        ::sigaction(signal, &standard, nullptr);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::kill(::getpid(), signal);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

} // namespace

std::function<void()> ProcessFamily::childSetup(const std::function<void()> &confine)
{
    const pid_t parent = ::getpid();
    return [parent, confine] {
        // Out of the terminal's group: Ctrl+C reaches Corvane alone, which then ends the family.
        ::setpgid(0, 0);
        // Asked to end before the program is there, the keeper ends it as soon as it is.
        sigset_t terminate;
        sigemptyset(&terminate);
        sigaddset(&terminate, SIGTERM);
        sigset_t original;
        ::sigprocmask(SIG_BLOCK, &terminate, &original);
        struct sigaction ending = {};
        ending.sa_handler = endProgram;
        ::sigaction(SIGTERM, &ending, nullptr);
        // The end of this program is the keeper's request to end the family.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have ended before the request was made.
        if (::getppid() != parent) {
            ::_exit(1);
        }
        const bool ownNamespace = ::unshare(CLONE_NEWUSER | CLONE_NEWPID) == 0;
        if (ownNamespace) {
            keepOwnIds(::getuid(), ::getgid());
        } else {
            ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        }
        const pid_t keeper = ::getpid();
        const pid_t program = ::fork();
        if (program == 0) {
            struct sigaction standard = {};
            standard.sa_handler = SIG_DFL;
            ::sigaction(SIGTERM, &standard, nullptr);
            ::sigprocmask(SIG_SETMASK, &original, nullptr);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The first process of a namespace sees no parent; a keeper killed this early
            // still takes it along, as the namespace's end.
            if (!ownNamespace && ::getppid() != keeper) {
                ::_exit(1);
            }
            if (confine) {
                confine();
            }
            return;
        }
        if (program < 0) {
            ::_exit(127);
        }
        // The keeper keeps none of its starter's descriptors but the standard three: the starter
        // sees the start when the program itself has started.
        ::close_range(3, ~0U, 0);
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
    };
}

void ProcessFamily::end(qint64 pid)
{
    if (pid > 0) {
        ::kill(pid_t(pid), SIGTERM);
    }
}
