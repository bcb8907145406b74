/*
 * Adds each dropped path in the order given, sending folders through the tree adder and anything
 * else straight to the list.
 */
#include "dropfiles.h"

#include "filelist/scan/treeadder.h"
#include "filelistview.h"

#include "common/pathhelpers.h"
#include "shell/errortrap.h"

DropFiles::DropFiles(FileListView &list, TreeAdder &tree, Dialogs &dialogs)
    : m_list(list)
    , m_tree(tree)
    , m_dialogs(dialogs)
{
}

void DropFiles::ListView1_OLEDragDrop(const QStringList &paths)
{
    ErrorTrap trap(m_dialogs, formHandlerLocation(QStringLiteral("ListView1_OLEDragDrop")));
    for (const QString &path : paths) {
        // A folder's tree is scanned with "*.*".
        if (folderExists(path)) {
            m_tree.addFolderTree(path, QStringLiteral("*.*"), trap);
        } else {
            m_list.addListRow(path);
        }
    }
}
