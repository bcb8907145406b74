#pragma once

#include <QString>

// The attribute value a Windows user would see for a path, worked out from what the file system
// here knows: the folder-scan rules compare whole values (a hidden file counts as 34), so the
// value is built the same way. Nothing here carries the system attribute (4).
namespace FileAttribute {
constexpr int ReadOnly = 1;
constexpr int Hidden = 2;
constexpr int Directory = 16;
constexpr int Archive = 32;
constexpr int ReparsePoint = 1024;
} // namespace FileAttribute

// Fails with "File not found" (53) when nothing stands at the path, "Permission denied" (70)
// when the system refuses to look, and with the system's reason (75) for any other failure.
int fileAttributes(const QString &path);
