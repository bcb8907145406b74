#include "childprocess.h"

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

std::function<void()> endWithThisProcess()
{
    const pid_t parent = ::getpid();
    return [parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have ended before the request was made.
        if (::getppid() != parent) {
            ::_exit(1);
        }
    };
}
