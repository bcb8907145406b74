#include "unprivileged.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A user of no name: not "nobody" either, whose id is also what the kernel shows for an id that
// a namespace does not map, so a converter that lost the user's id would go unseen.
constexpr uid_t kUnprivilegedId = 64999;

[[noreturn]] void fail(const char *what, const std::string &path)
{
    std::fprintf(stderr, "%s %s: %s\n", what, path.c_str(), std::strerror(errno));
    std::exit(2);
}

std::string makeFolder(const std::string &path, bool handOver)
{
    if (::mkdir(path.c_str(), 0700) != 0) {
        fail("cannot make", path);
    }
    if (handOver && ::chown(path.c_str(), kUnprivilegedId, kUnprivilegedId) != 0) {
        fail("cannot hand over", path);
    }
    return path;
}

void copyFile(const std::string &from, const std::string &to)
{
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int copy = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    struct stat size {};
    if (source < 0 || copy < 0 || ::fstat(source, &size) != 0) {
        fail("cannot copy the test to", to);
    }
    for (off_t offset = 0; offset < size.st_size;) {
        if (::sendfile(copy, source, &offset, size_t(size.st_size - offset)) <= 0) {
            fail("cannot copy the test to", to);
        }
    }
    ::close(source);
    ::close(copy);
}

// The test's own program, copied where the unprivileged user can run it, with the converters'
// keeper that it finds beside itself, and the sandbox's stand-in converter where the test has it.
std::string copySelf(const std::string &folder)
{
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
    if (length <= 0) {
        fail("cannot find the test's program", "/proc/self/exe");
    }
    self.resize(size_t(length));
    const std::string copy = folder + "/test";
    copyFile("/proc/self/exe", copy);
    const std::string beside = self.substr(0, self.rfind('/'));
    copyFile(beside + "/corvane-keeper", folder + "/corvane-keeper");
    if (::access((beside + "/sandboxprobe").c_str(), X_OK) == 0) {
        copyFile(beside + "/sandboxprobe", folder + "/sandboxprobe");
    }
    return copy;
}

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return ::remove(path);
}

} // namespace

void runUnprivileged(char *argv[])
{
    if (::geteuid() != 0) {
        return;
    }
    // "test" in its name: the tests refuse to clear settings anywhere else.
    char base[] = "/tmp/corvane-test-XXXXXX";
    if (!::mkdtemp(base)) {
        fail("cannot make", base);
    }
    const std::string root = base;
    ::chmod(root.c_str(), 0755);
    const std::string program = copySelf(root);
    const std::string home = makeFolder(root + "/home", true);
    const std::vector<std::pair<const char *, std::string>> folders{
        {"HOME", home},
        {"XDG_CONFIG_HOME", makeFolder(home + "/config", true)},
        {"TMPDIR", makeFolder(home + "/tmp", true)},
        {"XDG_RUNTIME_DIR", makeFolder(home + "/runtime", true)},
    };
    makeFolder(home + "/Desktop", true);
    for (const auto &[variable, folder] : folders) {
        ::setenv(variable, folder.c_str(), 1);
    }
    std::vector<const char *> arguments{"setpriv",
                                        "--reuid=64999",
                                        "--regid=64999",
                                        "--clear-groups",
                                        "--inh-caps=-all",
                                        "--bounding-set=-all",
                                        "--",
                                        program.c_str()};
    for (int i = 1; argv[i]; ++i) {
        arguments.push_back(argv[i]);
    }
    arguments.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // Started from a folder the user may not be able to enter.
        if (::chdir(home.c_str()) != 0) {
            fail("cannot enter", home);
        }
        ::execv("/usr/bin/setpriv", const_cast<char *const *>(arguments.data()));
        fail("cannot run", "/usr/bin/setpriv");
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ::nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    std::exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

bool isUnprivileged()
{
    return ::geteuid() != 0;
}
