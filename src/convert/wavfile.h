#pragma once

#include <QString>

// Whether a file written by the converter is a whole WAV (or RF64) file: its audio data is not
// empty and is all there. A header-only result, or one cut short (a full disk), is a failure.
bool wavIsComplete(const QString &path);
