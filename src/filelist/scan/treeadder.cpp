#include "treeadder.h"

#include "filelist/eventpacer.h"
#include "filelist/filelistview.h"

#include "common/pathhelpers.h"
#include "core/scan/foldertree.h"
#include "shell/errortrap.h"

#include <utility>

namespace {

constexpr qsizetype kRowsAtOnce = 256;
const QString kWalkLocation =
    QStringLiteral("in Dunmarsh2021/08/31.AddFolder.GetSubDirectories2016 ");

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
    FolderTree tree(
        pattern, [&pacer] { return pacer.yieldAndGoOn(); },
        [this](const std::function<void()> &enterLevel) {
            ErrorTrap levelTrap(m_dialogs, kWalkLocation);
            levelTrap.step(150, enterLevel);
        });
    QStringList collection;
    trap.step(120, [&] { collection = tree.folders(folder); });
    if (m_stopping) {
        return;
    }
    for (const QString &entry : std::as_const(collection)) {
        const QString folderPath = entry.chopped(1);
        QStringList names;
        trap.step(126, [&] { names = tree.files(entry); });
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
            const QString path = folderPath + separator() + name;
            trap.step(136, [&] {
                if (FolderTree::isWanted(name, path)) {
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
