#pragma once

#include "common/fileattributes.h"

#include <QSet>
#include <QString>
#include <QStringList>

class Dialogs;
class EventPacer;

// The breadth-first walk of a folder tree. It yields to the event loop as it goes, so the
// window stays alive on a large tree, and gives up as soon as the program is closing. Each
// folder is looked at a fixed number of times, however deep it lies.
class FolderWalk final {
public:
    FolderWalk(Dialogs &dialogs, EventPacer &pacer);

    // Appends every sub-folder of the collection's folders (each ending in a separator), level
    // by level; with descend false only the direct sub-folders.
    void GetSubDirectories2016(QStringList &collection, bool descend);

private:
    // Enters each folder of one level, listing their sub-folders into the next; folders that
    // cannot be read, or were entered before, leave the level. False when the walk is to stop.
    bool enterLevel(QStringList &level, QStringList &nextLevel);
    // Lists the folder's sub-folders into newLevel; false when the folder leaves the collection
    // because it was entered before.
    bool enterFolder(const QString &entry, QStringList &newLevel);

    Dialogs &m_dialogs;
    EventPacer &m_pacer;
    // Folders already entered: a link back up the tree (or two ways to one folder) would
    // otherwise list the same files again, or never end.
    QSet<FileIdentity> m_entered;
};
