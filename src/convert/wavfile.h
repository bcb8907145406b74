#pragma once

#include <QString>

// Whether a file written by the converter is a WAV (or RF64) file holding at least one byte of
// audio. A header-only result counts as a failed conversion.
bool wavHasAudio(const QString &path);
