#pragma once

#include <QChar>
#include <QString>

// The two ways of writing a path that the helpers know: with "\" and a kept network prefix "\\",
// or with "/" where a leading run of separators is just the root.
enum class PathStyle { Windows, Posix };

PathStyle nativePathStyle();
QChar separator(PathStyle style = nativePathStyle());

bool fileExists(const QString &path);
bool folderExists(const QString &path);

QString folderPart(const QString &path, PathStyle style = nativePathStyle());
QString fileNamePart(const QString &path, PathStyle style = nativePathStyle());
QString stripExtension(const QString &name);
QString collapseBackslashes(const QString &path, PathStyle style = nativePathStyle());

void deleteFileQuietly(const QString &path);

// The path made absolute against the working folder and cleaned ("//" is the root), as a file
// name alone: a name that begins with ":" is a file, never one of Qt's resources.
QString absoluteFilePath(const QString &path);

// True when the path is too long for the file system to reach.
bool pathTooLong(const QString &path);
