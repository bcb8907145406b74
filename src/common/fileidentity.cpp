/*
 * Identifies a file by the device and inode numbers that stat gives, with links followed.
 */
#include "fileidentity.h"

#include <QFile>

#include <sys/stat.h>

FileIdentity FileIdentity::of(const struct stat &info)
{
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

std::optional<FileIdentity> fileIdentity(const QString &path)
{
    struct stat info {};
    // An empty path, or a stat that fails (a dangling link included), gives nothing.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity::of(info);
}
