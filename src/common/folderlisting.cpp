#include "folderlisting.h"

#include "failure.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kPermissionDenied = 70;
constexpr int kPathAccessError = 75;
constexpr int kPathNotFound = 76;
constexpr int kEntriesBetweenChecks = 256;

// NTFS compares names by their upper-case forms one UTF-16 code unit at a time, without
// expanding letters such as "ß"; surrogates stay as they are.
QString orderKey(const QString &name)
{
    QString key = name;
    for (QChar &unit : key) {
        if (!unit.isSurrogate()) {
            unit = QChar(QChar::toUpper(unit.unicode()));
        }
    }
    return key;
}

QString systemError(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

} // namespace

void sortByName(QStringList &names)
{
    QList<std::pair<QString, QString>> keyed;
    keyed.reserve(names.size());
    for (const QString &name : std::as_const(names)) {
        keyed.append({orderKey(name), name});
    }
    // Names that differ only in case (Linux allows both in one folder) keep one fixed order.
    std::sort(keyed.begin(), keyed.end());
    for (qsizetype i = 0; i < keyed.size(); ++i) {
        names[i] = keyed.at(i).second;
    }
}

FolderEntries listFolder(const QString &folder, const std::function<bool()> &goOn)
{
    const QByteArray path = QFile::encodeName(folder);
    DIR *dir = ::opendir(path.constData());
    if (!dir) {
        if (errno == EACCES || errno == EPERM) {
            throw Failure(QStringLiteral("Permission denied"), kPermissionDenied);
        }
        if (errno == ENAMETOOLONG) {
            throw Failure(systemError(errno), kPathAccessError);
        }
        throw Failure(QStringLiteral("Path not found"), kPathNotFound);
    }
    FolderEntries entries;
    const int dirFd = ::dirfd(dir);
    int sinceCheck = 0;
    for (;;) {
        if (goOn && ++sinceCheck == kEntriesBetweenChecks) {
            sinceCheck = 0;
            if (!goOn()) {
                break;
            }
        }
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) {
                const int error = errno;
                ::closedir(dir);
                throw Failure(systemError(error), kPathAccessError);
            }
            break;
        }
        const QString name = QFile::decodeName(entry->d_name);
        // A name that is not valid text cannot be named again to open it: as good as absent.
        if (QFile::encodeName(name) != entry->d_name) {
            continue;
        }
        unsigned char type = entry->d_type;
        // The listing names the kind of most entries; only links (and file systems that do not
        // say) cost a look of their own, which is what keeps a large tree quick.
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat target {};
            if (::fstatat(dirFd, entry->d_name, &target, 0) != 0) {
                continue;
            }
            type = S_ISDIR(target.st_mode) ? DT_DIR : S_ISREG(target.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            entries.folders << name;
        } else if (type == DT_REG) {
            entries.files << name;
        }
    }
    ::closedir(dir);
    sortByName(entries.folders);
    sortByName(entries.files);
    return entries;
}

bool opensForReading(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat target {};
    // A device is never opened: opening some of them does something.
    if (path.isEmpty() || ::stat(name.constData(), &target) != 0 || !S_ISREG(target.st_mode)) {
        return false;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}
