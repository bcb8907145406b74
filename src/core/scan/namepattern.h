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

// Of a folder listing's file names, those that match the pattern as listFolderFiles() matches
// them, in folder order. goOn as for listFolderFiles().
QStringList matchingFiles(QStringList names, const QString &pattern,
                          const std::function<bool()> &goOn = {});

// Fails with "File name too long" when any of the names, put after the folder, would make a
// path longer than the system takes: such a file could be listed but never added whole.
void requireWholePaths(const QString &folder, const QStringList &names);

// True when the path names an existing regular file that can be opened for reading.
bool fileCanBeOpened(const QString &path);

// True when a folder name holds a character that names do not safely carry: a control
// character, one from 127 to 159, "?", or a byte that did not decode.
bool hasUnsafeCharacters(const QString &name);
