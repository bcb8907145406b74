#include "childprocesswatch.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <iterator>

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Reads the running program's number, one line each; when this process is gone, its end of the
// socket closes and the last program named, if any, is ended with its group. A shell of its
// own, in a group of its own: it shares nothing with this process and ignores the signals
// meant for it.
constexpr char kWatcher[] = "trap '' HUP INT TERM QUIT PIPE\n"
                            "last=0\n"
                            "while read -r pid; do last=$pid; done\n"
                            "[ \"$last\" -gt 0 ] && kill -s KILL -- \"-$last\"\n"
                            "exit 0\n";

// The number as a line of text, with nothing that may not run between a fork and its program.
struct NumberLine {
    std::array<char, 24> text{};
    size_t length = 0;

    explicit NumberLine(long number)
    {
        std::array<char, 24> digits{};
        size_t count = 0;
        do {
            digits[count++] = char('0' + number % 10);
            number /= 10;
        } while (number > 0);
        while (count > 0) {
            text[length++] = digits[--count];
        }
        text[length++] = '\n';
    }
};

void tell(int socket, long number)
{
    const NumberLine line(number);
    // A watcher that is gone must not end the sender with SIGPIPE.
    ::send(socket, line.text.data(), line.length, MSG_NOSIGNAL);
}

} // namespace

ChildProcessWatch::ChildProcessWatch()
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return;
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, ends[0], STDIN_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    char shell[] = "/bin/sh";
    char option[] = "-c";
    char script[sizeof kWatcher];
    std::copy(std::begin(kWatcher), std::end(kWatcher), script);
    char *arguments[] = {shell, option, script, nullptr};
    pid_t watcher = 0;
    const bool started =
        ::posix_spawn(&watcher, shell, &files, &attributes, arguments, environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    ::close(ends[0]);
    if (!started) {
        ::close(ends[1]);
        return;
    }
    m_tell = ends[1];
    m_watcher = watcher;
}

ChildProcessWatch::~ChildProcessWatch()
{
    if (m_tell >= 0) {
        ::close(m_tell);
        ::waitpid(pid_t(m_watcher), nullptr, 0);
    }
}

std::function<void()> ChildProcessWatch::childSetup() const
{
    const pid_t parent = ::getpid();
    const int tellSocket = m_tell;
    return [parent, tellSocket] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have ended before the request was made.
        if (::getppid() != parent) {
            ::_exit(1);
        }
        // Named before the program starts, so that nothing it starts can outlive this process.
        if (tellSocket >= 0) {
            tell(tellSocket, long(::getpid()));
        }
    };
}

void ChildProcessWatch::endFamily(qint64 pid)
{
    if (pid <= 0) {
        return;
    }
    ::kill(-pid_t(pid), SIGKILL);
    if (m_tell >= 0) {
        tell(m_tell, 0);
    }
}
