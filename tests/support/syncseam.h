#pragma once

#include <QString>
#include <QStringList>

// Stands in front of the system's fsync and renameat for the whole test program that uses it:
// records each call with the path it acts on, and makes the flush of files or of folders fail
// with a given error, as a failing disk would.
namespace SyncSeam {
enum class Failing { Nothing, Files, Folders };
void fail(Failing what, int error);
// "fsync FOLDER", "fsync inode N" for a file, and "rename FROM TO", in the order they were made
// since the last clear.
QStringList calls();
void clearCalls();
} // namespace SyncSeam
