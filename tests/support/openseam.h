#pragma once

#include <QByteArray>
#include <QString>

// Stands in front of the system's open, openat, getdents64, fstatat, lstat and flock for the whole
// test program that uses it, to reach what a failing disk, a process out of descriptors or a file
// system without unnamed files would do. An empty name fails nothing.
namespace OpenSeam {
// Opening a folder of the given name fails with the error.
void failFolder(const QByteArray &name, int error);
// Reading the names of a folder of the given name fails with the error, after it was opened.
void failListing(const QByteArray &name, int error);
// Looking at what a name of the given name is (fstatat, lstat) fails with the error.
void failLook(const QByteArray &name, int error);
// Unnamed files (O_TMPFILE) cannot be made, as on many USB sticks and network shares; and the
// next file created under a name that starts with the prefix finds a link to the target
// planted there first, as an attacker who guessed the name would plant it.
void refuseUnnamedFiles(bool refuse);
void plantLink(const QByteArray &prefix, const QString &target);
// No file can be locked, as on some network shares ("No locks available").
void refuseLocks(bool refuse);
} // namespace OpenSeam
