#pragma once

#include <QString>
#include <QStringList>

// What a folder holds, by name, each list sorted the way a Windows user saw it: by name,
// whatever the case of the letters. Links count as what they lead to; a link that leads
// nowhere, and anything that is neither a file nor a folder, is in neither list.
struct FolderEntries {
    QStringList folders; // "." and ".." included
    QStringList files;
};

// Fails with "Permission denied" (70) when the folder cannot be read and with "Path not found"
// (76) when it is gone.
FolderEntries listFolder(const QString &folder);
