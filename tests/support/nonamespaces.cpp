// Loaded into the converters' keeper by a test (LD_PRELOAD): no namespace can be made, as on a
// system where unprivileged user namespaces are switched off.
#include <cerrno>

#include <sched.h>

extern "C" int unshare(int)
{
    errno = EPERM;
    return -1;
}
