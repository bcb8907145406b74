#pragma once

#include "samplerchunks.h"

#include "common/outcome.h"

#include <QString>
#include <QStringList>

// Carries an AIFF file's sampler information over into a finished WAV or RF64 file in the WAV
// conventions: "smpl" and "inst" chunks for note, range and loops, a "cue " chunk with a
// "LIST"/"adtl" "labl" name for each marker and each loop, an "acid" chunk for an Apple Loop.
class SamplerChunksWriter final {
public:
    // What adding the chunks to a result came to: the notes of the file, and whether the result
    // may be used: not when it could not be put back to what the converter wrote.
    struct Added {
        QStringList notes;
        Outcome<> usable;
    };

    // Adds the chunks, whole or not at all. A file the chunks cannot be added to is left exactly
    // as the converter wrote it, and noted.
    static Added writeInto(const SamplerChunks &chunks, const QString &wavPath);
};
