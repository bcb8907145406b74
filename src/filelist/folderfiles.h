#pragma once

#include <QString>
#include <QStringList>

// The bare names of a folder's files that match a wildcard pattern, compared without regard to
// case as on Windows; hidden files included, folders left out, in listing order. Only files
// that can be opened are named. Empty when nothing matches or the folder cannot be listed.
QStringList listFolderFiles(const QString &folder, const QString &pattern);

// True when the path names an existing file (not a folder) that can be opened.
bool fileCanBeOpened(const QString &path);

// True when a folder name holds a character that names do not safely carry: a control
// character, one from 127 to 159, "?", or a byte that did not decode.
bool hasUnsafeCharacters(const QString &name);
