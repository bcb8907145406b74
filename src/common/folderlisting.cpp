#include "folderlisting.h"

#include "failure.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <sys/stat.h>

namespace {

void sortByName(QStringList &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
}

} // namespace

FolderEntries listFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    DIR *dir = ::opendir(path.constData());
    if (!dir) {
        if (errno == EACCES || errno == EPERM) {
            throw Failure(QStringLiteral("Permission denied"), 70);
        }
        throw Failure(QStringLiteral("Path not found"), 76);
    }
    FolderEntries entries;
    const QByteArray prefix = path.endsWith('/') ? path : path + '/';
    while (const dirent *entry = ::readdir(dir)) {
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
            if (::stat((prefix + entry->d_name).constData(), &target) != 0) {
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
