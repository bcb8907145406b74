#include "folderwalk.h"

#include "eventpacer.h"
#include "folderfiles.h"

#include "app/errortrap.h"
#include "common/failure.h"
#include "common/folderlisting.h"
#include "common/pathhelpers.h"

#include <QDir>

namespace {

const QString kLocation = QStringLiteral("in Dunmarsh2021/08/31.AddFolder.GetSubDirectories2016 ");
constexpr int kPermissionDenied = 70;
constexpr int kPathNotFound = 76;

// Hidden system folders (and links of that kind) are the Windows junctions that loop back on
// themselves; a root is always entered.
bool mayBeEntered(const QString &entry)
{
    // Only a hidden folder can carry those values; looking at the others would only cost time.
    if (QDir(entry).isRoot() || !QDir(entry).dirName().startsWith(QLatin1Char('.'))) {
        return true;
    }
    const int attributes = fileAttributes(entry);
    constexpr int hiddenSystemFolder =
        FileAttribute::Directory | FileAttribute::Hidden | FileAttribute::System;
    return attributes != hiddenSystemFolder &&
           attributes != (hiddenSystemFolder | FileAttribute::ReparsePoint);
}

bool isSkippedName(const QString &name)
{
    return hasUnsafeCharacters(name) || name.contains(QLatin1Char('?')) ||
           name == QLatin1String(".") || name == QLatin1String("..");
}

void removeFirst(QStringList &collection, const QString &entry, qsizetype &index)
{
    const qsizetype found = collection.indexOf(entry);
    if (found < 0) {
        return;
    }
    collection.removeAt(found);
    if (found <= index) {
        --index;
    }
}

} // namespace

FolderWalk::FolderWalk(Dialogs &dialogs, EventPacer &pacer)
    : m_dialogs(dialogs)
    , m_pacer(pacer)
{
}

void FolderWalk::GetSubDirectories2016(QStringList &collection, bool descend)
{
    ErrorTrap trap(m_dialogs, kLocation);
    // Level by level rather than one call per level: each level's folders join the collection
    // once, after every deeper level has been walked, so a deep tree costs no more per folder
    // than a flat one.
    QList<QStringList> levels{QStringList()};
    if (!enterLevel(collection, levels.last())) {
        return;
    }
    while (descend && !levels.last().isEmpty()) {
        QStringList nextLevel;
        bool goOn = true;
        trap.step(150, [&] { goOn = enterLevel(levels.last(), nextLevel); });
        if (!goOn) {
            return;
        }
        levels << nextLevel;
    }
    for (const QStringList &level : std::as_const(levels)) {
        for (const QString &entry : level) {
            if (!folderExists(entry)) {
                continue;
            }
            if (!m_pacer.yieldAndGoOn()) {
                return;
            }
            if (trap.test(158, [&] { return mayBeEntered(entry); })) {
                collection << entry;
            }
        }
    }
}

bool FolderWalk::enterLevel(QStringList &level, QStringList &nextLevel)
{
    for (qsizetype index = 0; index < level.size(); ++index) {
        const QString entry = level.at(index);
        bool stays = true;
        try {
            stays = enterFolder(entry, nextLevel);
        } catch (const Failure &failure) {
            // A folder that cannot be read drops out of the walk with its whole subtree, quietly.
            if (failure.number() == kPermissionDenied || failure.number() == kPathNotFound) {
                stays = false;
            }
        }
        if (!stays) {
            removeFirst(level, entry, index);
        }
        if (!m_pacer.yieldAndGoOn()) {
            return false;
        }
    }
    return true;
}

bool FolderWalk::enterFolder(const QString &entry, QStringList &newLevel)
{
    if (!folderExists(entry) || pathTooLong(entry)) {
        return true;
    }
    const std::optional<FileIdentity> identity = fileIdentity(entry);
    if (!identity) {
        throw Failure(QStringLiteral("Path not found"), kPathNotFound);
    }
    if (m_entered.contains(*identity)) {
        return false;
    }
    if (!m_pacer.yieldAndGoOn() || !mayBeEntered(entry)) {
        return true;
    }
    const QStringList names =
        listFolder(entry, EntryKind::Folders, [this] { return m_pacer.yieldAndGoOn(); });
    m_entered.insert(*identity);
    for (const QString &name : names) {
        if (!isSkippedName(name)) {
            newLevel << entry + name + separator();
        }
    }
    return true;
}
