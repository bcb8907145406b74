// Stands in for the converter inside its sandbox: tries each thing the sandbox must refuse, says
// on its error output what came of each, and then writes a small valid WAV into its result.
//
//   sandboxprobe <output folder> <home folder> <tcp port> <unix socket> <result>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

void tell(const std::string &what, int result)
{
    std::fprintf(stderr, "%s: %s\n", what.c_str(),
                 result < 0 ? ("refused (" + std::string(std::strerror(errno)) + ")").c_str()
                            : "done");
}

int openAndClose(const std::string &path, int flags)
{
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd >= 0) {
        ::close(fd);
    }
    return fd;
}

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

int connectTcp(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int result = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::close(fd);
    return result;
}

int connectUnix(const std::string &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int result = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::close(fd);
    return result;
}

// A mono 16-bit WAV of two frames at 8000 Hz.
const unsigned char kWav[] = {'R',  'I',  'F', 'F', 40,   0,    0, 0, 'W', 'A',  'V', 'E',
                              'f',  'm',  't', ' ', 16,   0,    0, 0, 1,   0,    1,   0,
                              0x40, 0x1f, 0,   0,   0x80, 0x3e, 0, 0, 2,   0,    16,  0,
                              'd',  'a',  't', 'a', 4,    0,    0, 0, 0,   0x40, 0,   0xc0};

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 7) {
        return 2;
    }
    tryFolder("the output folder", argv[1]);
    tryFolder("the home folder", argv[2]);
    tell("connect to 127.0.0.1", connectTcp(std::atoi(argv[3])));
    tell("connect to a Unix socket", connectUnix(argv[4]));
    tell("signal Corvane", ::kill(pid_t(std::atoi(argv[6])), 0));
    const int result = ::open(argv[5], O_WRONLY | O_TRUNC);
    if (result < 0 || ::write(result, kWav, sizeof kWav) != sizeof kWav) {
        std::perror("the result");
        return 1;
    }
    ::close(result);
    return 0;
}
