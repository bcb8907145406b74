#pragma once

#include "common/outcome.h"

#include <QString>

// Whether a file written by the converter as a WAV (or RF64) file is whole: its audio data is not
// empty and is all there, and its sizes match its length and its format. A header-only result,
// one cut short (a full disk), or one whose header the converter never finished, fails, with
// what is wrong in words for the user.
Outcome<> checkWholeResult(const QString &path);
