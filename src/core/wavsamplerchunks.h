#pragma once

#include "samplerchunks.h"

#include <QByteArray>
#include <QStringList>

// The WAV chunks that carry sampler information, and what had to be changed to fit them.
struct WavSamplerChunks {
    QByteArray bytes;
    QStringList notes;
};

// "smpl" (unity note, pitch fraction, loops), "inst" (the note and tuning as AIFF gives them,
// gain, key and velocity ranges), "cue " and "LIST"/"adtl" (a label for each marker, and one
// for each loop under an id of its own), and "acid" (an Apple Loop's beats, meter, root note
// and the tempo that its beats take in the sound's length).
WavSamplerChunks wavSamplerChunks(const SamplerChunks &chunks, quint32 sampleRate, quint64 frames);
