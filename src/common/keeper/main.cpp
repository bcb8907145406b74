// corvane-keeper LANDLOCK SECCOMP LIMITS PROGRAM [ARGUMENT...]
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
// LANDLOCK is an inherited Landlock ruleset and SECCOMP an inherited file holding seccomp
// programs, each "-" for none; LIMITS is "MEMORY,CPU,RESULT" in bytes, seconds and bytes. The
// program is confined from before it starts: in a session of its own (no terminal), with its own
// /proc where it has its own namespaces, only the environment a converter needs, the limits, the
// ruleset (to which the keeper adds the program's own folders and /proc), and the filters. Each
// step is checked: where one fails, the program is not run, and the keeper says why and ends
// with 126. The keeper is a program of its own, small and without Qt, so that a converter's whole
// life costs Corvane no copy of its own memory.

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <linux/bpf_common.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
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

constexpr int kNotConfined = 126;

// A step of the confinement failed: the program must not run.
[[noreturn]] void notConfined(const char *what, int error)
{
    std::fprintf(stderr, "the converter could not be confined: %s (%s)\n", what,
                 std::strerror(error));
    ::_exit(kNotConfined);
}

// The seccomp programs held in the file, each after its length in instructions, read before the
// program's process exists. A file that does not hold whole programs is refused: installing part
// of one would leave the converter less confined than Corvane says.
struct Filters {
    std::array<sock_filter, 2 * BPF_MAXINSNS> instructions;
    std::array<sock_fprog, 2> programs;
    size_t count = 0;
};

void readFilters(int file, Filters &filters)
{
    if (file < 0) {
        return;
    }
    struct stat status = {};
    if (::fstat(file, &status) != 0) {
        notConfined("the system call filter could not be read", errno);
    }
    const auto size = size_t(status.st_size);
    size_t at = 0;
    size_t used = 0;
    while (at < size) {
        uint32_t length = 0;
        if (filters.count == filters.programs.size() ||
            ::pread(file, &length, sizeof length, off_t(at)) != sizeof length || length == 0 ||
            length > BPF_MAXINSNS || used + length > filters.instructions.size() ||
            at + sizeof length + length * sizeof(sock_filter) > size) {
            notConfined("the system call filter is damaged", EINVAL);
        }
        const size_t bytes = length * sizeof(sock_filter);
        if (::pread(file, filters.instructions.data() + used, bytes, off_t(at + sizeof length)) !=
            ssize_t(bytes)) {
            notConfined("the system call filter could not be read", errno);
        }
        filters.programs[filters.count++] = {static_cast<unsigned short>(length),
                                             filters.instructions.data() + used};
        used += length;
        at += sizeof length + bytes;
    }
    if (filters.count == 0) {
        notConfined("the system call filter is empty", EINVAL);
    }
}

struct Limits {
    rlim_t memory = RLIM_INFINITY;
    rlim_t cpu = RLIM_INFINITY;
    rlim_t result = RLIM_INFINITY;
};

Limits readLimits(const char *word)
{
    Limits limits;
    unsigned long long memory = 0;
    unsigned long long cpu = 0;
    unsigned long long result = 0;
    if (std::sscanf(word, "%llu,%llu,%llu", &memory, &cpu, &result) == 3) {
        limits = {rlim_t(memory), rlim_t(cpu), rlim_t(result)};
    }
    return limits;
}

bool writeFile(const char *path, const char *text)
{
    const int file = ::open(path, O_WRONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    const auto length = ssize_t(std::strlen(text));
    const bool written = ::write(file, text, size_t(length)) == length;
    const int error = errno;
    ::close(file);
    errno = error;
    return written;
}

// Inside its namespace the program keeps the user's own ids, read before the namespace was made,
// so that whatever asks who it runs as finds the user rather than "nobody".
void keepOwnIds(uid_t user, gid_t group)
{
    std::array<char, 64> line{};
    if (!writeFile("/proc/self/setgroups", "deny")) {
        notConfined("its groups could not be fixed", errno);
    }
    std::snprintf(line.data(), line.size(), "%u %u 1\n", user, user);
    if (!writeFile("/proc/self/uid_map", line.data())) {
        notConfined("its user could not be kept", errno);
    }
    std::snprintf(line.data(), line.size(), "%u %u 1\n", group, group);
    if (!writeFile("/proc/self/gid_map", line.data())) {
        notConfined("its group could not be kept", errno);
    }
}

// The ruleset's rule for a folder the program reads: given as a path, it is the folder that
// the path names now.
void allowFolder(int ruleset, const char *path, __u64 rights, bool mayBeMissing)
{
    const int folder = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        if (mayBeMissing) {
            return;
        }
        notConfined("a folder the converter reads could not be allowed", errno);
    }
    landlock_path_beneath_attr rule{};
    rule.allowed_access = rights;
    rule.parent_fd = folder;
    if (::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) != 0) {
        notConfined("a folder the converter reads could not be allowed", errno);
    }
    ::close(folder);
}

constexpr __u64 kReadAndRun =
    LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_EXECUTE;

// The folders of the program (where it is named and where a link leads) and of the libraries a
// user points it to: a wrapper script and a build of FFmpeg of the user's own keep working.
void allowProgramFolders(int ruleset, const char *program)
{
    std::array<char, PATH_MAX> folder{};
    std::snprintf(folder.data(), folder.size(), "%s", program);
    if (char *slash = std::strrchr(folder.data(), '/')) {
        *(slash == folder.data() ? slash + 1 : slash) = '\0';
        allowFolder(ruleset, folder.data(), kReadAndRun, false);
    }
    if (::realpath(program, folder.data())) {
        *std::strrchr(folder.data(), '/') = '\0';
        allowFolder(ruleset, folder.data()[0] ? folder.data() : "/", kReadAndRun, false);
    }
    if (const char *libraries = std::getenv("LD_LIBRARY_PATH")) {
        std::array<char, PATH_MAX> entry{};
        for (const char *at = libraries; *at;) {
            const size_t length = std::strcspn(at, ":");
            if (length > 0 && length < entry.size()) {
                std::memcpy(entry.data(), at, length);
                entry[length] = '\0';
                allowFolder(ruleset, entry.data(), kReadAndRun, true);
            }
            at += length + (at[length] == ':' ? 1 : 0);
        }
    }
}

// Only what FFmpeg reads of its environment: where programs and libraries are, the language and
// the time zone. Nothing of the user's session (its display, bus, agents) reaches the converter.
bool isConverterVariable(const char *entry)
{
    for (const char *name : {"PATH=", "LD_LIBRARY_PATH=", "LANG=", "LANGUAGE=", "TZ=", "LC_"}) {
        if (std::strncmp(entry, name, std::strlen(name)) == 0) {
            return true;
        }
    }
    return false;
}

char **converterEnvironment()
{
    static std::array<char *, 256> kept{};
    size_t count = 0;
    for (char **entry = environ; *entry && count + 1 < kept.size(); ++entry) {
        if (isConverterVariable(*entry)) {
            kept[count++] = *entry;
        }
    }
    kept[count] = nullptr;
    return kept.data();
}

void setLimit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit limit{soft, hard};
    if (soft != RLIM_INFINITY && ::setrlimit(resource, &limit) != 0) {
        notConfined("a limit could not be set", errno);
    }
}

// In the program's process, just before its program: from here on it has no terminal, reads and
// writes only what the ruleset allows, makes only the system calls the filters allow, stays
// within its limits, and gains no privileges.
void confine(bool ownNamespace, int ruleset, const Filters &filters, const Limits &limits,
             const char *program)
{
    if (::setsid() < 0) {
        notConfined("it could not leave the terminal's session", errno);
    }
    if (ownNamespace) {
        // A /proc of its own namespace: no other process can be seen or read.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
            notConfined("its own /proc could not be made", errno);
        }
    }
    if (ruleset >= 0) {
        allowFolder(ruleset, "/proc", LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR,
                    false);
        allowProgramFolders(ruleset, program);
    }
    setLimit(RLIMIT_AS, limits.memory, limits.memory);
    // The hard limit a little later: the converter is told first (SIGXCPU), then killed.
    setLimit(RLIMIT_CPU, limits.cpu, limits.cpu + 5);
    setLimit(RLIMIT_FSIZE, limits.result, limits.result);
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        notConfined("privileges could not be dropped", errno);
    }
    if (ruleset >= 0) {
        if (::syscall(SYS_landlock_restrict_self, ruleset, 0) != 0) {
            notConfined("the Landlock ruleset could not be applied", errno);
        }
        ::close(ruleset);
    }
    for (size_t program = 0; program < filters.count; ++program) {
        if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filters.programs[program]) != 0) {
            notConfined("the system call filter could not be installed", errno);
        }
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
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: corvane-keeper LANDLOCK SECCOMP LIMITS PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const int ruleset = descriptor(argv[1]);
    const int filterFile = descriptor(argv[2]);
    static Filters filters;
    readFilters(filterFile, filters);
    if (filterFile >= 0) {
        ::close(filterFile);
    }
    const Limits limits = readLimits(argv[3]);
    char *const *const command = argv + 4;

    // Read before the namespace is made, where they would read as "nobody".
    const uid_t user = ::getuid();
    const gid_t group = ::getgid();
    const bool ownNamespace = ::unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNS) == 0;
    if (ownNamespace) {
        keepOwnIds(user, group);
    } else if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        notConfined("the keeper could not adopt what the converter leaves", errno);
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
        confine(ownNamespace, ruleset, filters, limits, command[0]);
        ::execve(command[0], command, converterEnvironment());
        std::fprintf(stderr, "%s: %s\n", command[0], std::strerror(errno));
        ::_exit(127);
    }
    if (program < 0) {
        std::fprintf(stderr, "%s: %s\n", command[0], std::strerror(errno));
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
    rusage usage = {};
    ::wait4(program, &status, 0, &usage);
    endAdopted();
    // FFmpeg ends on its own when told its time is up: its time used tells it too.
    const rlim_t seconds = rlim_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
    if ((WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) ||
        (limits.cpu != RLIM_INFINITY && seconds >= limits.cpu && status != 0)) {
        std::fprintf(stderr, "the converter took more time than a file of this size needs\n");
        return 1;
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) {
        std::fprintf(stderr, "the converter's result grew larger than a file of this size "
                             "can give\n");
        return 1;
    }
    endAs(status);
}
