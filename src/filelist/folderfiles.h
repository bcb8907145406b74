#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The bare names of a folder's files that match a wildcard pattern, compared without regard to
// case as on Windows; hidden files included, folders left out, in listing order. Only files
// that can be opened are named. Empty when nothing matches or the folder is not there or
// cannot be read; fails when its name is too long or its listing breaks off. goOn is asked now
// and then while a large folder is listed; false stops the listing.
QStringList listFolderFiles(const QString &folder, const QString &pattern,
                            const std::function<bool()> &goOn = {});

// True when the path names an existing regular file that can be opened for reading.
bool fileCanBeOpened(const QString &path);

// True when a folder name holds a character that names do not safely carry: a control
// character, one from 127 to 159, "?", or a byte that did not decode.
bool hasUnsafeCharacters(const QString &name);
