/*
 * Makes an exclusively locked file with a random hidden name inside a folder, held through
 * descriptors to both the file and the folder. The constructor prefers an unnamed O_TMPFILE file
 * that is locked before it gets its name, and otherwise creates the name exclusively and locks it
 * right after. stillNamed() compares the device and inode behind the name with those of the open
 * file. Both moveTo() and the destructor rely on it, so only the file made here is ever renamed or
 * removed. removeLeftovers() removes only names of the same shape whose lock it can take.
 */
#include "temporaryresult.h"

#include "fileidentity.h"
#include "systemerror.h"

#include <QFile>
#include <QFileInfo>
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
        // There are 36 characters without the closing null, so each letter is one of a–z or 0–9,
        // for example ".corvane-k3x9a0qz.part".
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    }
    return name + QStringLiteral(".part");
}

bool isTemporaryName(const char *name)
{
    // Built once; it matches exactly the shape randomName() gives, so no other file is taken for a
    // leftover.
    static const QRegularExpression pattern(
        QStringLiteral("^\\.corvane-[a-z0-9]{%1}\\.part$").arg(kRandomLetters));
    return pattern.match(QLatin1String(name)).hasMatch();
}

// An unnamed file that gets its name already locked, where the file system can do that, so that
// no other run ever sees it unlocked; 0 when the name was taken, -1 when this way is not to be
// had here.
int createNamedLocked(int folderFd, const QByteArray &name)
{
    // The file is made in the folder but has no name yet; file systems without O_TMPFILE fail
    // here.
    const int fd = ::openat(folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kNewFileMode);
    if (fd < 0) {
        return -1;
    }
    // Unlocked, it would be taken by another run for a leftover and removed under this one.
    if (::flock(fd, LOCK_EX) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    // Linking the open descriptor through /proc gives the file its name; linkat never overwrites,
    // so a taken name gives EEXIST.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), folderFd, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
        return fd;
    }
    const int error = errno;
    ::close(fd);
    // errno is restored after close so the caller still sees why linkat failed.
    errno = error;
    return error == EEXIST ? 0 : -1;
}

int createLocked(int folderFd, const QByteArray &name)
{
    // O_EXCL with O_NOFOLLOW refuses any existing name, a dangling link included; the lock follows
    // creation, so the file is briefly unlocked.
    const int fd = ::openat(folderFd, name.constData(),
                            O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, kNewFileMode);
    if (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
        const int error = errno;
        ::unlinkat(folderFd, name.constData(), 0);
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Done when the folder's entries are on the disk.
Outcome<> syncFolder(const QString &folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const Reason reason = Reason::system(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return Outcome<>::failed(reason);
    }
    ::close(fd);
    return Outcome<>::done();
}

} // namespace

TemporaryResult::TemporaryResult(const QString &folder)
{
    m_folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0) {
        m_created = Outcome<>::failed(Reason::system(errno));
        return;
    }
    bool unnamedFiles = true;
    // Up to 100 random names are tried. Once O_TMPFILE fails, the rest of the tries use plain
    // exclusive creation.
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const QString name = randomName();
        const QByteArray encoded = QFile::encodeName(name);
        int fd = unnamedFiles ? createNamedLocked(m_folderFd, encoded) : -1;
        if (fd == 0) {
            continue;
        }
        if (fd < 0) {
            // Not every file system makes unnamed files; those that do not still refuse a name
            // that exists, links included.
            unnamedFiles = false;
            fd = createLocked(m_folderFd, encoded);
        }
        if (fd >= 0) {
            m_fd = fd;
            m_name = encoded;
            m_path = folder + QLatin1Char('/') + name;
            return;
        }
        // Only a name clash moves on to the next try; any other error ends the attempt with that
        // error.
        if (errno != EEXIST) {
            m_created = Outcome<>::failed(Reason::system(errno));
            return;
        }
    }
    // Every one of the 100 names was taken.
    m_created = Outcome<>::failed(Reason::system(EEXIST));
}

TemporaryResult::~TemporaryResult()
{
    // Removed through the folder descriptor, and only when the name still stands for this file; a
    // file put in its place is left alone.
    if (m_fd >= 0 && !m_name.isEmpty() && stillNamed().isDone()) {
        ::unlinkat(m_folderFd, m_name.constData(), 0);
    }
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    if (m_folderFd >= 0) {
        ::close(m_folderFd);
    }
}

Outcome<> TemporaryResult::stillNamed() const
{
    const auto replaced =
        Outcome<>::failed(QStringLiteral("the unfinished result was replaced by another file"));
    struct stat ours {};
    struct stat named {};
    if (::fstat(m_fd, &ours) != 0) {
        return Outcome<>::failed(Reason::system(errno));
    }
    // Without following links, a name now held by a link shows the link's own identity and so
    // counts as replaced.
    if (::fstatat(m_folderFd, m_name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? replaced : Outcome<>::failed(Reason::system(errno));
    }
    return FileIdentity::of(ours) == FileIdentity::of(named) ? Outcome<>::done() : replaced;
}

TemporaryResult::Moved TemporaryResult::moveTo(const QString &destination)
{
    if (const Outcome<> named = stillNamed(); !named.isDone()) {
        return {named, Outcome<>::done()};
    }
    // The bytes are flushed before the rename. A relative destination is resolved against the
    // working folder (AT_FDCWD), not the temporary file's folder.
    if (::fsync(m_fd) != 0 || ::renameat(m_folderFd, m_name.constData(), AT_FDCWD,
                                         QFile::encodeName(destination).constData()) != 0) {
        return {Outcome<>::failed(Reason::system(errno)), Outcome<>::done()};
    }
    // Clearing the name keeps the destructor from unlinking the destination.
    m_name.clear();
    return {Outcome<>::done(), syncFolder(QFileInfo(destination).absolutePath())};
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
            FileIdentity::of(opened) == FileIdentity::of(named)) {
            ::unlinkat(dirFd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}
