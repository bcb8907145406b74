#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

struct stat;

// What makes two names the same file or folder, however they reach it (links included): the
// one comparison of "the same file" that the program makes.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;

    static FileIdentity of(const struct stat &info);
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

inline size_t qHash(const FileIdentity &identity, size_t seed = 0)
{
    return qHashMulti(seed, identity.device, identity.inode);
}

// The identity of what the path leads to; nothing when nothing does.
std::optional<FileIdentity> fileIdentity(const QString &path);
