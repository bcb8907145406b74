#include "treeadder.h"

#include "breadthfirstwalk.h"
#include "filelist/eventpacer.h"
#include "filelist/filelistview.h"
#include "namepattern.h"
#include "readahead.h"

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
    BreadthFirstWalk walk(m_dialogs, pacer, scan);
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
