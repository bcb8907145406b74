/*
 * Reads the marker and instrument chunks of an AIFF or AIFC file, keeps only those that hold
 * together, and explains in notes each one it drops; writeInto then adds them to a WAV result as a
 * "smpl" chunk and "cue " and "LIST" chunks. read() gathers the raw chunks in one pass and
 * interprets markers before the instrument, because loops name markers by number and can only be
 * resolved against markers already accepted. writeInto appends the new chunks after everything the
 * converter wrote, then rewrites the RIFF size. If either write fails, it truncates the file and
 * rewrites its header, so the file goes back to its original bytes.
 */
#include "samplerchunks.h"

#include <QFile>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

// Every chunk starts with a four-byte id and a four-byte size, and the size does not count these
// eight bytes.
constexpr qint64 kChunkHeader = 8;
// Enough to reach the release loop: base note and detune at bytes 0 and 1, sustain loop at 8 to
// 13, release loop at 14 to 19.
constexpr int kInstrumentSize = 20;
// A count, then every marker with the longest name: the most a marker chunk can hold.
constexpr qint64 kLargestMarkerChunk = 2 + 65535 * (6 + 256);
// What the sample rate is read from; a format chunk holds no more than this that matters here.
constexpr qint64 kFormatRead = 40;
// The largest value a 32-bit RIFF size field can hold, which newSize - 8 must not pass.
constexpr quint32 kLargestRiff = 0xFFFFFFFFu;

QString nameOf(const QByteArray &name)
{
    return QString::fromLatin1(name);
}

quint16 be16(const char *p)
{
    return qFromBigEndian<quint16>(p);
}

quint32 be32(const char *p)
{
    return qFromBigEndian<quint32>(p);
}

// RIFF fields are little-endian, while AIFF fields are big-endian.
void le32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// The size field counts only the body, and an odd body gets a pad byte: a 5-byte body becomes 4 +
// 4 + 5 + 1 = 14 bytes with 5 in its size.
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

// The note and its upward fraction of a semitone, as a WAV sampler holds them: a detune below
// zero is the note beneath, raised.
QByteArray sampleChunk(const SamplerChunks::Instrument &instrument, quint32 sampleRate)
{
    // A base note of 60 with detune -20 becomes note 59 raised by 80 cents.
    int note = instrument.baseNote;
    int cents = instrument.detune;
    if (cents < 0) {
        note -= 1;
        cents += 100;
    }
    QByteArray body;
    le32(body, 0);
    le32(body, 0);
    // The sample period in nanoseconds: at 44100 Hz, 1e9 / 44100 = 22675.7, stored as 22676.
    le32(body, quint32(std::lround(1e9 / sampleRate)));
    le32(body, quint32(note));
    // The fraction as 32-bit fixed point: 50 cents gives 0.5 * 2^32 = 0x80000000.
    le32(body, quint32(std::lround(std::ldexp(cents / 100.0, 32)) & 0xFFFFFFFFu));
    le32(body, 0);
    le32(body, 0);
    le32(body, quint32(instrument.loops.size()));
    le32(body, 0);
    for (qsizetype i = 0; i < instrument.loops.size(); ++i) {
        const SamplerChunks::Loop &loop = instrument.loops.at(i);
        le32(body, quint32(i));
        // AIFF play mode 2 (forward and backward) becomes WAV loop type 1, and mode 1 (forward)
        // becomes type 0.
        le32(body, loop.playMode == 2 ? 1 : 0);
        le32(body, loop.start);
        // A WAV sampler's end is the last frame it plays.
        le32(body, loop.end - 1);
        le32(body, 0);
        le32(body, 0);
    }
    return riffChunk("smpl", body);
}

// Each marker gives one 24-byte cue point, with its own number as identifier and its frame as
// position, and one "labl" entry holding that number and the name ended by a zero byte.
QByteArray cueChunks(const QList<SamplerChunks::Marker> &markers)
{
    QByteArray cues;
    le32(cues, quint32(markers.size()));
    QByteArray labels("adtl", 4);
    for (const SamplerChunks::Marker &marker : markers) {
        le32(cues, quint32(marker.id));
        le32(cues, marker.frame);
        cues.append("data", 4);
        le32(cues, 0);
        le32(cues, 0);
        le32(cues, marker.frame);
        QByteArray label;
        le32(label, quint32(marker.id));
        label.append(marker.name).append('\0');
        labels.append(riffChunk("labl", label));
    }
    return riffChunk("cue ", cues) + riffChunk("LIST", labels);
}

// A write that the disk takes only in part is tried again for the rest, so that the reason it
// stopped comes from the system.
bool writeWhole(QFile &file, const QByteArray &bytes)
{
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 now = file.write(bytes.constData() + written, bytes.size() - written);
        if (now <= 0) {
            return false;
        }
        written += now;
    }
    return true;
}

// Back to exactly the bytes the converter wrote: its length and its RIFF header, read again
// from the disk to be sure.
bool putBack(QFile &file, qint64 originalSize, const QByteArray &originalHeader)
{
    // Truncation removes whatever was appended, and the first 12 bytes carry the original RIFF
    // size.
    if (!file.resize(originalSize) || !file.seek(0) || !writeWhole(file, originalHeader) ||
        !file.seek(0)) {
        return false;
    }
    return file.size() == originalSize && file.read(12) == originalHeader;
}

} // namespace

SamplerChunks SamplerChunks::read(const QString &aiffPath)
{
    QFile file(aiffPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return SamplerChunks();
    }
    return read(file);
}

SamplerChunks SamplerChunks::read(QIODevice &file)
{
    SamplerChunks found;
    // A file that is not a FORM of AIFF or AIFC yields no chunks and no notes.
    const QByteArray header = file.read(12);
    if (header.size() < 12 || !header.startsWith("FORM") ||
        (header.mid(8, 4) != "AIFF" && header.mid(8, 4) != "AIFC")) {
        return found;
    }
    // Only the small chunks are read, never more than the file holds or the chunk can need
    // (a damaged size must not decide how much memory is asked for); the sound is skipped over.
    quint32 frames = 0;
    QByteArray marks;
    quint32 marksSize = 0;
    QByteArray instrument;
    bool instrumentWhole = true;
    while (file.pos() + kChunkHeader <= file.size()) {
        const QByteArray chunkHeader = file.read(kChunkHeader);
        const QByteArray id = chunkHeader.left(4);
        const quint32 size = be32(chunkHeader.constData() + 4);
        const qint64 available = file.size() - file.pos();
        // A chunk whose body runs past the end of the file is still looked at, but it ends the
        // walk.
        const bool fits = qint64(size) <= available;
        if (id == "COMM" && size >= 6) {
            // Peek leaves the position at the body's start, so the seek below skips exactly the
            // body; the frame count follows the two-byte channel count.
            const QByteArray common = file.peek(6);
            if (common.size() == 6) {
                frames = be32(common.constData() + 2);
            }
        } else if (id == "MARK") {
            // A damaged size of a million in a file with 1000 bytes left reads at most 1000 bytes,
            // while marksSize keeps the million, so readMarkers reports the mismatch.
            marks = file.peek(std::min({qint64(size), available, kLargestMarkerChunk}));
            marksSize = size;
        } else if (id == "INST") {
            instrument = file.peek(std::min(qint64(size), qint64(kInstrumentSize)));
            instrumentWhole = fits && size >= kInstrumentSize;
        }
        // The pad byte of an odd body is skipped as well: a 13-byte body moves the position 14
        // bytes.
        if (!fits || !file.seek(file.pos() + size + (size & 1))) {
            break;
        }
    }
    // Markers come first whatever order the file holds the chunks in; if a chunk appears twice,
    // the later one replaces the earlier.
    if (!marks.isEmpty()) {
        found.readMarkers(marks, frames, marksSize);
    }
    if (!instrument.isEmpty()) {
        if (instrumentWhole) {
            found.readInstrument(instrument);
        } else {
            found.m_notes << QStringLiteral("the instrument chunk is cut short, so the note and "
                                            "the loops were left out");
        }
    }
    return found;
}

void SamplerChunks::readMarkers(const QByteArray &chunk, quint32 frames, quint32 declaredSize)
{
    // A marker chunk shorter than two bytes counts as holding no markers.
    const int count = chunk.size() >= 2 ? be16(chunk.constData()) : 0;
    qsizetype at = 2;
    QList<Marker> read;
    for (int i = 0; i < count; ++i) {
        // Each marker needs seven bytes before its name: number, frame and name length.
        if (at + 7 > chunk.size()) {
            break;
        }
        Marker marker;
        marker.id = qint16(be16(chunk.constData() + at));
        marker.frame = be32(chunk.constData() + at + 2);
        const int length = quint8(chunk.at(at + 6));
        if (at + 7 + length > chunk.size()) {
            break;
        }
        marker.name = chunk.mid(at + 7, length);
        // The name's count and text together take an even number of bytes.
        at += 6 + ((1 + length + 1) & ~1);
        read << marker;
    }
    // A size that does not match the markers leaves every marker in doubt.
    if (read.size() < count || at != qsizetype(declaredSize)) {
        m_notes << QStringLiteral("the marker chunk's size does not match its markers, so the "
                                  "markers were left out");
        return;
    }
    // Duplicates are found in a first pass, so every marker sharing a number is dropped, the first
    // as well.
    QSet<qint16> seen;
    QSet<qint16> twice;
    for (const Marker &marker : std::as_const(read)) {
        if (seen.contains(marker.id)) {
            twice.insert(marker.id);
        }
        seen.insert(marker.id);
    }
    for (const Marker &marker : std::as_const(read)) {
        if (twice.contains(marker.id)) {
            m_notes << QStringLiteral("the marker \"%1\" shares its number %2 with another, so "
                                      "it was left out")
                           .arg(nameOf(marker.name))
                           .arg(marker.id);
        } else if (marker.frame > frames) {
            m_notes << QStringLiteral("the marker \"%1\" points past the end of the sound, so it "
                                      "was left out")
                           .arg(nameOf(marker.name));
        } else if (marker.id <= 0) {
            m_notes << QStringLiteral("the marker \"%1\" has no valid number, so it was left out")
                           .arg(nameOf(marker.name));
        } else {
            m_markers << marker;
        }
    }
}

void SamplerChunks::readInstrument(const QByteArray &chunk)
{
    Instrument instrument;
    instrument.baseNote = qint8(chunk.at(0));
    instrument.detune = qint8(chunk.at(1));
    // Only accepted markers are searched, so a loop naming a dropped marker is reported as naming
    // one that is not there.
    const auto frameOf = [this](qint16 id) -> std::optional<quint32> {
        for (const Marker &marker : std::as_const(m_markers)) {
            if (marker.id == id) {
                return marker.frame;
            }
        }
        return std::nullopt;
    };
    const char *const names[] = {"sustain", "release"};
    for (int i = 0; i < 2; ++i) {
        // Each loop is a big-endian play mode, start marker number and end marker number; the
        // sustain loop is at 8 and the release loop at 14.
        const char *loop = chunk.constData() + 8 + 6 * i;
        const int playMode = qint16(be16(loop));
        // Mode 0 means no loop and is skipped without a note.
        if (playMode == 0) {
            continue;
        }
        const std::optional<quint32> start = frameOf(qint16(be16(loop + 2)));
        const std::optional<quint32> end = frameOf(qint16(be16(loop + 4)));
        if (playMode != 1 && playMode != 2) {
            m_notes << QStringLiteral("the %1 loop has an unknown kind (%2), so it was left out")
                           .arg(QLatin1String(names[i]))
                           .arg(playMode);
        } else if (!start || !end) {
            m_notes << QStringLiteral("the %1 loop names a marker that is not there, so it was "
                                      "left out")
                           .arg(QLatin1String(names[i]));
        } else if (*end <= *start) {
            m_notes << QStringLiteral("the %1 loop ends before it starts, so it was left out")
                           .arg(QLatin1String(names[i]));
        } else {
            instrument.loops << Loop{playMode, *start, *end};
        }
    }
    // The note and detune are kept even when both loops were dropped.
    m_instrument = instrument;
}

SamplerChunks::Added SamplerChunks::writeInto(const QString &wavPath) const
{
    // Every note from reading is carried over, whether or not anything is written.
    Added added{m_notes, QString()};
    if (isEmpty()) {
        return added;
    }
    // Unbuffered, so that every write is checked as it happens and nothing is left to be
    // written later over an undo.
    QFile file(wavPath);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        added.notes << QStringLiteral("the markers and loops could not be added (%1)")
                           .arg(file.errorString());
        return added;
    }
    const QByteArray header = file.read(12);
    if (header.startsWith("RF64")) {
        added.notes << QStringLiteral("the result is larger than 4 GiB, where WAV files keep no "
                                      "markers or loops, so they were left out");
        return added;
    }
    QByteArray format;
    // WAV sizes are little-endian, and the walk stops at the first format chunk.
    while (format.isEmpty() && file.pos() + kChunkHeader <= file.size()) {
        const QByteArray chunkHeader = file.read(kChunkHeader);
        const quint32 size = qFromLittleEndian<quint32>(chunkHeader.constData() + 4);
        if (chunkHeader.startsWith("fmt ")) {
            format = file.read(std::min(qint64(size), kFormatRead));
        } else if (!file.seek(file.pos() + size + (size & 1))) {
            break;
        }
    }
    // Fewer than eight bytes cannot reach the sample rate at offset 4.
    if (format.size() < 8) {
        added.notes << QStringLiteral("the result has no format chunk, so the markers and "
                                      "loops were left out");
        return added;
    }
    const quint32 sampleRate = qFromLittleEndian<quint32>(format.constData() + 4);

    QByteArray chunks;
    // The sound data before the new chunks keeps its pad byte.
    const qint64 originalSize = file.size();
    // An odd original length gets its pad byte here, so the new chunks start on an even offset.
    if (originalSize % 2) {
        chunks.append('\0');
    }
    if (m_instrument) {
        chunks.append(sampleChunk(*m_instrument, sampleRate));
    }
    if (!m_markers.isEmpty()) {
        chunks.append(cueChunks(m_markers));
    }
    // Appending 60 bytes to a 1001-byte file gives 1062, with a pad byte, and a RIFF size field of
    // 1054.
    const qint64 newSize = originalSize + chunks.size();
    if (newSize - 8 > qint64(kLargestRiff)) {
        added.notes << QStringLiteral("the result is too large to hold the markers and loops "
                                      "as well, so they were left out");
        return added;
    }
    QByteArray riffSize;
    le32(riffSize, quint32(newSize - 8));
    // The chunks are written before the size, so the size field only changes once the chunks are
    // all on disk.
    if (file.seek(originalSize) && writeWhole(file, chunks) && file.seek(4) &&
        writeWhole(file, riffSize)) {
        return added;
    }
    // Taken before putBack, whose calls may replace the file's error text.
    const QString reason = file.errorString();
    // A failure is reported only when the original bytes could not be restored; otherwise the loss
    // is just a note.
    if (!putBack(file, originalSize, header)) {
        added.failure = QStringLiteral("the markers and loops could not be added (%1), and the "
                                       "result could not be put back as the converter wrote it")
                            .arg(reason);
        return added;
    }
    added.notes << QStringLiteral("the markers and loops could not be added (%1)").arg(reason);
    return added;
}
