#include "convertersandbox.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstddef>

#include <fcntl.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Rights of later Landlock versions than the system's header knows: stable kernel ABI.
constexpr quint64 kTruncate = 1ULL << 14;               // version 3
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

// The kernel's Landlock version, or -1 with errno set when it has none or it is switched off.
int landlockVersion()
{
    return int(::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION));
}

bool allowFile(int ruleset, const char *path, quint64 rights)
{
    const int fd = ::open(path, O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    landlock_path_beneath_attr rule{};
    rule.allowed_access = rights;
    rule.parent_fd = fd;
    const bool added =
        ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
    ::close(fd);
    return added;
}

// -1 when the kernel has no Landlock, or the ruleset could not be made whole: the converter then
// goes without it rather than with half of it.
int makeRuleset(const QByteArray &writableFile)
{
    const int version = landlockVersion();
    if (version < 1) {
        return -1;
    }
    RulesetAttributes attributes;
    attributes.handledAccessFs = kWritingRights;
    size_t size = sizeof attributes.handledAccessFs;
    if (version >= 2) {
        attributes.handledAccessFs |= LANDLOCK_ACCESS_FS_REFER;
    }
    quint64 fileRights = LANDLOCK_ACCESS_FS_WRITE_FILE;
    if (version >= 3) {
        attributes.handledAccessFs |= kTruncate;
        fileRights |= kTruncate;
    }
    if (version >= 4) {
        // Handled with no rule that allows them: no TCP port can be bound or connected to.
        attributes.handledAccessNet = kBindTcp | kConnectTcp;
        size = offsetof(RulesetAttributes, scoped);
    }
    if (version >= 6) {
        attributes.scoped = kScopeAbstractUnixSocket | kScopeSignal;
        size = sizeof attributes;
    }
    const int ruleset = int(::syscall(SYS_landlock_create_ruleset, &attributes, size, 0));
    if (ruleset < 0) {
        return -1;
    }
    if (!allowFile(ruleset, writableFile.constData(), fileRights) ||
        !allowFile(ruleset, "/dev/null", fileRights)) {
        ::close(ruleset);
        return -1;
    }
    return ruleset;
}

// The calls that fail with "Operation not permitted": making any socket (the file protocol needs
// none, and it keeps the converter off the session bus and the X server), and what a converter
// of files never needs and an attacker wants.
const char *const kRefusedCalls[] = {
    "socket",
    "socketpair",
    "ptrace",
    "process_vm_writev",
    "process_vm_readv",
    "keyctl",
    "add_key",
    "request_key",
    "bpf",
    "perf_event_open",
    "userfaultfd",
    "mount",
    "umount2",
    "pivot_root",
    "move_mount",
    "open_tree",
    "fsopen",
    "fsmount",
    "fsconfig",
    "fspick",
    "mount_setattr",
    "unshare",
    "setns",
    "kexec_load",
    "init_module",
    "finit_module",
    "delete_module",
};

constexpr quint64 kNewNamespaces = CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC |
                                   CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET;

// A file holding the seccomp program, made once in this process and handed to each keeper; -1
// where the system has no seccomp or the program could not be made whole.
int buildFilterFile()
{
    if (::prctl(PR_GET_SECCOMP, 0, 0, 0, 0) < 0) {
        return -1;
    }
    scmp_filter_ctx context = seccomp_init(SCMP_ACT_ALLOW);
    if (!context) {
        return -1;
    }
    bool whole = true;
    for (const char *name : kRefusedCalls) {
        const int call = seccomp_syscall_resolve_name(name);
        if (call != __NR_SCMP_ERROR) {
            whole = whole && seccomp_rule_add(context, SCMP_ACT_ERRNO(EPERM), call, 0) == 0;
        }
    }
    // New namespaces through clone, one flag at a time. clone3's flags lie in memory that the
    // filter cannot read: it is said to be missing, and the C library then uses clone.
    for (quint64 flag = 1; flag != 0; flag <<= 1) {
        if (kNewNamespaces & flag) {
            whole = whole && seccomp_rule_add(context, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                                              SCMP_A0(SCMP_CMP_MASKED_EQ, flag, flag)) == 0;
        }
    }
    const int clone3 = seccomp_syscall_resolve_name("clone3");
    if (clone3 != __NR_SCMP_ERROR) {
        whole = whole && seccomp_rule_add(context, SCMP_ACT_ERRNO(ENOSYS), clone3, 0) == 0;
    }
    int file = ::memfd_create("corvane-filter", MFD_CLOEXEC);
    if (file >= 0 && (!whole || seccomp_export_bpf(context, file) != 0)) {
        ::close(file);
        file = -1;
    }
    seccomp_release(context);
    return file;
}

int filterFile()
{
    static const int file = buildFilterFile();
    return file;
}

QString word(int descriptor)
{
    return descriptor < 0 ? QStringLiteral("-") : QString::number(descriptor);
}

} // namespace

ConverterSandbox::ConverterSandbox(const QString &writableFile)
    : m_ruleset(makeRuleset(QFile::encodeName(writableFile)))
{
}

ConverterSandbox::~ConverterSandbox()
{
    if (m_ruleset >= 0) {
        ::close(m_ruleset);
    }
}

QStringList ConverterSandbox::keeperArguments() const
{
    return {word(m_ruleset), word(filterFile())};
}

std::function<void()> ConverterSandbox::childSetup() const
{
    const int ruleset = m_ruleset;
    const int filter = filterFile();
    return [ruleset, filter] {
        for (const int descriptor : {ruleset, filter}) {
            if (descriptor >= 0) {
                ::fcntl(descriptor, F_SETFD, 0);
            }
        }
    };
}

QString ConverterSandbox::description()
{
    QStringList parts;
    QString missing;
    const int version = landlockVersion();
    if (version >= 1) {
        parts << QStringLiteral("Landlock %1").arg(version);
    } else {
        missing = errno == EOPNOTSUPP ? QStringLiteral("Landlock is switched off")
                                      : QStringLiteral("this kernel has no Landlock");
    }
    if (filterFile() >= 0) {
        parts << QStringLiteral("seccomp");
    } else {
        missing += (missing.isEmpty() ? QString() : QStringLiteral(", ")) +
                   QStringLiteral("this kernel has no seccomp");
    }
    if (parts.isEmpty()) {
        return QStringLiteral("converter sandbox: not available: ") + missing;
    }
    return QStringLiteral("converter sandbox: ") + parts.join(QStringLiteral(" + ")) +
           (missing.isEmpty() ? QString() : QStringLiteral(" (") + missing + QLatin1Char(')'));
}
