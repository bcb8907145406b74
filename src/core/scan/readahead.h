#pragma once

#include "readablefilescheck.h"

#include "common/fileidentity.h"
#include "common/outcome.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <future>
#include <optional>
#include <vector>

// What became of a sub-folder when the scan met it.
struct FolderReach {
    enum Kind {
        // Not opened: its path would have been too long, or the scan stopped first.
        Unknown,
        Found,
        Denied,
        Missing,
        // Not opened for another reason (no descriptor left, a failing disk): its listing is
        // tried from its own path, and reported when that fails too.
        Failed
    };
    Kind kind = Unknown;
    FileIdentity identity;
};

// What one folder holds, read once.
struct ScannedFolder {
    // The sub-folders that a walk may enter, in folder order, each with what became of it.
    QStringList folderNames;
    QList<FolderReach> folderReaches;
    // The files that match the pattern and can be opened, in folder order; none while not valid.
    std::future<QStringList> files;
    // Why the listing broke off, when it did.
    std::optional<Reason> failure;
};

// Reads a folder tree ahead of its walk, depth first, each folder from its parent's open
// descriptor: a folder costs the same few calls however deep it lies, and one listing gives
// both its sub-folders and its files. Folders are known by their identity, so each is read
// once, whichever way it is reached.
class ReadAhead final {
public:
    // goOn is asked as the scan goes; once it answers false the scan reads no further.
    ReadAhead(const QString &pattern, const std::function<bool()> &goOn);

    // Opens the folder and scans it and everything below it not scanned before.
    FolderReach scanTree(const QString &folder);
    // The folder's contents, when it has been scanned.
    const ScannedFolder *scanned(const FileIdentity &identity) const;
    // The folder's files, handed over once; nothing when it was not scanned or was handed over
    // before. Fails as the folder's listing failed.
    std::optional<QStringList> takeFiles(const FileIdentity &identity);

private:
    struct Frame;

    // Lists the open folder into a new record; its index. The folder stays open for its
    // sub-folders; one without any is closed, or handed on with its files, and folderFd
    // becomes -1.
    qsizetype scanFolder(int &folderFd, const FileIdentity &identity);
    // Opens the next sub-folder of the deepest frame, and enters it when it is new.
    void stepInto(std::vector<Frame> &frames);
    // Which of the folder's files can be opened, found beside the scan. handOver gives the
    // check the folder itself, when the scan needs it no longer, and folderFd becomes -1.
    std::future<QStringList> checkReadable(int &folderFd, const QStringList &names, bool handOver);
    // Leaves the deepest frame, reopening its parent when that was closed meanwhile.
    void stepOut(std::vector<Frame> &frames);

    QString m_pattern;
    std::function<bool()> m_goOn;
    // Records stay where they are as more are added: the walk holds on to them.
    std::deque<ScannedFolder> m_folders;
    QHash<FileIdentity, qsizetype> m_index;
    // Last, so that its checks are over before the records go.
    ReadableFilesCheck m_check;
};
