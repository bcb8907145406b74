#include "foldertree.h"

#include "namepattern.h"

#include "common/fileattributes.h"
#include "common/pathhelpers.h"

#include <utility>

namespace {

// Windows marks its own hidden bookkeeping files this way; a hidden file the user made
// read-only, or a hidden link, still counts.
constexpr int kHiddenArchive = FileAttribute::Hidden | FileAttribute::Archive;

} // namespace

FolderTree::FolderTree(const QString &pattern, const std::function<bool()> &goOn,
                       BreadthFirstWalk::LevelGuard guard)
    : m_pattern(pattern)
    , m_goOn(goOn)
    , m_scan(pattern, goOn)
    , m_walk(m_scan, goOn, std::move(guard))
{
}

QStringList FolderTree::folders(const QString &folder)
{
    QStringList collection{folder + separator()};
    m_walk.GetSubDirectories2016(collection, true);
    return collection;
}

QStringList FolderTree::files(const QString &folder)
{
    const QString folderPath = folder.chopped(1);
    std::optional<QStringList> files;
    if (const std::optional<FileIdentity> identity = m_walk.identityOf(folder)) {
        files = m_scan.takeFiles(*identity);
    }
    // What the scan read, or, for a folder it did not read, the folder's own listing.
    if (!files) {
        return listFolderFiles(folderPath, m_pattern, m_goOn);
    }
    requireWholePaths(folderPath, *files);
    return *files;
}

bool FolderTree::isWanted(const QString &name, const QString &path)
{
    // The listing names only files that can be opened, and only a hidden name can carry the
    // hidden attribute.
    return !name.startsWith(QLatin1Char('~')) &&
           (!name.startsWith(QLatin1Char('.')) || fileAttributes(path) != kHiddenArchive);
}
