#pragma once

#include <QString>

// Stands in front of the system's read for the whole test program that uses it: reads of one
// file fail with the given error once they reach a given offset, as on a failing disk or a
// network share that went away. An empty path fails nothing.
namespace ReadSeam {
void failFrom(const QString &path, qint64 offset, int error);
} // namespace ReadSeam
