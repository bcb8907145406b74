#pragma once

#include <QStringList>

class Dialogs;
class FileListView;
class TreeAdder;

// Files and folders dropped on the list: a folder adds its whole tree (every file), anything
// else becomes one row exactly as dropped.
class DropFiles final {
public:
    DropFiles(FileListView &list, TreeAdder &tree, Dialogs &dialogs);

    void ListView1_OLEDragDrop(const QStringList &paths);

private:
    FileListView &m_list;
    TreeAdder &m_tree;
    Dialogs &m_dialogs;
};
