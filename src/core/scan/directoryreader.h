#pragma once

#include "common/outcome.h"

#include <QString>
#include <QStringList>

#include <functional>

// The entries of one folder as the system lists them: links count as what they lead to; a link
// that leads nowhere, anything that is neither a file nor a folder, and a name that is not valid
// text (it could not be named again to open it) are in neither list. "." and ".." are folders.
struct FolderEntries {
    QStringList folders;
    QStringList files;
    // False when goOn stopped the listing early.
    bool complete = true;
};

// Opens a folder for listing and for reaching what it holds: its descriptor, or the system's
// reason with its error number.
Outcome<int> openFolder(const QString &folder);

// Lists the open folder, asking goOn every few hundred names; the listing stops early when it
// answers false. Fails with the system's reason when the listing breaks off, or when the kind of
// a linked entry cannot be learnt for another reason than its target being gone or refused.
Outcome<FolderEntries> readFolder(int folderFd, const std::function<bool()> &goOn = {});

// The order of names in a folder listing as a Windows user saw it: by the names' upper-case
// forms, code unit by code unit, as NTFS keeps a folder.
void sortByName(QStringList &names, const std::function<bool()> &goOn = {});

// Of the names that the folder's listing gave as files, those that can be opened for reading,
// in the order given: as opensForReading(), but asked of the folder rather than from the
// root, which is what a folder of thousands of files needs. A name that was not valid text
// (its bytes replaced) cannot be asked after and is kept, so that the run says why it fails.
QStringList readableFiles(int folderFd, const QStringList &names,
                          const std::function<bool()> &goOn = {});

// True when the path is a regular file that the system would open for reading. The system is
// asked rather than the file opened, so nothing waits for a FIFO or touches a device.
bool opensForReading(const QString &path);
