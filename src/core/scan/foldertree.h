#pragma once

#include "breadthfirstwalk.h"
#include "readahead.h"

#include <QString>
#include <QStringList>

#include <functional>

// The files of a folder tree, found as the folder button finds them: the folder first, then its
// sub-folders level by level, each folder's files in folder order.
class FolderTree final {
public:
    FolderTree(const QString &pattern, const std::function<bool()> &goOn,
               BreadthFirstWalk::LevelGuard guard);

    // The folder and every folder below it, each ending in a separator.
    QStringList folders(const QString &folder);
    // The names of one of those folders' files that match the pattern. Fails as its listing
    // failed, or when a name would make a path longer than the system takes.
    QStringList files(const QString &folder);

    // Whether a file found in a folder is one to convert: not the "~" file that an editor leaves
    // beside a file it works on, nor a file that Windows marks as its own hidden bookkeeping.
    static bool isWanted(const QString &name, const QString &path);

private:
    QString m_pattern;
    std::function<bool()> m_goOn;
    ReadAhead m_scan;
    BreadthFirstWalk m_walk;
};
