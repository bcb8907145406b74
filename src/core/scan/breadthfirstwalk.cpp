#include "breadthfirstwalk.h"

#include "common/pathhelpers.h"

#include <algorithm>
#include <utility>

namespace {

template <typename Level> void removeFirst(Level &level, const QString &path, qsizetype &index)
{
    const auto found = std::find_if(level.cbegin(), level.cend(),
                                    [&](const auto &entry) { return entry.path == path; });
    if (found == level.cend()) {
        return;
    }
    const qsizetype at = found - level.cbegin();
    level.removeAt(at);
    if (at <= index) {
        --index;
    }
}

} // namespace

BreadthFirstWalk::BreadthFirstWalk(ReadAhead &scan, std::function<bool()> goOn, LevelGuard guard)
    : m_scan(scan)
    , m_goOn(std::move(goOn))
    , m_guard(std::move(guard))
{
}

void BreadthFirstWalk::GetSubDirectories2016(QStringList &collection, bool descend)
{
    Level starts;
    for (const QString &path : std::as_const(collection)) {
        starts << Entry{path, {}};
    }
    // Level by level rather than one call per level: each level's folders join the collection
    // once, after every deeper level has been walked, so a deep tree costs no more per folder
    // than a flat one.
    QList<Level> levels{Level()};
    const bool goOn = enterLevel(starts, levels.last());
    collection.clear();
    for (const Entry &entry : std::as_const(starts)) {
        collection << entry.path;
        if (entry.reach.kind == FolderReach::Found) {
            m_identities.insert(entry.path, entry.reach.identity);
        }
    }
    if (!goOn) {
        return;
    }
    while (descend && !levels.last().isEmpty()) {
        Level nextLevel;
        bool goOn = true;
        m_guard([&] { goOn = enterLevel(levels.last(), nextLevel); });
        if (!goOn) {
            return;
        }
        levels << nextLevel;
    }
    for (const Level &level : std::as_const(levels)) {
        for (const Entry &entry : level) {
            // A folder that vanished, or whose path the system cannot take, is not there; one
            // that failed is listed again, so that its failure is reported.
            if ((entry.reach.kind != FolderReach::Found &&
                 entry.reach.kind != FolderReach::Failed) ||
                pathTooLong(entry.path)) {
                continue;
            }
            if (!m_goOn()) {
                return;
            }
            collection << entry.path;
            if (entry.reach.kind == FolderReach::Found) {
                m_identities.insert(entry.path, entry.reach.identity);
            }
        }
    }
}

std::optional<FileIdentity> BreadthFirstWalk::identityOf(const QString &entry) const
{
    const auto found = m_identities.constFind(entry);
    return found == m_identities.cend() ? std::nullopt : std::optional(*found);
}

bool BreadthFirstWalk::enterLevel(Level &level, Level &nextLevel)
{
    for (qsizetype index = 0; index < level.size(); ++index) {
        if (!enterFolder(level[index], nextLevel)) {
            // A folder that cannot be read drops out of the walk with its whole subtree, quietly.
            removeFirst(level, QString(level.at(index).path), index);
        }
        if (!m_goOn()) {
            return false;
        }
    }
    return true;
}

bool BreadthFirstWalk::enterFolder(Entry &entry, Level &newLevel)
{
    if (pathTooLong(entry.path)) {
        return true;
    }
    // The scan reads a tree from where the walk starts; what it could not reach from there
    // (a folder met first by a longer way round) is read from its own path.
    if (entry.reach.kind == FolderReach::Unknown || entry.reach.kind == FolderReach::Failed ||
        (entry.reach.kind == FolderReach::Found && !m_scan.scanned(entry.reach.identity))) {
        entry.reach = m_scan.scanTree(entry.path);
    }
    if (entry.reach.kind == FolderReach::Denied) {
        return false;
    }
    if (entry.reach.kind != FolderReach::Found) {
        return true;
    }
    if (m_entered.contains(entry.reach.identity)) {
        return false;
    }
    if (!m_goOn()) {
        return true;
    }
    const ScannedFolder *folder = m_scan.scanned(entry.reach.identity);
    if (!folder) {
        return true;
    }
    m_entered.insert(entry.reach.identity);
    for (qsizetype i = 0; i < folder->folderNames.size(); ++i) {
        newLevel << Entry{entry.path + folder->folderNames.at(i) + separator(),
                          folder->folderReaches.at(i)};
    }
    return true;
}
