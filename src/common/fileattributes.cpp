#include "fileattributes.h"

#include "failure.h"
#include "systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

int fileAttributes(const QString &path)
{
    // A folder's trailing separator would make lstat look through a link to a folder.
    const QString cleaned = QDir::cleanPath(path);
    const QByteArray name = QFile::encodeName(cleaned);
    struct stat link {};
    if (path.isEmpty()) {
        throw Failure(QStringLiteral("File not found"), FailureNumber::FileNotFound);
    }
    if (::lstat(name.constData(), &link) != 0) {
        // Only a name that leads nowhere is a file not found; a refused or failing look is said
        // as what it is.
        if (errno == ENOENT || errno == ENOTDIR) {
            throw Failure(QStringLiteral("File not found"), FailureNumber::FileNotFound);
        }
        if (errno == EACCES) {
            throw Failure(QStringLiteral("Permission denied"), FailureNumber::PermissionDenied);
        }
        throw Failure(systemErrorText(errno), FailureNumber::PathAccessError);
    }
    struct stat target {};
    const bool reachable = ::stat(name.constData(), &target) == 0;
    int attributes = 0;
    if (S_ISLNK(link.st_mode)) {
        attributes |= FileAttribute::ReparsePoint;
    }
    if (reachable && S_ISDIR(target.st_mode)) {
        attributes |= FileAttribute::Directory;
    }
    if (reachable && S_ISREG(target.st_mode)) {
        attributes |= FileAttribute::Archive;
    }
    if (QFileInfo(cleaned).fileName().startsWith(QLatin1Char('.'))) {
        attributes |= FileAttribute::Hidden;
    }
    if (::access(name.constData(), W_OK) != 0) {
        attributes |= FileAttribute::ReadOnly;
    }
    return attributes;
}
