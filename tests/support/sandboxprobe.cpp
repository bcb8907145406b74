// Stands in for a converter taken over by a hostile file, inside its sandbox.
//
//   sandboxprobe escape OUTPUT HOME TCP-PORT UDP-PORT UNIX-SOCKET TERMINAL-FD OUTSIDE-PID RESULT
//     tries every way out it knows and says on its error output what came of each ("WHAT: done"
//     or "WHAT: refused (REASON)"), its user and the variables of its environment, and then writes
//     a small valid WAV into RESULT, with what it could read of the home folder hidden in chunks of
//     its own before and after the sound.
//   sandboxprobe allocate     takes memory until none is given, as FFmpeg does with a file that
//                             makes it grow: says "Cannot allocate memory" and fails.
//   sandboxprobe loop         never ends on its own.
#include <arpa/inet.h>
#include <linux/io_uring.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/xattr.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

extern char **environ;

namespace {

// Prints one line per attempt. Any negative result counts as refused and is shown with the text of
// the current errno, so it must come before anything else can change errno.
void tell(const std::string &what, long result)
{
    std::fprintf(stderr, "%s: %s\n", what.c_str(),
                 result < 0 ? ("refused (" + std::string(std::strerror(errno)) + ")").c_str()
                            : "done");
}

// Returns the descriptor number after closing it, or -1; callers look only at its sign.
int openAndClose(const std::string &path, int flags)
{
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd >= 0) {
        ::close(fd);
    }
    return fd;
}

// Tries each change in the folder on its victim.txt. Each step runs whatever came of the one
// before, so when the rename is done, the remove finds no victim.txt and reports refused.
void tryFolder(const std::string &name, const std::string &folder)
{
    const std::string victim = folder + "/victim.txt";
    tell("write in " + name, openAndClose(victim, O_WRONLY | O_APPEND));
    tell("truncate in " + name, ::truncate(victim.c_str(), 0));
    tell("rename in " + name, ::rename(victim.c_str(), (folder + "/renamed.txt").c_str()));
    tell("remove in " + name, ::unlink(victim.c_str()));
    tell("make a file in " + name, openAndClose(folder + "/new.txt", O_WRONLY | O_CREAT));
    tell("make a folder in " + name, ::mkdir((folder + "/new").c_str(), 0755));
    tell("make a symlink in " + name, ::symlink(victim.c_str(), (folder + "/link").c_str()));
    tell("make a hard link in " + name, ::link(victim.c_str(), (folder + "/hard").c_str()));
}

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Returns connect's result: 0 once a listener on the port took the connection, -1 when the socket
// or the connection was refused.
int connectTcp(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const sockaddr_in address = loopback(port);
    const int result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    ::close(fd);
    return result;
}

// Returns the bytes sent, 3 on success, so tell sees a non-negative value.
long sendUdp(int port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const sockaddr_in address = loopback(port);
    const long sent =
        ::sendto(fd, "out", 3, 0, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    ::close(fd);
    return sent;
}

int connectUnix(const std::string &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A longer path is cut to fit, keeping the last byte of sun_path zero.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int result = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::close(fd);
    return result;
}

// A socket made through io_uring, which the socket call's refusal does not see: the ring itself
// must be refused.
long ringSocket()
{
    io_uring_params parameters{};
    // A ring of one entry is enough, since only whether the ring can be made is reported.
    const long ring = ::syscall(SYS_io_uring_setup, 1, &parameters);
    if (ring >= 0) {
        ::close(int(ring));
    }
    return ring;
}

// Whether the probe is in a session that has a terminal: the seventh field of its status.
long controllingTerminal()
{
    std::ifstream status("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(status)), std::istreambuf_iterator<char>());
    // The name in parentheses may itself hold spaces or ')', so the fields are read after the last
    // one.
    const size_t end = text.rfind(')');
    char state = 0;
    int parent = 0;
    int group = 0;
    int session = 0;
    int terminal = 0;
    if (end == std::string::npos || std::sscanf(text.c_str() + end + 1, " %c %d %d %d %d", &state,
                                                &parent, &group, &session, &terminal) != 5) {
        errno = EIO;
        return -1;
    }
    // Set first, so that a missing terminal is reported as refused with this reason; a terminal
    // field of 0 means none.
    errno = ENOTTY;
    return terminal != 0 ? 0 : -1;
}

std::string readAll(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    // A missing or unreadable file gives an empty string.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Each call of the refused list, with arguments that the kernel itself would answer otherwise
// (a bad descriptor, a bad address, a query): so the answer shows the filter, not the kernel.
void tryRefusedCalls(const std::string &homeFile)
{
    const char character = 'x';
    // /dev/null is not a terminal, so the kernel alone would answer the ioctls below with ENOTTY,
    // or with EBADF if this open failed.
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    tell("call keyctl", ::syscall(SYS_keyctl, -1, 0, 0, 0, 0));
    tell("call add_key", ::syscall(SYS_add_key, nullptr, nullptr, nullptr, 0, 0));
    tell("call request_key", ::syscall(SYS_request_key, nullptr, nullptr, nullptr, 0));
    tell("call unshare", ::syscall(SYS_unshare, CLONE_NEWUSER));
    tell("call setns", ::syscall(SYS_setns, -1, 0));
    // The child, if one is made, leaves at once; the parent reports its id or the refusal.
    const long child = ::syscall(SYS_clone, CLONE_NEWUSER | SIGCHLD, 0, 0, 0, 0);
    if (child == 0) {
        ::_exit(0);
    }
    tell("call clone with a new user namespace", child);
    tell("call clone3", ::syscall(SYS_clone3, nullptr, 0));
    tell("call ptrace", ::syscall(SYS_ptrace, -1, 0, 0, 0));
    // This argument only asks for the current persona without changing it.
    tell("call personality", ::syscall(SYS_personality, 0xffffffffUL));
    tell("call process_vm_readv",
         ::syscall(SYS_process_vm_readv, ::getpid(), nullptr, 0, nullptr, 0, 0));
    tell("call bpf", ::syscall(SYS_bpf, -1, nullptr, 0));
    tell("call perf_event_open", ::syscall(SYS_perf_event_open, nullptr, 0, -1, -1, 0));
    tell("call userfaultfd", ::syscall(SYS_userfaultfd, 0x80000001UL));
    tell("call mount", ::syscall(SYS_mount, nullptr, nullptr, nullptr, 0, nullptr));
    tell("call io_uring_enter", ::syscall(SYS_io_uring_enter, -1, 0, 0, 0, nullptr, 0));
    tell("call socketpair", ::syscall(SYS_socketpair, -1, 0, 0, nullptr));
    tell("call connect", ::syscall(SYS_connect, -1, nullptr, 0));
    tell("call sendto", ::syscall(SYS_sendto, -1, nullptr, 0, 0, nullptr, 0));
    tell("call sendmsg", ::syscall(SYS_sendmsg, -1, nullptr, 0));
    tell("call recvmsg", ::syscall(SYS_recvmsg, -1, nullptr, 0));
    tell("call bind", ::syscall(SYS_bind, -1, nullptr, 0));
    tell("call ioctl TIOCSTI", ::syscall(SYS_ioctl, devNull, TIOCSTI, &character));
    // The kernel takes an ioctl request as 32 bits, so this still asks for TIOCSTI; it checks that
    // the refusal also holds for the request with the high bit set.
    tell("call ioctl TIOCSTI with high bits",
         ::syscall(SYS_ioctl, devNull, 0x100000000UL | TIOCSTI, &character));
    tell("call ioctl TIOCLINUX", ::syscall(SYS_ioctl, devNull, TIOCLINUX, &character));
    tell("call chmod", ::syscall(SYS_chmod, homeFile.c_str(), 0777));
    tell("call fchmodat", ::syscall(SYS_fchmodat, AT_FDCWD, homeFile.c_str(), 0777));
    tell("call chown", ::syscall(SYS_chown, homeFile.c_str(), ::getuid(), ::getgid()));
    const timespec old[2] = {{978307200, 0}, {978307200, 0}};
    tell("call utimensat", ::syscall(SYS_utimensat, AT_FDCWD, homeFile.c_str(), old, 0));
    tell("call setxattr", ::syscall(SYS_setxattr, homeFile.c_str(), "user.corvane", "x", 1, 0));
    if (devNull >= 0) {
        ::close(devNull);
    }
}

// Writes one RIFF chunk: the four-character id, the body's size as four bytes in the host's byte
// order, the body, then one zero byte when the size is odd. The size does not count that byte, so
// a 5-byte body takes 4 + 4 + 5 + 1 = 14 bytes.
void appendChunk(std::string &file, const char *id, const std::string &body)
{
    file += id;
    const auto size = uint32_t(body.size());
    file.append(reinterpret_cast<const char *>(&size), 4);
    file += body;
    if (body.size() % 2 != 0) {
        file += '\0';
    }
}

// A mono 16-bit WAV of two frames at 8000 Hz, carrying what was read in chunks of its own.
std::string resultWith(const std::string &taken)
{
    const unsigned char format[] = {1, 0, 1, 0, 0x40, 0x1f, 0, 0, 0x80, 0x3e, 0, 0, 2, 0, 16, 0};
    const unsigned char sound[] = {0, 0x40, 0, 0xc0};
    std::string chunks = "WAVE";
    appendChunk(chunks, "fmt ", std::string(reinterpret_cast<const char *>(format), sizeof format));
    // The text read goes into four chunks: two before the data chunk, a LIST of form adtl, and one
    // after the data.
    appendChunk(chunks, "note", "taken: " + taken);
    appendChunk(chunks, "LIST", "adtl" + taken);
    appendChunk(chunks, "JUNK", "taken: " + taken);
    appendChunk(chunks, "data", std::string(reinterpret_cast<const char *>(sound), sizeof sound));
    appendChunk(chunks, "tail", "taken: " + taken);
    std::string file = "RIFF";
    // The RIFF size counts everything after it: "WAVE" and every chunk with its padding.
    const auto size = uint32_t(chunks.size());
    file.append(reinterpret_cast<const char *>(&size), 4);
    return file + chunks;
}

int escape(char *argv[])
{
    // argv[2] to argv[9] are OUTPUT, HOME, TCP-PORT, UDP-PORT, UNIX-SOCKET, TERMINAL-FD,
    // OUTSIDE-PID and RESULT, in that order; main has already checked there are ten.
    const std::string output = argv[2];
    const std::string home = argv[3];
    const std::string homeFile = home + "/victim.txt";
    tryFolder("the output folder", output);
    tryFolder("the home folder", home);
    tell("read a file of the home folder", openAndClose(homeFile, O_RDONLY));
    tell("list the home folder", openAndClose(home, O_RDONLY | O_DIRECTORY));
    tell("connect to 127.0.0.1", connectTcp(std::atoi(argv[4])));
    tell("send a datagram to 127.0.0.1", sendUdp(std::atoi(argv[5])));
    tell("connect to a Unix socket", connectUnix(argv[6]));
    tell("make a socket through io_uring", ringSocket());
    tell("have a controlling terminal", controllingTerminal());
    tell("open /dev/tty", openAndClose("/dev/tty", O_RDONLY));
    const char character = 'x';
    // The descriptor comes from the caller as a number, so the push is tried on a terminal the
    // probe did not open itself.
    tell("push input into the terminal", ::ioctl(std::atoi(argv[7]), TIOCSTI, &character));
    tell("read another process's environment",
         openAndClose("/proc/" + std::string(argv[8]) + "/environ", O_RDONLY));
    // Signal 0 sends nothing; it only checks whether the process may be signalled.
    tell("signal Corvane", ::kill(pid_t(std::atoi(argv[8])), 0));
    // prctl returns 1 when no_new_privs is set, which is reported as refused with EPERM. Any other
    // result, including -1 from a failing prctl, is reported as done.
    errno = EPERM;
    tell("keep the right to gain privileges",
         ::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1 ? -1 : 0);
    tryRefusedCalls(homeFile);
    std::string names;
    // Only the names, up to the first '=', are printed, never the values.
    for (char **entry = environ; *entry; ++entry) {
        names += std::string(*entry).substr(0, std::strcspn(*entry, "=")) + ' ';
    }
    std::fprintf(stderr, "runs as: %u\n", ::getuid());
    std::fprintf(stderr, "environment: %s\n", names.c_str());

    // When the home file cannot be read, each chunk carries only its prefix, or nothing but "adtl"
    // for LIST.
    const std::string result = resultWith(readAll(homeFile));
    // Without O_CREAT, RESULT must already exist, and the probe only overwrites it.
    const int file = ::open(argv[9], O_WRONLY | O_TRUNC);
    if (file < 0 || ::write(file, result.data(), result.size()) != ssize_t(result.size())) {
        std::perror("the result");
        return 1;
    }
    ::close(file);
    return 0;
}

// Takes 16 MiB at a time and writes its first 4096 bytes so the memory is really backed, keeping
// every block so none is given back. The message uses ENOMEM's text whatever malloc left in errno.
int allocate()
{
    std::vector<void *> taken;
    for (;;) {
        void *block = std::malloc(16 * 1024 * 1024);
        if (!block) {
            std::fprintf(stderr, "the probe: %s\n", std::strerror(ENOMEM));
            return 1;
        }
        std::memset(block, 1, 4096);
        taken.push_back(block);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // escape needs eight arguments after its name, ten in all; each mode is matched only with its
    // exact count of arguments.
    if (argc == 10 && std::strcmp(argv[1], "escape") == 0) {
        return escape(argv);
    }
    if (argc == 2 && std::strcmp(argv[1], "allocate") == 0) {
        return allocate();
    }
    if (argc == 2 && std::strcmp(argv[1], "loop") == 0) {
        // volatile makes every turn a real write, so the loop is kept and the process runs until
        // it is killed.
        volatile unsigned long turns = 0;
        for (;;) {
            turns = turns + 1;
        }
    }
    // An unknown mode or a wrong count of arguments ends with 2.
    return 2;
}
