#include "unprivileged.h"

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kUnprivilegedId = 65534;

int handOver(const char *path, const struct stat *, int, struct FTW *)
{
    return ::lchown(path, kUnprivilegedId, kUnprivilegedId);
}

void giveAway(const char *variable)
{
    const QByteArray folder = qgetenv(variable);
    if (folder.isEmpty() || !folder.contains("test")) {
        std::fprintf(stderr, "%s is not a test folder; refusing to hand it over\n", variable);
        std::exit(2);
    }
    ::mkdir(folder.constData(), 0700);
    if (::nftw(folder.constData(), handOver, 16, FTW_PHYS) != 0) {
        std::fprintf(stderr, "could not hand %s over\n", folder.constData());
        std::exit(2);
    }
}

} // namespace

void runUnprivileged(char *argv[])
{
    if (::geteuid() != 0) {
        return;
    }
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "TMPDIR", "XDG_RUNTIME_DIR"}) {
        giveAway(variable);
    }
    std::vector<const char *> arguments{"setpriv",
                                        "--reuid=65534",
                                        "--regid=65534",
                                        "--clear-groups",
                                        "--inh-caps=-all",
                                        "--bounding-set=-all",
                                        "--"};
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::perror("readlink");
        std::exit(2);
    }
    arguments.push_back(self);
    for (int i = 1; argv[i]; ++i) {
        arguments.push_back(argv[i]);
    }
    arguments.push_back(nullptr);
    ::execv("/usr/bin/setpriv", const_cast<char *const *>(arguments.data()));
    std::fprintf(stderr, "setpriv: %s\n", std::strerror(errno));
    std::exit(2);
}

bool isUnprivileged()
{
    return ::geteuid() != 0;
}
