#pragma once

#include <QObject>
#include <QString>

class Dialogs;
class ErrorTrap;
class FileListView;

// Adds the files of a whole folder tree to the list: the walk, then each folder's matching
// files in walk order. Shared by the folder button and by drops.
class TreeAdder final : public QObject {
    Q_OBJECT

public:
    TreeAdder(FileListView &list, Dialogs &dialogs, QObject *parent = nullptr);

    void addFolderTree(const QString &folder, const QString &pattern, ErrorTrap &trap);
    // The window is closing: walks under way give up at their next yield.
    void stop();

private:
    FileListView &m_list;
    Dialogs &m_dialogs;
    bool m_stopping = false;
};
