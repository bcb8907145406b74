#pragma once

#include <QString>

// What is wrong with a file written by the converter as a WAV (or RF64) file, in words for the
// user; "" when it is whole: its audio data is not empty and is all there. A header-only result,
// or one cut short (a full disk), is a failure.
QString wavDefect(const QString &path);
