#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What a folder listing names: links count as what they lead to; a link that leads nowhere, and
// anything that is neither a file nor a folder, is in neither.
enum class EntryKind { Folders, Files };

// The names of a folder's sub-folders ("." and ".." included) or files, in the order a Windows
// user saw: by the names' upper-case forms, code unit by code unit, as NTFS keeps a folder.
// Fails with "Permission denied" (70) when the folder cannot be read, "Path not found" (76)
// when it is gone, and with the system's reason (75) when its name is too long or the listing
// breaks off. A large folder takes a while: goOn, when given, is asked every few hundred
// names, and the listing stops early when it answers false.
QStringList listFolder(const QString &folder, EntryKind kind,
                       const std::function<bool()> &goOn = {});

// The order of names in a folder listing, for lists made elsewhere.
void sortByName(QStringList &names, const std::function<bool()> &goOn = {});

// Of the names that the folder's listing gave as files, those that can be opened for reading,
// in the order given: as opensForReading(), but opened from the folder rather than from the
// root, which is what a folder of thousands of files needs.
QStringList readableFiles(const QString &folder, const QStringList &names,
                          const std::function<bool()> &goOn = {});

// True when the path is a regular file that can be opened for reading. Opening never waits (a
// FIFO), never takes a terminal and never touches a device; the file is closed at once.
bool opensForReading(const QString &path);
