#include "foldertree.h"

#include "eventpacer.h"
#include "filelistview.h"
#include "folderfiles.h"
#include "folderwalk.h"

#include "app/errortrap.h"
#include "common/fileattributes.h"
#include "common/pathhelpers.h"

namespace {

// Windows marks its own hidden bookkeeping files this way; a hidden file the user made
// read-only, or a hidden link, still counts.
constexpr int kHiddenArchive = FileAttribute::Hidden | FileAttribute::Archive;

} // namespace

FolderTree::FolderTree(FileListView &list, Dialogs &dialogs, QObject *parent)
    : QObject(parent)
    , m_list(list)
    , m_dialogs(dialogs)
{
}

void FolderTree::addFolderTree(const QString &folder, const QString &pattern, ErrorTrap &trap)
{
    EventPacer pacer(m_stopping);
    const auto goOn = [&pacer] { return pacer.yieldAndGoOn(); };
    QStringList collection{folder + separator()};
    trap.step(120, [&] { FolderWalk(m_dialogs, pacer).GetSubDirectories2016(collection, true); });
    if (m_stopping) {
        return;
    }
    for (const QString &entry : std::as_const(collection)) {
        const QString folderPath = entry.chopped(1);
        QStringList names;
        trap.step(126, [&] { names = listFolderFiles(folderPath, pattern, goOn); });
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
                    m_list.addListRow(collapseBackslashes(path));
                }
            });
        }
    }
}

void FolderTree::stop()
{
    m_stopping = true;
}
