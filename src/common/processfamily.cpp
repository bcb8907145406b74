#include "processfamily.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

QString ProcessFamily::keeperPath(const QString &executableFolder)
{
    const QString beside = executableFolder + QStringLiteral("/corvane-keeper");
    if (QFileInfo::exists(beside)) {
        return beside;
    }
    return QDir::cleanPath(executableFolder + QStringLiteral("/../libexec/corvane/corvane-keeper"));
}

std::function<void()> ProcessFamily::childSetup()
{
    const pid_t parent = ::getpid();
    return [parent] {
        // Out of the terminal's group: Ctrl+C reaches Corvane alone, which then ends the family.
        ::setpgid(0, 0);
        // Corvane's end, however it comes, is the keeper's request to end the family.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have ended before the request was made.
        if (::getppid() != parent) {
            ::_exit(1);
        }
    };
}
