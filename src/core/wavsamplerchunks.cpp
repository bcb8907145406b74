#include "wavsamplerchunks.h"

#include "labeltext.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr int kHighestNote = 127;
constexpr int kForward = 0;
constexpr int kAlternating = 1;

// Appends an unsigned value of its own width, little-endian.
template <typename Value> void appendLittleEndian(QByteArray &out, Value value)
{
    char bytes[sizeof(Value)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(Value));
}

void le32(QByteArray &out, quint32 value)
{
    appendLittleEndian(out, value);
}

QByteArray riffChunk(const char *id, const QByteArray &body)
{
    QByteArray chunk(id, 4);
    le32(chunk, quint32(body.size()));
    chunk.append(body);
    if (body.size() % 2) {
        chunk.append('\0');
    }
    return chunk;
}

struct UnityNote {
    int note = 0;
    int cents = 0; // upward, 0 to 99
    bool detuneDropped = false;
};

// Samplers take the pitch fraction as a tuning to apply, as AIFF means its detune: a detune
// below zero is the note above, tuned up by less than a semitone. The note stays a MIDI note.
UnityNote unityNote(const SamplerChunks::Instrument &instrument)
{
    UnityNote unity{instrument.baseNote, instrument.detune, false};
    if (unity.cents < 0) {
        unity.note += 1;
        unity.cents += 100;
    }
    if (unity.note > kHighestNote || unity.note < 0) {
        unity = {std::clamp(unity.note, 0, kHighestNote), 0, instrument.detune != 0};
    }
    return unity;
}

quint32 loopId(const QList<SamplerChunks::Marker> &markers, bool release)
{
    qint16 highest = 0;
    for (const SamplerChunks::Marker &marker : markers) {
        highest = std::max(highest, marker.id);
    }
    return quint32(highest) + (release ? 2 : 1);
}

QByteArray sampleChunk(const SamplerChunks::Instrument &instrument, const UnityNote &unity,
                       const QList<SamplerChunks::Marker> &markers, quint32 sampleRate)
{
    QByteArray body;
    le32(body, 0);
    le32(body, 0);
    le32(body, quint32(std::lround(1e9 / sampleRate)));
    le32(body, quint32(unity.note));
    le32(body, quint32(std::lround(std::ldexp(unity.cents / 100.0, 32)) & 0xFFFFFFFFu));
    le32(body, 0);
    le32(body, 0);
    le32(body, quint32(instrument.loops.size()));
    le32(body, 0);
    for (const SamplerChunks::Loop &loop : instrument.loops) {
        le32(body, loopId(markers, loop.release));
        le32(body, loop.playMode == 2 ? kAlternating : kForward);
        le32(body, loop.start);
        // A WAV sampler's end is the last frame it plays.
        le32(body, loop.end - 1);
        le32(body, 0);
        le32(body, 0);
    }
    return riffChunk("smpl", body);
}

QByteArray instrumentChunk(const SamplerChunks::Instrument &instrument)
{
    const auto clamped = [](int value, int low, int high) {
        return char(std::clamp(value, low, high));
    };
    QByteArray body;
    body.append(clamped(instrument.baseNote, 0, kHighestNote));
    body.append(char(instrument.detune));
    body.append(clamped(instrument.gain, -64, 64));
    body.append(clamped(instrument.lowNote, 0, kHighestNote));
    body.append(clamped(instrument.highNote, 0, kHighestNote));
    body.append(clamped(instrument.lowVelocity, 1, kHighestNote));
    body.append(clamped(instrument.highVelocity, 1, kHighestNote));
    return riffChunk("inst", body);
}

// A "labl" (the point's name) or "note" (a comment on it) of a cue point.
QByteArray label(quint32 id, const QByteArray &text, const char *kind = "labl")
{
    QByteArray body;
    le32(body, id);
    body.append(text).append('\0');
    return riffChunk(kind, body);
}

void appendCuePoint(QByteArray &cues, quint32 id, quint32 frame)
{
    le32(cues, id);
    le32(cues, frame);
    cues.append("data", 4);
    le32(cues, 0);
    le32(cues, 0);
    le32(cues, frame);
}

// Every label names a cue point, as readers require of "labl": each marker is one, and each loop
// has one of its own at its start, under the id that "smpl" gives it. Every "labl" comes before
// the first "note": libsndfile stops reading names at a "note".
QByteArray cueChunks(const QList<SamplerChunks::Marker> &markers,
                     const QList<SamplerChunks::Loop> &loops,
                     const QList<SamplerChunks::Comment> &comments)
{
    QByteArray cues;
    le32(cues, quint32(markers.size() + loops.size()));
    QByteArray labels("adtl", 4);
    QByteArray notes;
    for (const SamplerChunks::Marker &marker : markers) {
        appendCuePoint(cues, quint32(marker.id), marker.frame);
        labels.append(label(quint32(marker.id), wavLabelText(marker.name)));
        for (const SamplerChunks::Comment &comment : comments) {
            if (comment.marker == marker.id) {
                notes.append(label(quint32(marker.id), wavLabelText(comment.text), "note"));
            }
        }
    }
    for (const SamplerChunks::Loop &loop : loops) {
        const quint32 id = loopId(markers, loop.release);
        appendCuePoint(cues, id, loop.start);
        labels.append(label(id, loop.release ? "Release loop" : "Sustain loop"));
    }
    return riffChunk("cue ", cues) + riffChunk("LIST", labels + notes);
}

constexpr quint32 kAcidOneShot = 0x01;
constexpr quint32 kAcidRootNoteSet = 0x02;

void le16(QByteArray &out, quint16 value)
{
    appendLittleEndian(out, value);
}

void leFloat(QByteArray &out, float value)
{
    le32(out, std::bit_cast<quint32>(value));
}

// The tempo in quarter notes a minute, as DAWs count it: the beats are of the meter's
// denominator, and take the whole sound.
QByteArray acidChunk(const SamplerChunks::LoopInfo &info, quint32 sampleRate, quint64 frames)
{
    const double seconds = sampleRate > 0 ? double(frames) / sampleRate : 0.0;
    const double quarters = info.beats * 4.0 / info.meterDenominator;
    QByteArray body;
    le32(body, (info.oneShot ? kAcidOneShot : 0) | kAcidRootNoteSet);
    le16(body, info.rootNote);
    le16(body, 0);
    leFloat(body, 0.0f);
    le32(body, info.beats);
    le16(body, info.meterDenominator);
    le16(body, info.meterNumerator);
    leFloat(body, seconds > 0 ? float(quarters * 60.0 / seconds) : 0.0f);
    return riffChunk("acid", body);
}

} // namespace

WavSamplerChunks wavSamplerChunks(const SamplerChunks &source, quint32 sampleRate, quint64 frames)
{
    const QList<SamplerChunks::Marker> &markers = source.markers();
    const std::optional<SamplerChunks::Instrument> &instrument = source.instrument();
    WavSamplerChunks chunks;
    const QList<SamplerChunks::Loop> loops =
        instrument ? instrument->loops : QList<SamplerChunks::Loop>();
    if (instrument) {
        const UnityNote unity = unityNote(*instrument);
        if (unity.detuneDropped) {
            // The two chunks hold it differently: each is said as it is.
            chunks.notes << QStringLiteral("the base note %1 detuned by %2 cents lies outside "
                                           "the notes a WAV sampler knows, so the sampler chunk "
                                           "plays it as note %3 untuned, and the instrument "
                                           "chunk holds note %4 detuned by %2 cents")
                                .arg(instrument->baseNote)
                                .arg(instrument->detune)
                                .arg(unity.note)
                                .arg(std::clamp(int(instrument->baseNote), 0, kHighestNote));
        }
        if (instrument->gain < -64 || instrument->gain > 64) {
            chunks.notes << QStringLiteral("the gain of %1 dB is more than a WAV instrument "
                                           "holds, so it was kept as %2 dB")
                                .arg(instrument->gain)
                                .arg(std::clamp<int>(instrument->gain, -64, 64));
        }
        chunks.bytes +=
            sampleChunk(*instrument, unity, markers, sampleRate) + instrumentChunk(*instrument);
    }
    if (!markers.isEmpty() || !loops.isEmpty()) {
        chunks.bytes += cueChunks(markers, loops, source.markerComments());
    }
    if (source.loopInfo()) {
        chunks.bytes += acidChunk(*source.loopInfo(), sampleRate, frames);
    }
    // Whole, so that taggers and players find its text and pictures.
    if (!source.id3().isEmpty()) {
        chunks.bytes += riffChunk("id3 ", source.id3());
    }
    return chunks;
}
