#pragma once

#include "common/outcome.h"

#include <QString>

// Only what Corvane knows leaves the converter: a chunk of its result that FFmpeg does not write
// into a WAV file (anything but "ds64", "JUNK", "fmt ", "fact", a "LIST" of "INFO" and "data")
// becomes "JUNK" with its bytes zeroed where it lies, every "JUNK" chunk is zeroed, and whatever
// follows the sound is cut off. A converter taken over by a hostile file could otherwise hide
// what it read in a result the user goes on to share. The result is changed in place, never
// written anew; a file that is no WAV file is left to the whole-result check.
Outcome<> dropForeignChunks(const QString &path);
