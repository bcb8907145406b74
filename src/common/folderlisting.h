#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What a folder holds, by name, each list in the order a Windows user saw: by the names'
// upper-case forms, code unit by code unit, as NTFS keeps a folder. Links count as what they
// lead to; a link that leads nowhere, and anything that is neither a file nor a folder, is in
// neither list.
struct FolderEntries {
    QStringList folders; // "." and ".." included
    QStringList files;
};

// Fails with "Permission denied" (70) when the folder cannot be read, "Path not found" (76)
// when it is gone, and with the system's reason (75) when its name is too long or the listing
// breaks off. A large folder takes a while: goOn, when given, is asked every few hundred
// entries, and the listing stops early when it answers false.
FolderEntries listFolder(const QString &folder, const std::function<bool()> &goOn = {});

// The order of names in a folder listing, for lists made elsewhere.
void sortByName(QStringList &names);

// True when the path is a regular file that can be opened for reading. Opening never waits (a
// FIFO) and never takes a terminal; the file is closed at once.
bool opensForReading(const QString &path);
