/*
 * Builds AIFF and AIFF-C files in memory: chunk() frames each body with its id, big-endian size
 * and pad byte, and bytes() nests COMM, a version chunk for AIFF-C, the extra chunks, SSND and the
 * trailing chunks inside one FORM chunk. tone() keeps every sample on the encoding's grid, so the
 * written bytes decode to exactly the stored values.
 */
#include "aiff.h"

#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToBigEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// The sample rate as an 80-bit IEEE extended number, as AIFF stores it.
void putExtended(QByteArray &out, double value)
{
    // frexp gives the rate as a mantissa in [0.5, 1) times 2^exponent. The stored exponent is one
    // less, biased by 16383, and the mantissa times 2^64 has its top bit set. For 44100 that is
    // 0.6729... times 2^16, stored as exponent 16398.
    int exponent = 0;
    const double mantissa = std::frexp(value, &exponent);
    put16(out, quint16(exponent - 1 + 16383));
    const auto bits = quint64(std::ldexp(mantissa, 64));
    put32(out, quint32(bits >> 32));
    put32(out, quint32(bits));
}

void appendChunk(QByteArray &out, const char *id, const QByteArray &body)
{
    out.append(Aiff::chunk(id, body));
}

} // namespace

QByteArray Aiff::chunk(const char *id, const QByteArray &body, int sizeError)
{
    QByteArray out(id, 4);
    // sizeError alters only the declared size; the body goes in whole, and the pad byte is never
    // counted.
    put32(out, quint32(body.size() + sizeError));
    out.append(body);
    if (body.size() % 2) {
        out.append('\0');
    }
    return out;
}

QByteArray Aiff::instrumentChunk(const Instrument &instrument, int cutTo)
{
    QByteArray body;
    // Six one-byte fields; char() keeps only each value's low eight bits.
    for (const int value : {instrument.baseNote, instrument.detune, instrument.lowNote,
                            instrument.highNote, instrument.lowVelocity, instrument.highVelocity}) {
        body.append(char(value));
    }
    put16(body, quint16(instrument.gain));
    // Two loops of three 16-bit values each, which makes 20 bytes of body in all.
    for (const int value : instrument.sustainLoop + instrument.releaseLoop) {
        put16(body, quint16(value));
    }
    return chunk("INST", body.left(cutTo));
}

QByteArray Aiff::markerChunk(const QList<Marker> &markers, int sizeError)
{
    QByteArray body;
    put16(body, quint16(markers.size()));
    for (const Marker &marker : markers) {
        put16(body, quint16(marker.id));
        put32(body, marker.frame);
        body.append(char(marker.name.size())).append(marker.name);
        // The length byte and the name are padded together to an even count: a two-byte name takes
        // three bytes, plus one zero.
        if ((1 + marker.name.size()) % 2) {
            body.append('\0');
        }
    }
    return chunk("MARK", body, sizeError);
}

Aiff Aiff::tone(Encoding encoding, int channels, int sampleRate, int frames)
{
    Aiff aiff;
    aiff.encoding = encoding;
    aiff.channels = channels;
    aiff.sampleRate = sampleRate;
    // Full scale, 2^(bits-1): 32768 for Pcm16, 2^31 for Float32.
    const double scale = std::ldexp(1.0, aiff.bitsPerSample() - 1);
    for (int frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < channels; ++channel) {
            double value = 0.9 * std::sin(frame * (0.01 + 0.013 * channel));
            // Frame 1 holds -1 and frame 2 the highest value below 1. Frames 3, 10, 17 and on hold
            // small values of -2 to 2 units: frame 3 gives 1/scale.
            if (frame == 1) {
                value = -1.0;
            } else if (frame == 2) {
                value = 1.0 - 1.0 / scale;
            } else if (frame % 7 == 3) {
                value = (frame % 5 - 2) / scale;
            }
            // Rounding down onto the 1/scale grid keeps each value exact for bytes(); Float32
            // rounds through float instead.
            aiff.samples << (encoding == Encoding::Float32 ? double(float(value))
                                                           : std::floor(value * scale) / scale);
        }
    }
    return aiff;
}

int Aiff::bitsPerSample() const
{
    switch (encoding) {
    case Encoding::Pcm8:
        return 8;
    case Encoding::Pcm16:
    case Encoding::Pcm16LittleEndian:
        return 16;
    case Encoding::Pcm24:
        return 24;
    case Encoding::Float32:
        return 32;
    }
    return 0;
}

QByteArray Aiff::bytes() const
{
    // Little-endian and float samples need AIFF-C, which names its compression in COMM.
    const bool compressed =
        encoding == Encoding::Pcm16LittleEndian || encoding == Encoding::Float32;
    const int bits = bitsPerSample();

    QByteArray data;
    for (double sample : samples) {
        if (encoding == Encoding::Float32) {
            const float value = float(sample);
            quint32 raw = 0;
            std::memcpy(&raw, &value, 4);
            put32(data, raw);
            continue;
        }
        // Back to a whole number: -1 in Pcm16 gives -32768.
        const auto value = qint32(std::lround(std::ldexp(sample, bits - 1)));
        if (encoding == Encoding::Pcm16LittleEndian) {
            data.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
            continue;
        }
        // Big-endian, highest byte first: Pcm24 shifts by 16, 8 and 0.
        for (int shift = bits - 8; shift >= 0; shift -= 8) {
            data.append(char((value >> shift) & 0xFF));
        }
    }

    QByteArray common;
    put16(common, quint16(channels));
    put32(common, quint32(samples.size() / channels));
    put16(common, quint16(bits));
    putExtended(common, sampleRate);
    if (compressed) {
        // The compression type, then an empty length-prefixed name, padded to two zero bytes.
        common.append(encoding == Encoding::Float32 ? "fl32" : "sowt", 4);
        common.append('\0').append('\0');
    }

    QByteArray sound;
    put32(sound, 0);
    put32(sound, 0);
    sound.append(data);

    QByteArray form(compressed ? "AIFC" : "AIFF");
    if (compressed) {
        QByteArray version;
        put32(version, 0xA2805140);
        appendChunk(form, "FVER", version);
    }
    appendChunk(form, "COMM", common);
    // Extra chunks sit between COMM and SSND, and trailing ones come after it.
    form.append(extraChunks);
    appendChunk(form, "SSND", sound);
    form.append(trailingChunks);

    QByteArray file;
    appendChunk(file, "FORM", form);
    return file;
}

void Aiff::write(const QString &path) const
{
    QFile file(path);
    // A failure to open or write ends the test program through qFatal.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes()) < 0) {
        qFatal("cannot write %s", qPrintable(path));
    }
}
