#pragma once

#include <QByteArray>

// Stands in front of the system's open and openat for the whole test program that uses it:
// opening a folder of the given name fails with the given error, as a failing disk or a process
// out of descriptors would make it fail. An empty name fails nothing.
namespace OpenSeam {
void failFolder(const QByteArray &name, int error);
} // namespace OpenSeam
