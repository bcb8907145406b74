#include "convertersandbox.h"

#include "systemerror.h"

#include <QFile>
#include <QScopeGuard>
#include <QStringList>

#include <cerrno>
#include <cstddef>
#include <initializer_list>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Rights of later Landlock versions than the system's header knows: stable kernel ABI.
constexpr quint64 kTruncate = 1ULL << 14;               // version 3
constexpr quint64 kIoctlDevice = 1ULL << 15;            // version 5
constexpr quint64 kBindTcp = 1ULL << 0;                 // version 4
constexpr quint64 kConnectTcp = 1ULL << 1;              // version 4
constexpr quint64 kScopeAbstractUnixSocket = 1ULL << 0; // version 6
constexpr quint64 kScopeSignal = 1ULL << 1;             // version 6

// The ruleset's attributes as the newest kernels take them; an older kernel is given only the
// fields it knows, by the size passed.
struct RulesetAttributes {
    quint64 handledAccessFs = 0;
    quint64 handledAccessNet = 0;
    quint64 scoped = 0;
};

// Every kind of change to the file system, as Landlock names them.
constexpr quint64 kWritingRights = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                                   LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                                   LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                                   LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                                   LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
constexpr quint64 kReadingRights =
    LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_EXECUTE;

// The system's read-only folders, which hold the converter's libraries, the dynamic loader's
// cache, the C library's and FFmpeg's configuration, and the shell of a wrapper script. The
// keeper adds the converter's own folder and its /proc (see common/keeper/main.cpp).
const char *const kSystemFolders[] = {"/usr",   "/bin",   "/sbin",   "/lib",
                                      "/lib32", "/lib64", "/libx32", "/etc"};
// What the C library and FFmpeg read of the machine: processors and memory.
const char *const kMachineFolder = "/sys/devices/system";
const char *const kRandomDevices[] = {"/dev/zero", "/dev/urandom", "/dev/random"};

// The kernel's Landlock version, or -1 with errno set when it has none or it is switched off.
int landlockVersion()
{
    return int(::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION));
}

bool addRule(int ruleset, int fd, quint64 rights)
{
    landlock_path_beneath_attr rule{};
    rule.allowed_access = rights;
    rule.parent_fd = fd;
    return ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
}

// Empty when the path was allowed, or is missing from this system and so needs no rule.
QString allowPath(int ruleset, const char *path, quint64 rights, bool mayBeMissing)
{
    const int fd = ::open(path, O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return mayBeMissing && errno == ENOENT
                   ? QString()
                   : QStringLiteral("%1 (%2)").arg(QFile::decodeName(path), systemErrorText(errno));
    }
    const bool added = addRule(ruleset, fd, rights);
    const int error = errno;
    ::close(fd);
    return added ? QString()
                 : QStringLiteral("%1 (%2)").arg(QFile::decodeName(path), systemErrorText(error));
}

// The ruleset, or -1 with why not in reason; -1 with no reason where the kernel has no Landlock.
int makeRuleset(const QByteArray &writableFile, int source, QString &reason)
{
    const int version = landlockVersion();
    if (version < 1) {
        return -1;
    }
    RulesetAttributes attributes;
    attributes.handledAccessFs = kWritingRights | kReadingRights;
    size_t size = sizeof attributes.handledAccessFs;
    if (version >= 2) {
        attributes.handledAccessFs |= LANDLOCK_ACCESS_FS_REFER;
    }
    quint64 fileRights = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_WRITE_FILE;
    if (version >= 3) {
        attributes.handledAccessFs |= kTruncate;
        fileRights |= kTruncate;
    }
    if (version >= 4) {
        // Handled with no rule that allows them: no TCP port can be bound or connected to.
        attributes.handledAccessNet = kBindTcp | kConnectTcp;
        size = offsetof(RulesetAttributes, scoped);
    }
    if (version >= 5) {
        // No device, a terminal least of all, answers the converter's requests.
        attributes.handledAccessFs |= kIoctlDevice;
    }
    if (version >= 6) {
        attributes.scoped = kScopeAbstractUnixSocket | kScopeSignal;
        size = sizeof attributes;
    }
    const int ruleset = int(::syscall(SYS_landlock_create_ruleset, &attributes, size, 0));
    if (ruleset < 0) {
        reason = QStringLiteral("the Landlock ruleset (%1)").arg(systemErrorText(errno));
        return -1;
    }
    QStringList failed;
    failed << allowPath(ruleset, writableFile.constData(), fileRights, false)
           << allowPath(ruleset, "/dev/null", fileRights, false)
           << allowPath(ruleset, kMachineFolder,
                        LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR, true);
    for (const char *folder : kSystemFolders) {
        failed << allowPath(ruleset, folder, kReadingRights, true);
    }
    for (const char *device : kRandomDevices) {
        failed << allowPath(ruleset, device, LANDLOCK_ACCESS_FS_READ_FILE, true);
    }
    if (source >= 0 && !addRule(ruleset, source, LANDLOCK_ACCESS_FS_READ_FILE)) {
        failed << QStringLiteral("the source (%1)").arg(systemErrorText(errno));
    }
    failed.removeAll(QString());
    if (!failed.isEmpty()) {
        reason = QStringLiteral("Landlock could not allow ") + failed.join(QStringLiteral(", "));
        ::close(ruleset);
        return -1;
    }
    return ruleset;
}

// What a converter of one file does: read and write files it was given, map memory, run
// threads, ask the time, and run the real converter from a wrapper script.
const char *const kAllowedCalls[] = {
    "read",
    "write",
    "readv",
    "writev",
    "pread64",
    "pwrite64",
    "preadv",
    "pwritev",
    "preadv2",
    "pwritev2",
    "lseek",
    "open",
    "openat",
    "close",
    "close_range",
    "stat",
    "fstat",
    "lstat",
    "newfstatat",
    "statx",
    "statfs",
    "fstatfs",
    "access",
    "faccessat",
    "faccessat2",
    "readlink",
    "readlinkat",
    "getdents",
    "getdents64",
    "getcwd",
    "chdir",
    "fchdir",
    "umask",
    "fcntl",
    "dup",
    "dup2",
    "dup3",
    "pipe",
    "pipe2",
    "flock",
    "fsync",
    "fdatasync",
    "ftruncate",
    "fadvise64",
    "copy_file_range",
    "mmap",
    "munmap",
    "mprotect",
    "mremap",
    "madvise",
    "brk",
    "mlock",
    "munlock",
    "get_mempolicy",
    "set_mempolicy",
    "rt_sigaction",
    "rt_sigprocmask",
    "rt_sigreturn",
    "rt_sigsuspend",
    "rt_sigtimedwait",
    "rt_sigpending",
    "sigaltstack",
    "pause",
    "alarm",
    "setitimer",
    "getitimer",
    "getpid",
    "getppid",
    "gettid",
    "getuid",
    "geteuid",
    "getgid",
    "getegid",
    "getgroups",
    "getresuid",
    "getresgid",
    "getpgrp",
    "getpgid",
    "getsid",
    "setsid",
    "setpgid",
    "uname",
    "arch_prctl",
    "set_tid_address",
    "set_robust_list",
    "get_robust_list",
    "rseq",
    "prctl",
    "prlimit64",
    "getrlimit",
    "setrlimit",
    "getrusage",
    "sysinfo",
    "times",
    "clock_gettime",
    "clock_getres",
    "clock_nanosleep",
    "nanosleep",
    "gettimeofday",
    "time",
    "futex",
    "sched_yield",
    "sched_getaffinity",
    "sched_getparam",
    "sched_getscheduler",
    "getrandom",
    "poll",
    "ppoll",
    "select",
    "pselect6",
    "clone",
    "fork",
    "vfork",
    "execve",
    "execveat",
    "wait4",
    "waitid",
    "exit",
    "exit_group",
    "kill",
    "tgkill",
    "tkill",
    "ioctl",
};

// What an attacker wants and no converter of files needs, refused as not permitted, so that the
// refusal reads plainly in the converter's own error line: sockets (directly or through
// io_uring), changes to a file's mode, owner, times and attributes, other processes' memory,
// namespaces and mounts, keys, and the kernel's own programs.
const char *const kRefusedCalls[] = {
    "socket",
    "socketpair",
    "connect",
    "bind",
    "listen",
    "accept",
    "accept4",
    "sendto",
    "sendmsg",
    "sendmmsg",
    "recvfrom",
    "recvmsg",
    "recvmmsg",
    "shutdown",
    "getsockopt",
    "setsockopt",
    "getsockname",
    "getpeername",
    "io_uring_setup",
    "io_uring_enter",
    "io_uring_register",
    "chmod",
    "fchmod",
    "fchmodat",
    "chown",
    "fchown",
    "lchown",
    "fchownat",
    "utime",
    "utimes",
    "utimensat",
    "futimesat",
    "setxattr",
    "lsetxattr",
    "fsetxattr",
    "removexattr",
    "lremovexattr",
    "fremovexattr",
    "ptrace",
    "process_vm_readv",
    "process_vm_writev",
    "personality",
    "mount",
    "umount2",
    "pivot_root",
    "chroot",
    "move_mount",
    "open_tree",
    "fsopen",
    "fsmount",
    "fsconfig",
    "fspick",
    "mount_setattr",
    "unshare",
    "setns",
    "keyctl",
    "add_key",
    "request_key",
    "bpf",
    "perf_event_open",
    "userfaultfd",
    "kexec_load",
    "kexec_file_load",
    "init_module",
    "finit_module",
    "delete_module",
    "name_to_handle_at",
    "open_by_handle_at",
    "pidfd_open",
    "pidfd_getfd",
};

constexpr quint64 kNewNamespaces = CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC |
                                   CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET;
// The terminal requests that type into a terminal or reach its console. The kernel reads only
// the low 32 bits of a request.
const unsigned long kTerminalInputRequests[] = {TIOCSTI, TIOCLINUX};

bool addRule(scmp_filter_ctx context, uint32_t action, const char *name)
{
    const int call = seccomp_syscall_resolve_name(name);
    return call == __NR_SCMP_ERROR || seccomp_rule_add(context, action, call, 0) == 0;
}

// A call not on the list answers "Function not implemented", as on a kernel without it, so the C
// library falls back where it can (clone3 to clone) and the converter says what it missed.
bool addAllowList(scmp_filter_ctx context)
{
    bool whole = true;
    for (const char *name : kAllowedCalls) {
        whole = whole && addRule(context, SCMP_ACT_ALLOW, name);
    }
    for (const char *name : kRefusedCalls) {
        whole = whole && addRule(context, SCMP_ACT_ERRNO(EPERM), name);
    }
    return whole;
}

// The arguments that make an allowed call unsafe: a second program, since one program cannot
// both allow a call and refuse some of its arguments; the kernel applies both.
bool addArgumentRefusals(scmp_filter_ctx context)
{
    bool whole = true;
    for (const unsigned long request : kTerminalInputRequests) {
        whole = whole && seccomp_rule_add(context, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(ioctl), 1,
                                          SCMP_A1(SCMP_CMP_MASKED_EQ, 0xffffffffULL, request)) == 0;
    }
    for (quint64 flag = 1; flag != 0; flag <<= 1) {
        if (kNewNamespaces & flag) {
            whole = whole && seccomp_rule_add(context, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                                              SCMP_A0(SCMP_CMP_MASKED_EQ, flag, flag)) == 0;
        }
    }
    return whole;
}

// Writes one program into the file, after its length in instructions (32 bits, this machine's
// order), so that the keeper can take the programs apart. Fails naming the step that failed.
Outcome<> exportProgram(uint32_t defaultAction, bool (*rules)(scmp_filter_ctx), int file)
{
    scmp_filter_ctx context = seccomp_init(defaultAction);
    if (!context) {
        return Outcome<>::failed(QStringLiteral("libseccomp could not begin a program"));
    }
    const auto released = qScopeGuard([context] { seccomp_release(context); });
    // A call made as another architecture's (32-bit calls on a 64-bit system) is refused too,
    // never answered by killing the converter.
    if (seccomp_attr_set(context, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_ERRNO(ENOSYS)) != 0 ||
        !rules(context)) {
        return Outcome<>::failed(QStringLiteral("libseccomp refused a rule"));
    }
    const off_t at = ::lseek(file, 0, SEEK_END);
    const uint32_t placeholder = 0;
    if (at < 0 || ::write(file, &placeholder, sizeof placeholder) != sizeof placeholder) {
        return Outcome<>::failed(Reason::system(errno));
    }
    if (const int exported = seccomp_export_bpf(context, file); exported != 0) {
        return Outcome<>::failed(QStringLiteral("libseccomp could not write the program (%1)")
                                     .arg(systemErrorText(-exported)));
    }
    const off_t bytes = ::lseek(file, 0, SEEK_END) - at - off_t(sizeof placeholder);
    if (bytes <= 0 || bytes % off_t(sizeof(sock_filter)) != 0) {
        return Outcome<>::failed(QStringLiteral("libseccomp wrote no whole program"));
    }
    const auto instructions = uint32_t(bytes / off_t(sizeof(sock_filter)));
    if (::pwrite(file, &instructions, sizeof instructions, at) != sizeof instructions) {
        return Outcome<>::failed(Reason::system(errno));
    }
    return Outcome<>::done();
}

// A file holding the two seccomp programs, made once in this process and handed to each keeper;
// -1 where the system has no seccomp.
Outcome<int> buildFilterFile()
{
    if (::prctl(PR_GET_SECCOMP, 0, 0, 0, 0) < 0) {
        return Outcome<int>::of(-1);
    }
    const int file = ::memfd_create("corvane-filter", MFD_CLOEXEC);
    if (file < 0) {
        return Outcome<int>::failed(Reason::system(errno));
    }
    Outcome<> exported = exportProgram(SCMP_ACT_ERRNO(ENOSYS), addAllowList, file);
    if (exported.isDone()) {
        exported = exportProgram(SCMP_ACT_ALLOW, addArgumentRefusals, file);
    }
    if (!exported.isDone()) {
        ::close(file);
        return Outcome<int>::failed(exported.why());
    }
    return Outcome<int>::of(file);
}

const Outcome<int> &filterFile()
{
    static const Outcome<int> file = buildFilterFile();
    return file;
}

// -1 where there is no filter to hand on.
int filterDescriptor()
{
    return filterFile().isDone() ? filterFile().value() : -1;
}

QString word(int descriptor)
{
    return descriptor < 0 ? QStringLiteral("-") : QString::number(descriptor);
}

// Whether this user may make the namespaces the keeper makes: tried in a child of its own.
bool namespacesAvailable()
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(::unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNS) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace

ConverterLimits ConverterLimits::forSource(qint64 sourceBytes)
{
    const quint64 size = quint64(qMax<qint64>(sourceBytes, 0));
    constexpr quint64 kMiB = 1024 * 1024;
    // FFmpeg reserves about 300 MiB of address space to convert any file, and streams it.
    // A minute of processor time, and two seconds a MiB: real files decode hundreds of times
    // faster. The largest result a source can give is a highly compressed file (QDesign at a
    // few kbit/s) decoded into 64-bit floats, about 64 times its size.
    return {2048 * kMiB + size, 60 + 2 * (size / kMiB), 64 * kMiB + 128 * size};
}

QString ConverterLimits::keeperArgument() const
{
    return QStringLiteral("%1,%2,%3").arg(memoryBytes).arg(cpuSeconds).arg(resultBytes);
}

ConverterSandbox::ConverterSandbox(const QString &writableFile, int sourceDescriptor,
                                   const ConverterLimits &limits)
    : m_writableFile(writableFile)
    , m_source(sourceDescriptor)
    , m_limits(limits)
{
    QString reason;
    m_ruleset = makeRuleset(QFile::encodeName(writableFile), sourceDescriptor, reason);
    if (!reason.isEmpty()) {
        m_made = Outcome<>::failed(reason);
    } else if (const Outcome<int> &filter = filterFile(); !filter.isDone()) {
        m_made = Outcome<>::failed(
            QStringLiteral("the system call filter could not be made (%1)").arg(filter.reason()));
    }
}

ConverterSandbox::~ConverterSandbox()
{
    if (m_ruleset >= 0) {
        ::close(m_ruleset);
    }
}

QStringList ConverterSandbox::keeperArguments() const
{
    return {word(m_ruleset), word(filterDescriptor()), m_limits.keeperArgument()};
}

std::function<void()> ConverterSandbox::childSetup() const
{
    const int ruleset = m_ruleset;
    const int filter = filterDescriptor();
    const int source = m_source;
    return [ruleset, filter, source] {
        for (const int descriptor : {ruleset, filter, source}) {
            if (descriptor >= 0) {
                ::fcntl(descriptor, F_SETFD, 0);
            }
        }
    };
}

QString ConverterSandbox::description()
{
    QStringList layers;
    QStringList missing;
    if (filterDescriptor() >= 0) {
        layers << QStringLiteral("system call allow-list (seccomp)");
    } else {
        missing << QStringLiteral("no seccomp: every system call is open");
    }
    const int version = landlockVersion();
    if (version >= 1) {
        layers << QStringLiteral("file system view (Landlock %1)").arg(version);
        if (version < 5) {
            missing << QStringLiteral("devices answer requests (Landlock before 5)");
        }
        if (version < 6) {
            missing << QStringLiteral("signals to the user's processes (Landlock before 6)");
        }
    } else {
        missing << (errno == EOPNOTSUPP ? QStringLiteral("Landlock is switched off")
                                        : QStringLiteral("this kernel has no Landlock")) +
                       QStringLiteral(": the user's files can be read");
    }
    if (namespacesAvailable()) {
        layers << QStringLiteral("own PID namespace and /proc");
    } else {
        layers << QStringLiteral("subreaper");
        missing << QStringLiteral("no user namespaces: other processes can be seen");
    }
    layers << QStringLiteral("no terminal, memory, time and size limits");
    QString line = QStringLiteral("converter sandbox: ") + layers.join(QStringLiteral(" + "));
    if (!missing.isEmpty()) {
        line +=
            QStringLiteral(" (missing: ") + missing.join(QStringLiteral("; ")) + QLatin1Char(')');
    }
    return line;
}
