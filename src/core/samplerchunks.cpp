#include "samplerchunks.h"

#include "id3completion.h"
#include "id3fields.h"
#include "labeltext.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr qint64 kChunkHeader = 8;
constexpr int kInstrumentSize = 20;
constexpr int kLargestDetune = 50;
// Version, beats, root note, scale, meter numerator and denominator, loop or one-shot.
constexpr qint64 kLoopInfoSize = 18;
constexpr int kOneShot = 1;
// Text chunks are short; an ID3 tag holds pictures, but not of this size.
constexpr qint64 kLargestText = 65536;
constexpr qint64 kLargestId3 = 16 * 1024 * 1024;
// An AIFF-C common chunk up to its compression type.
constexpr qint64 kCommonSize = 22;

quint16 be16(const char *p)
{
    return qFromBigEndian<quint16>(p);
}

quint32 be32(const char *p)
{
    return qFromBigEndian<quint32>(p);
}

// A count, then every marker with the longest name: the most a marker chunk can hold.
constexpr qint64 kLargestMarkerChunk = 2 + 65535 * (6 + 256);

// What was read, only when it is all that was asked for: a read that gives less before the end
// of the file is a failing disk or share, never the file's end.
std::optional<QByteArray> whole(const QByteArray &bytes, qint64 asked)
{
    return bytes.size() == asked ? std::optional<QByteArray>(bytes) : std::nullopt;
}

QString loopAtLeftOutMarker(const char *loop, bool atStart, const QByteArray &markerName)
{
    return QStringLiteral("the %1 loop %2 at the marker \"%3\", which was left out, so the loop "
                          "was left out too")
        .arg(QLatin1String(loop), atStart ? QStringLiteral("starts") : QStringLiteral("ends"),
             fromMacRoman(markerName));
}

// How a compression packs its sound: the frames in a packet and the bytes a channel's packet
// takes (0: as many as the sample size needs). Compressions whose packets vary are not here.
struct Packing {
    quint64 frames = 1;
    quint64 bytes = 0;
};

std::optional<Packing> packingOf(const QByteArray &common, bool aifc)
{
    if (!aifc) {
        return Packing{};
    }
    static const QHash<QByteArray, Packing> kPackings{
        {"NONE", {}},     {"sowt", {}},       {"twos", {}},     {"raw ", {}},     {"in24", {}},
        {"in32", {}},     {"23ni", {}},       {"42ni", {}},     {"fl32", {1, 4}}, {"FL32", {1, 4}},
        {"fl64", {1, 8}}, {"FL64", {1, 8}},   {"alaw", {1, 1}}, {"ALAW", {1, 1}}, {"ulaw", {1, 1}},
        {"ULAW", {1, 1}}, {"ima4", {64, 34}},
    };
    const auto found = kPackings.constFind(common.mid(18, 4));
    return found == kPackings.cend() ? std::nullopt : std::optional(*found);
}

// The frames a decoder gives for the common chunk's count, which counts packets.
std::optional<quint64> decodedFrames(const QByteArray &common, bool aifc)
{
    const std::optional<Packing> packing = packingOf(common, aifc);
    if (common.size() < 18 || !packing) {
        return std::nullopt;
    }
    return quint64(be32(common.constData() + 2)) * packing->frames;
}

// The sample rate of a common chunk: an 80-bit extended float.
double sampleRateOf(const QByteArray &common)
{
    if (common.size() < 18) {
        return 0;
    }
    const int exponent = be16(common.constData() + 8) & 0x7FFF;
    const quint64 mantissa = qFromBigEndian<quint64>(common.constData() + 10);
    return std::ldexp(double(mantissa), exponent - 16383 - 63);
}

// The frames that the sound chunk's bytes hold: the file may end before the frames its header
// declares.
std::optional<quint64> framesIn(qint64 soundBytes, const QByteArray &common, bool aifc)
{
    const std::optional<Packing> packing = packingOf(common, aifc);
    if (common.size() < 18 || soundBytes < 0 || !packing) {
        return std::nullopt;
    }
    const quint64 channels = be16(common.constData());
    const quint64 bits = be16(common.constData() + 6);
    const quint64 packetBytes = channels * (packing->bytes != 0 ? packing->bytes : (bits + 7) / 8);
    return packetBytes == 0 ? std::nullopt
                            : std::optional(quint64(soundBytes) / packetBytes * packing->frames);
}

// What becomes of a left-out marker's comments, for its note.
QString commentsOfLeftOut(bool kept)
{
    return kept ? QStringLiteral("; its comment was kept as a comment on the whole file")
                : QStringLiteral(", with its comment");
}

} // namespace

SamplerChunks SamplerChunks::read(const QString &aiffPath)
{
    QFile file(aiffPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return unreadable(file.errorString());
    }
    return read(file);
}

SamplerChunks SamplerChunks::unreadable(const QString &reason)
{
    SamplerChunks none;
    none.m_notes << QStringLiteral("its markers and loops could not be read (%1)").arg(reason);
    return none;
}

SamplerChunks SamplerChunks::read(QIODevice &file)
{
    SamplerChunks found;
    const qint64 length = file.size();
    const std::optional<QByteArray> header = whole(file.read(12), std::min<qint64>(12, length));
    if (!header) {
        return unreadable(file.errorString());
    }
    if (header->size() < 12 || !header->startsWith("FORM") ||
        (header->mid(8, 4) != "AIFF" && header->mid(8, 4) != "AIFC")) {
        return found;
    }
    // Only the small chunks are read, never more than the file holds or the chunk can need
    // (a damaged size must not decide how much memory is asked for); the sound is skipped over.
    QByteArray marks;
    quint32 marksSize = 0;
    QByteArray common;
    // The bytes of sound there are, after the sound chunk's offset and block size.
    qint64 soundBytes = -1;
    QByteArray instrument;
    bool instrumentWhole = true;
    std::optional<QByteArray> loopInfo;
    // Each chunk is read whole or the walk stops with a note; every step moves past its header.
    const auto peek = [&file](qint64 asked) { return whole(file.peek(asked), asked); };
    while (file.pos() + kChunkHeader <= length) {
        const std::optional<QByteArray> chunkHeader = whole(file.read(kChunkHeader), kChunkHeader);
        if (!chunkHeader) {
            return unreadable(file.errorString());
        }
        const QByteArray id = chunkHeader->left(4);
        const quint32 size = be32(chunkHeader->constData() + 4);
        const qint64 available = length - file.pos();
        const bool fits = qint64(size) <= available;
        std::optional<QByteArray> body = QByteArray();
        if (id == "SSND") {
            const std::optional<QByteArray> offset =
                whole(file.peek(4), std::min<qint64>(4, available));
            if (offset && offset->size() == 4) {
                soundBytes = std::min<qint64>(size, available) - 8 - be32(offset->constData());
            }
        } else if (id == "COMM") {
            body = peek(std::min({qint64(size), available, kCommonSize}));
            common = body.value_or(QByteArray());
        } else if (id == "MARK") {
            body = peek(std::min({qint64(size), available, kLargestMarkerChunk}));
            marks = body.value_or(QByteArray());
            marksSize = size;
        } else if (id == "NAME" || id == "AUTH" || id == "(c) ") {
            body = peek(std::min({qint64(size), available, kLargestText}));
            QByteArray &text = id == "NAME"   ? found.m_name
                               : id == "AUTH" ? found.m_author
                                              : found.m_copyright;
            text = body.value_or(QByteArray());
        } else if (id == "ANNO") {
            body = peek(std::min({qint64(size), available, kLargestText}));
            found.m_comments << Comment{0, body.value_or(QByteArray())};
        } else if (id == "COMT") {
            body = peek(std::min({qint64(size), available, kLargestText}));
            found.readComments(body.value_or(QByteArray()));
        } else if (id == "ID3 " || id == "id3 ") {
            if (fits && size <= kLargestId3) {
                body = peek(size);
                found.m_id3 = body.value_or(QByteArray());
                found.m_id3ReadByConverter = id == "ID3 ";
            } else {
                found.m_notes << QStringLiteral("the ID3 tag is cut short or larger than 16 MB, "
                                                "so it was left out");
            }
        } else if (id == "basc") {
            body = fits ? peek(std::min(qint64(size), kLoopInfoSize)) : QByteArray();
            loopInfo = body.value_or(QByteArray());
        } else if (id == "INST") {
            body = peek(std::min(qint64(size), qint64(kInstrumentSize)));
            instrument = body.value_or(QByteArray());
            instrumentWhole = fits && size >= kInstrumentSize;
        }
        if (!body) {
            return unreadable(file.errorString());
        }
        if (!fits || !file.seek(file.pos() + size + (size & 1))) {
            break;
        }
    }
    const bool aifc = header->mid(8, 4) == "AIFC";
    found.m_declaredFrames = decodedFrames(common, aifc);
    found.m_framesHeld = framesIn(soundBytes, common, aifc);
    found.m_sampleRate = sampleRateOf(common);
    if (aifc) {
        found.m_compression = common.mid(18, 4);
    }
    if (!marks.isEmpty()) {
        found.readMarkers(marks, marksSize);
    }
    if (!instrument.isEmpty()) {
        if (instrumentWhole) {
            found.readInstrument(instrument);
        } else {
            found.m_notes << QStringLiteral("the instrument chunk is cut short, so the note and "
                                            "the loops were left out");
        }
    }
    if (loopInfo) {
        found.readLoopInfo(*loopInfo);
    }
    return found;
}

void SamplerChunks::readMarkers(const QByteArray &chunk, quint32 declaredSize)
{
    const int count = chunk.size() >= 2 ? be16(chunk.constData()) : 0;
    qsizetype at = 2;
    QList<Marker> read;
    for (int i = 0; i < count; ++i) {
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
                                      "it was left out%3")
                           .arg(fromMacRoman(marker.name))
                           .arg(marker.id)
                           .arg(hasComment(marker.id) ? commentsOfLeftOut(true) : QString());
        } else if (marker.id <= 0) {
            m_notes << QStringLiteral("the marker \"%1\" has no valid number, so it was left out")
                           .arg(fromMacRoman(marker.name));
        } else {
            m_markers << marker;
            continue;
        }
        if (!m_leftOutMarkers.contains(marker.id)) {
            m_leftOutMarkers.insert(marker.id, marker.name);
        }
    }
}

SamplerChunks SamplerChunks::fittedTo(quint64 frames) const
{
    SamplerChunks fitted = *this;
    fitted.m_markers.clear();
    for (const Marker &marker : m_markers) {
        if (marker.frame <= frames) {
            fitted.m_markers << marker;
            continue;
        }
        // Its comment went to the converter as one on the whole file when the header said the
        // marker lies past the end; a sound cut shorter than its header says loses it.
        const bool keptComment = m_declaredFrames && marker.frame > *m_declaredFrames;
        fitted.m_notes << QStringLiteral("the marker \"%1\" points past the end of the sound, so "
                                         "it was left out%2")
                              .arg(fromMacRoman(marker.name), hasComment(marker.id)
                                                                  ? commentsOfLeftOut(keptComment)
                                                                  : QString());
        fitted.m_leftOutMarkers.insert(marker.id, marker.name);
    }
    if (m_instrument) {
        QList<Loop> kept;
        for (const Loop &loop : m_instrument->loops) {
            if (loop.start <= frames && loop.end <= frames && loop.start < loop.end) {
                kept << loop;
                continue;
            }
            const char *const name = loop.release ? "release" : "sustain";
            if (loop.start > frames || loop.end > frames) {
                const bool startGone = loop.start > frames;
                fitted.m_notes << loopAtLeftOutMarker(
                    name, startGone,
                    fitted.m_leftOutMarkers.value(startGone ? loop.startMarker : loop.endMarker));
            } else if (loop.end == loop.start) {
                fitted.m_notes << QStringLiteral("the %1 loop ends where it starts, so it was left "
                                                 "out")
                                      .arg(QLatin1String(name));
            } else {
                fitted.m_notes << QStringLiteral("the %1 loop ends before it starts, so it was "
                                                 "left out")
                                      .arg(QLatin1String(name));
            }
        }
        fitted.m_instrument->loops = kept;
    }
    return fitted;
}

void SamplerChunks::readComments(const QByteArray &chunk)
{
    const int count = chunk.size() >= 2 ? be16(chunk.constData()) : 0;
    qsizetype at = 2;
    for (int i = 0; i < count && at + 8 <= chunk.size(); ++i) {
        const qint16 marker = qint16(be16(chunk.constData() + at + 4));
        const int length = be16(chunk.constData() + at + 6);
        if (at + 8 + length > chunk.size()) {
            break;
        }
        m_comments << Comment{marker, chunk.mid(at + 8, length)};
        at += 8 + length + (length & 1);
    }
}

bool SamplerChunks::isOnMarker(const Comment &comment) const
{
    return comment.marker != 0 &&
           std::any_of(m_markers.begin(), m_markers.end(), [&](const Marker &marker) {
               return marker.id == comment.marker &&
                      (!m_declaredFrames || marker.frame <= *m_declaredFrames);
           });
}

bool SamplerChunks::hasComment(qint16 marker) const
{
    return std::any_of(m_comments.begin(), m_comments.end(),
                       [marker](const Comment &comment) { return comment.marker == marker; });
}

QList<SamplerChunks::Comment> SamplerChunks::markerComments() const
{
    QList<Comment> onMarkers;
    for (const Comment &comment : m_comments) {
        if (isOnMarker(comment)) {
            onMarkers << comment;
        }
    }
    return onMarkers;
}

QList<std::pair<QString, QString>> SamplerChunks::ownTexts() const
{
    QList<std::pair<QString, QString>> fields;
    const std::pair<const char *, const QByteArray &> ownTexts[] = {
        {"title", m_name}, {"artist", m_author}, {"copyright", m_copyright}};
    for (const auto &[key, text] : ownTexts) {
        if (!text.isEmpty()) {
            fields.append({QLatin1String(key), fromMacRoman(text)});
        }
    }
    QStringList onFile;
    for (const Comment &comment : m_comments) {
        if (!isOnMarker(comment)) {
            onFile << fromMacRoman(comment.text);
        }
    }
    if (!onFile.isEmpty()) {
        fields.append({QStringLiteral("comment"), onFile.join(QLatin1Char('\n'))});
    }
    return fields;
}

QByteArray SamplerChunks::id3() const
{
    return completedId3Tag(m_id3, ownTexts());
}

QStringList SamplerChunks::metadataArguments() const
{
    // The converter lets an ID3 tag's title, artist and copyright win over the file's own and
    // keeps one annotation alone. The file's own texts are given here, so that they win: the tag
    // is carried whole in a chunk of its own, and fills what the file's own texts leave empty.
    QList<std::pair<QString, QString>> fields = ownTexts();
    // The converter reads a tag only from an upper-case "ID3 " chunk: the text of one in a
    // lower-case chunk is given here, where the file's own texts leave the field empty.
    if (!m_id3ReadByConverter) {
        for (const auto &field : id3Fields(m_id3)) {
            if (std::none_of(fields.cbegin(), fields.cend(),
                             [&](const auto &own) { return own.first == field.first; })) {
                fields.append(field);
            }
        }
    }
    QStringList tags;
    for (const auto &[key, value] : std::as_const(fields)) {
        tags << key + QLatin1Char('=') + value;
    }
    return tags;
}

void SamplerChunks::readLoopInfo(const QByteArray &chunk)
{
    if (chunk.size() < kLoopInfoSize) {
        m_notes << QStringLiteral("the Apple Loops chunk is cut short, so its tempo and key were "
                                  "left out");
        return;
    }
    LoopInfo info;
    info.beats = be32(chunk.constData() + 4);
    info.rootNote = be16(chunk.constData() + 8);
    info.meterNumerator = be16(chunk.constData() + 12);
    info.meterDenominator = be16(chunk.constData() + 14);
    info.oneShot = be16(chunk.constData() + 16) == kOneShot;
    const bool wholeNote = std::has_single_bit(info.meterDenominator);
    if (info.beats == 0 || info.meterNumerator == 0 || !wholeNote || info.rootNote > 127) {
        m_notes << QStringLiteral("the Apple Loops chunk is damaged (%1 beats in %2/%3, root "
                                  "note %4), so its tempo and key were left out")
                       .arg(info.beats)
                       .arg(info.meterNumerator)
                       .arg(info.meterDenominator)
                       .arg(info.rootNote);
        return;
    }
    m_loopInfo = info;
}

void SamplerChunks::readInstrument(const QByteArray &chunk)
{
    Instrument instrument;
    instrument.baseNote = qint8(chunk.at(0));
    instrument.detune = qint8(chunk.at(1));
    instrument.lowNote = qint8(chunk.at(2));
    instrument.highNote = qint8(chunk.at(3));
    instrument.lowVelocity = qint8(chunk.at(4));
    instrument.highVelocity = qint8(chunk.at(5));
    instrument.gain = qint16(be16(chunk.constData() + 6));
    // AIFF allows -50 to +50 cents; beyond lies a damaged byte, not a tuning.
    if (instrument.detune < -kLargestDetune || instrument.detune > kLargestDetune) {
        m_notes << QStringLiteral("the detune of %1 cents lies outside the -50 to +50 cents that "
                                  "AIFF allows, so the tuning was left at the base note")
                       .arg(instrument.detune);
        instrument.detune = 0;
    }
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
        const char *loop = chunk.constData() + 8 + 6 * i;
        const int playMode = qint16(be16(loop));
        if (playMode == 0) {
            continue;
        }
        const qint16 startId = qint16(be16(loop + 2));
        const qint16 endId = qint16(be16(loop + 4));
        const std::optional<quint32> start = frameOf(startId);
        const std::optional<quint32> end = frameOf(endId);
        if (playMode != 1 && playMode != 2) {
            m_notes << QStringLiteral("the %1 loop has an unknown kind (%2), so it was left out")
                           .arg(QLatin1String(names[i]))
                           .arg(playMode);
        } else if (!start || !end) {
            const qint16 missing = start ? endId : startId;
            if (m_leftOutMarkers.contains(missing)) {
                m_notes << loopAtLeftOutMarker(names[i], !start, m_leftOutMarkers.value(missing));
            } else {
                m_notes << QStringLiteral("the %1 loop names a marker that is not there, so it "
                                          "was left out")
                               .arg(QLatin1String(names[i]));
            }
        } else {
            instrument.loops << Loop{i == 1, playMode, *start, *end, startId, endId};
        }
    }
    m_instrument = instrument;
}
