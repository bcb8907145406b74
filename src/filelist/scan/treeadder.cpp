#include "treeadder.h"

#include "core/scan/breadthfirstwalk.h"
#include "core/scan/namepattern.h"
#include "core/scan/readahead.h"
#include "filelist/eventpacer.h"
#include "filelist/filelistview.h"

#include "common/fileattributes.h"
#include "common/fileidentity.h"
#include "common/pathhelpers.h"
#include "shell/errortrap.h"

#include <utility>

namespace {

// Windows marks its own hidden bookkeeping files this way; a hidden file the user made
// read-only, or a hidden link, still counts.
constexpr int kHiddenArchive = FileAttribute::Hidden | FileAttribute::Archive;
constexpr qsizetype kRowsAtOnce = 256;
const QString kWalkLocation =
    QStringLiteral("in Dunmarsh2021/08/31.AddFolder.GetSubDirectories2016 ");

// What the scan read of the folder's files, or, for a folder it did not read, the folder's own
// listing.
QStringList folderFiles(ReadAhead &scan, const std::optional<FileIdentity> &identity,
                        const QString &folderPath, const QString &pattern,
                        const std::function<bool()> &goOn)
{
    std::optional<QStringList> files;
    if (identity) {
        files = scan.takeFiles(*identity);
    }
    if (!files) {
        return listFolderFiles(folderPath, pattern, goOn);
    }
    requireWholePaths(folderPath, *files);
    return *files;
}

} // namespace

TreeAdder::TreeAdder(FileListView &list, Dialogs &dialogs, QObject *parent)
    : QObject(parent)
    , m_list(list)
    , m_dialogs(dialogs)
{
}

void TreeAdder::addFolderTree(const QString &folder, const QString &pattern, ErrorTrap &trap)
{
    EventPacer pacer(m_stopping);
    const auto goOn = [&pacer] { return pacer.yieldAndGoOn(); };
    QStringList collection{folder + separator()};
    ReadAhead scan(pattern, goOn);
    BreadthFirstWalk walk(scan, goOn, [this](const std::function<void()> &enterLevel) {
        ErrorTrap levelTrap(m_dialogs, kWalkLocation);
        levelTrap.step(150, enterLevel);
    });
    trap.step(120, [&] { walk.GetSubDirectories2016(collection, true); });
    if (m_stopping) {
        return;
    }
    for (const QString &entry : std::as_const(collection)) {
        const QString folderPath = entry.chopped(1);
        QStringList names;
        trap.step(126, [&] {
            names = folderFiles(scan, walk.identityOf(entry), folderPath, pattern, goOn);
        });
        // Rows join the list a few hundred at a time, which costs the list a fraction of adding
        // them one by one.
        QStringList rows;
        // A folder of a hundred thousand files takes a while to add as well; each name is let go
        // as it is added, so that no single moment frees them all.
        while (!names.isEmpty()) {
            const QString name = names.takeFirst();
            if (!pacer.yieldAndGoOn()) {
                return;
            }
            // Office and editors leave "~" files behind while they work on a file.
            if (name.startsWith(QLatin1Char('~'))) {
                continue;
            }
            const QString path = folderPath + separator() + name;
            // The listing names only files that can be opened, and only a hidden name can
            // carry the hidden attribute.
            trap.step(136, [&] {
                if (!name.startsWith(QLatin1Char('.')) || fileAttributes(path) != kHiddenArchive) {
                    rows << collapseBackslashes(path);
                }
            });
            if (rows.size() == kRowsAtOnce) {
                m_list.addListRows(std::exchange(rows, QStringList()));
            }
        }
        m_list.addListRows(rows);
    }
}

void TreeAdder::stop()
{
    m_stopping = true;
}
