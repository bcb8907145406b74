#include "folderwalk.h"

#include "folderfiles.h"

#include "app/errortrap.h"
#include "common/failure.h"
#include "common/folderlisting.h"
#include "common/pathhelpers.h"

#include <QCoreApplication>
#include <QDir>

namespace {

const QString kLocation = QStringLiteral("in Dunmarsh2021/08/31.AddFolder.GetSubDirectories2016 ");
constexpr int kPermissionDenied = 70;
constexpr int kPathNotFound = 76;
constexpr qint64 kYieldEveryMs = 10;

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

FolderWalk::FolderWalk(Dialogs &dialogs, const bool &stopping)
    : m_dialogs(dialogs)
    , m_stopping(stopping)
{
}

void FolderWalk::GetSubDirectories2016(QStringList &collection, bool descend)
{
    ErrorTrap trap(m_dialogs, kLocation);
    QStringList newLevel;
    for (qsizetype index = 0; index < collection.size(); ++index) {
        const QString entry = collection.at(index);
        bool stays = true;
        try {
            stays = enterFolder(entry, newLevel);
        } catch (const Failure &failure) {
            // A folder that cannot be read drops out of the walk with its whole subtree, quietly.
            if (failure.number() == kPermissionDenied || failure.number() == kPathNotFound) {
                stays = false;
            }
        }
        if (!stays) {
            removeFirst(collection, entry, index);
        }
        if (m_stopping) {
            return;
        }
    }
    if (descend && !newLevel.isEmpty()) {
        trap.step(150, [&] { GetSubDirectories2016(newLevel, true); });
    }
    for (const QString &entry : std::as_const(newLevel)) {
        if (!folderExists(entry)) {
            continue;
        }
        if (!yieldAndGoOn()) {
            return;
        }
        if (trap.test(158, [&] { return mayBeEntered(entry); })) {
            collection << entry;
        }
    }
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
    if (!yieldAndGoOn() || !mayBeEntered(entry)) {
        return true;
    }
    const QStringList names = listFolder(entry).folders;
    m_entered.insert(*identity);
    for (const QString &name : names) {
        if (!yieldAndGoOn()) {
            break;
        }
        if (!isSkippedName(name)) {
            newLevel << entry + name + separator();
        }
    }
    return true;
}

bool FolderWalk::yieldAndGoOn()
{
    // Letting events through at every folder costs more than the walk itself on a large tree;
    // a hundred times a second keeps the window just as alive.
    if (!m_sinceYield.isValid() || m_sinceYield.hasExpired(kYieldEveryMs)) {
        QCoreApplication::processEvents();
        m_sinceYield.start();
    }
    return !m_stopping;
}
