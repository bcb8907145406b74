#pragma once

#include "common/fileattributes.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QStringList>

class Dialogs;

// The breadth-first walk of a folder tree. It yields to the event loop as it goes, so the
// window stays alive on a large tree, and gives up as soon as the program is closing.
class FolderWalk final {
public:
    FolderWalk(Dialogs &dialogs, const bool &stopping);

    // Appends every sub-folder of the collection's folders (each ending in a separator), level
    // by level; with descend false only the direct sub-folders.
    void GetSubDirectories2016(QStringList &collection, bool descend);

private:
    // Lists the folder's sub-folders into newLevel; false when the folder leaves the collection
    // because it was entered before.
    bool enterFolder(const QString &entry, QStringList &newLevel);
    bool yieldAndGoOn();

    Dialogs &m_dialogs;
    const bool &m_stopping;
    // Folders already entered: a link back up the tree (or two ways to one folder) would
    // otherwise list the same files again, or never end.
    QSet<FileIdentity> m_entered;
    QElapsedTimer m_sinceYield;
};
