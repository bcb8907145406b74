#pragma once

#include <QString>

// Puts a finished file in place of another in one step, so that the destination only ever holds
// the old file or the whole new one, even if the machine stops on the way: the new file's bytes
// reach the disk before it takes the name. Replaces a read-only destination as well. Returns ""
// on success, else the reason it failed.
QString replaceFile(const QString &finished, const QString &destination);
