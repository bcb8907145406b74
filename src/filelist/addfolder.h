#pragma once

#include <QString>

class Dialogs;
class TreeAdder;
class PointerStates;

// "Add All AIF File(s) In Folder": asks for an extension and a folder, then adds every file of
// that extension in the folder's whole tree.
class AddFolder final {
public:
    AddFolder(TreeAdder &tree, Dialogs &dialogs, PointerStates &pointer);

    void PushButton3_Click(const QString &applicationTitle);

private:
    TreeAdder &m_tree;
    Dialogs &m_dialogs;
    PointerStates &m_pointer;
};
