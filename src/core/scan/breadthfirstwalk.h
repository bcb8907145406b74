#pragma once

#include "readahead.h"

#include "common/fileidentity.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The breadth-first walk of a folder tree, over what the scan read of it. It asks goOn as it
// goes (where a window lets its events through) and gives up as soon as that answers false.
class BreadthFirstWalk final {
public:
    // Enters one level of the tree; where a window walks, a failure there is reported and the
    // walk goes on with what it has.
    using LevelGuard = std::function<void(const std::function<void()> &enterLevel)>;

    BreadthFirstWalk(ReadAhead &scan, std::function<bool()> goOn, LevelGuard guard);

    // Appends every sub-folder of the collection's folders (each ending in a separator), level
    // by level; with descend false only the direct sub-folders.
    void GetSubDirectories2016(QStringList &collection, bool descend);
    // Which folder an entry of the collection is, for what the scan read of it.
    std::optional<FileIdentity> identityOf(const QString &entry) const;

private:
    struct Entry {
        QString path;
        FolderReach reach;
    };
    using Level = QList<Entry>;

    // Enters each folder of one level, putting their sub-folders into the next; folders that
    // cannot be read, or were entered before, leave the level. False when the walk is to stop.
    bool enterLevel(Level &level, Level &nextLevel);
    // Puts the folder's sub-folders into newLevel; false when the folder leaves the collection.
    bool enterFolder(Entry &entry, Level &newLevel);

    ReadAhead &m_scan;
    std::function<bool()> m_goOn;
    LevelGuard m_guard;
    // Folders already entered: a link back up the tree (or two ways to one folder) would
    // otherwise list the same files again, or never end.
    QSet<FileIdentity> m_entered;
    QHash<QString, FileIdentity> m_identities;
};
