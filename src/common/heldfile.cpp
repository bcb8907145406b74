#include "heldfile.h"

#include "systemerror.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename State> void take(const struct stat &info, State &state)
{
    state = {FileIdentity::of(info), qint64(info.st_size), qint64(info.st_mtim.tv_sec),
             qint64(info.st_mtim.tv_nsec)};
}

} // namespace

HeldFile::HeldFile(const QString &path)
    : m_path(path)
{
    // Not blocking: a named pipe in the list must not hold up the run before its converter.
    m_fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) {
        m_opened = Outcome<>::failed(Reason::system(errno));
        // A socket, or a device without a driver, cannot be opened at all: said as what it is.
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
            m_opened = Outcome<>::failed(QStringLiteral("it is not a regular file"));
        }
        m_known = stateOf(path, m_state);
        return;
    }
    struct stat info {};
    m_known = ::fstat(m_fd, &info) == 0;
    take(info, m_state);
    // What is read from a pipe or a device here would be missing for the other reader; a file
    // that cannot be looked at cannot be told from another put in its place.
    if (!m_known || !S_ISREG(info.st_mode)) {
        m_opened = Outcome<>::failed(!m_known ? Reason::system(errno)
                                              : Reason(QStringLiteral("it is not a regular file")));
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_device.open(m_fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
}

HeldFile::~HeldFile()
{
    m_device.close();
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool HeldFile::stateOf(const QString &path, State &state)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return false;
    }
    take(info, state);
    return true;
}

bool HeldFile::isUnchanged() const
{
    State now;
    return !m_known || (stateOf(m_path, now) && now == m_state);
}
