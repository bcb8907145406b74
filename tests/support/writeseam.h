#pragma once

#include <QString>

// Stands in front of the system's write for the whole test program that uses it: writes to
// files in the given folder (its lock files aside) fail with "No space left on device", as on a
// full disk. An empty folder fails nothing.
namespace WriteSeam {
void fillDisk(const QString &folder);
} // namespace WriteSeam
