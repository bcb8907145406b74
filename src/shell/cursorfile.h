#pragma once

#include <QCursor>
#include <QString>

// A pointer from a Windows cursor (.cur) or icon (.ico) file. A cursor file's own hot spot is
// kept; an icon's is its centre. Fails with "Invalid picture" when the file cannot be read.
QCursor loadCursorFile(const QString &path);
