#include "temporaryresult.h"

#include "replacefile.h"
#include "systemerror.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kNameTries = 100;
constexpr int kRandomLetters = 8;
// What a new file gets, less the user's umask.
constexpr mode_t kNewFileMode = 0666;

QString randomName()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = QStringLiteral(".corvane-");
    for (int i = 0; i < kRandomLetters; ++i) {
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    }
    return name + QStringLiteral(".part");
}

bool isTemporaryName(const char *name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\.corvane-[a-z0-9]{%1}\\.part$").arg(kRandomLetters));
    return pattern.match(QLatin1String(name)).hasMatch();
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// An unnamed file that gets its name already locked, where the file system can do that, so that
// no other run ever sees it unlocked; 0 when the name was taken, -1 when this way is not to be
// had here.
int createNamedLocked(const QByteArray &folder, const QByteArray &path)
{
    const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, kNewFileMode);
    if (fd < 0) {
        return -1;
    }
    ::flock(fd, LOCK_EX);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0) {
        return fd;
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return error == EEXIST ? 0 : -1;
}

int createLocked(const QByteArray &path)
{
    const int fd =
        ::open(path.constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, kNewFileMode);
    if (fd >= 0) {
        ::flock(fd, LOCK_EX);
    }
    return fd;
}

} // namespace

TemporaryResult::TemporaryResult(const QString &folder)
{
    const QByteArray encodedFolder = QFile::encodeName(folder);
    bool unnamedFiles = true;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const QString path = folder + QLatin1Char('/') + randomName();
        const QByteArray encoded = QFile::encodeName(path);
        int fd = unnamedFiles ? createNamedLocked(encodedFolder, encoded) : -1;
        if (fd == 0) {
            continue;
        }
        if (fd < 0) {
            // Not every file system makes unnamed files; those that do not still refuse a name
            // that exists, links included.
            unnamedFiles = false;
            fd = createLocked(encoded);
        }
        if (fd >= 0) {
            m_fd = fd;
            m_path = path;
            return;
        }
        if (errno != EEXIST) {
            m_error = systemErrorText(errno);
            return;
        }
    }
    m_error = systemErrorText(EEXIST);
}

TemporaryResult::~TemporaryResult()
{
    if (m_fd < 0) {
        return;
    }
    if (!m_path.isEmpty()) {
        struct stat ours {};
        struct stat named {};
        const QByteArray encoded = QFile::encodeName(m_path);
        if (::fstat(m_fd, &ours) == 0 && ::lstat(encoded.constData(), &named) == 0 &&
            sameFile(ours, named)) {
            ::unlink(encoded.constData());
        }
    }
    ::close(m_fd);
}

QString TemporaryResult::moveTo(const QString &destination)
{
    struct stat ours {};
    struct stat named {};
    if (::fstat(m_fd, &ours) != 0 || ::lstat(QFile::encodeName(m_path).constData(), &named) != 0 ||
        !sameFile(ours, named)) {
        return QStringLiteral("the unfinished result was replaced by another file");
    }
    const QString problem = replaceFile(m_path, destination);
    if (problem.isEmpty()) {
        m_path.clear();
    }
    return problem;
}

void TemporaryResult::removeLeftovers(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        return;
    }
    const int dirFd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name)) {
            continue;
        }
        const int fd = ::openat(dirFd, entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat opened {};
        struct stat named {};
        // A run under way holds its file locked.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(opened, named)) {
            ::unlinkat(dirFd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}
