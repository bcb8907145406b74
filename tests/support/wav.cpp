/*
 * Reads a WAV file into a Wav and writes a small one. read walks the RIFF chunks, keeps the format
 * from the fmt chunk and the body of the last data chunk, then hands each sample's bytes to
 * decode, which chooses mu-law, float or integer PCM by the effective format; channels stay
 * interleaved, one value per sample.
 */
#include "wav.h"

#include <QFile>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// G.711 mu-law: the stored code is inverted, then split into a sign bit, a three-bit exponent and
// a four-bit mantissa. Code 0xFF inverts to 0, giving (0x84 << 0) - 0x84 = 0.
double muLawToLinear(quint8 code)
{
    code = ~code;
    const int exponent = (code >> 4) & 0x07;
    const int mantissa = code & 0x0F;
    const int magnitude = (((mantissa << 3) + 0x84) << exponent) - 0x84;
    return ((code & 0x80) ? -magnitude : magnitude) / 32768.0;
}

double decode(const char *p, int format, int bits)
{
    if (format == Wav::kMuLaw) {
        return muLawToLinear(quint8(*p));
    }
    if (format == Wav::kFloat) {
        if (bits == 32) {
            const quint32 raw = qFromLittleEndian<quint32>(p);
            float value = 0;
            std::memcpy(&value, &raw, 4);
            return value;
        }
        const quint64 raw = qFromLittleEndian<quint64>(p);
        double value = 0;
        std::memcpy(&value, &raw, 8);
        return value;
    }
    // Eight-bit PCM is unsigned: byte 0 gives -1.0, byte 255 gives 127/128.
    if (bits == 8) {
        return (quint8(*p) - 128) / 128.0;
    }
    // Wider PCM is little-endian, so the bytes are gathered from the last down, then sign-extended
    // by the xor and subtract. Bytes 00 80 give 0x8000, then 0 - 0x8000 = -32768, which ldexp
    // scales by 2^-15 to -1.0.
    qint64 value = 0;
    for (int byte = bits / 8 - 1; byte >= 0; --byte) {
        value = (value << 8) | quint8(p[byte]);
    }
    const qint64 sign = qint64(1) << (bits - 1);
    value = (value ^ sign) - sign;
    return std::ldexp(double(value), -(bits - 1));
}

} // namespace

Wav Wav::read(const QString &path)
{
    Wav wav;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return wav;
    }
    const QByteArray all = file.readAll();
    if (all.size() < 12 || all.mid(8, 4) != "WAVE") {
        return wav;
    }
    qsizetype pos = 12;
    QByteArray data;
    while (pos + 8 <= all.size()) {
        const QByteArray id = all.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(all.constData() + pos + 4);
        const QByteArray body = all.mid(pos + 8, size);
        if (id == "fmt ") {
            const char *f = body.constData();
            wav.formatTag = qFromLittleEndian<quint16>(f);
            wav.channels = qFromLittleEndian<quint16>(f + 2);
            wav.sampleRate = int(qFromLittleEndian<quint32>(f + 4));
            wav.bitsPerSample = qFromLittleEndian<quint16>(f + 14);
            wav.effectiveFormat = wav.formatTag == kExtensible && body.size() >= 26
                                      ? qFromLittleEndian<quint16>(f + 24)
                                      : wav.formatTag;
        } else if (id == "data") {
            data = body;
        }
        // A chunk is 8 bytes of id and size plus its body, padded to an even length.
        pos += 8 + size + (size & 1);
    }
    const int width = wav.bitsPerSample / 8;
    // Without a fmt chunk, or below 8 bits per sample, the Wav stays invalid with no samples.
    if (wav.channels == 0 || width == 0) {
        return wav;
    }
    for (qsizetype at = 0; at + width <= data.size(); at += width) {
        wav.samples << decode(data.constData() + at, wav.effectiveFormat, wav.bitsPerSample);
    }
    wav.valid = true;
    return wav;
}

void Wav::addFormatRows()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("bits");
    QTest::newRow("8-bit PCM") << 0 << kPcm << 8;
    QTest::newRow("16-bit PCM") << 1 << kPcm << 16;
    QTest::newRow("16-bit PCM mu-law") << 2 << kMuLaw << 8;
    QTest::newRow("24-bit PCM") << 3 << kPcm << 24;
    QTest::newRow("32-bit PCM (float)") << 4 << kFloat << 32;
    QTest::newRow("64-bit PCM (float)") << 5 << kFloat << 64;
}

void Wav::writeSmall(const QString &path, int extra)
{
    QByteArray wav("RIFF");
    const auto le = [&wav](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            wav.append(char((value >> (8 * i)) & 0xFF));
        }
    };
    le(36 + 4 + 4 * extra, 4);
    wav.append("WAVEfmt ");
    le(16, 4);
    le(1, 2);
    le(1, 2);
    le(8000, 4);
    le(16000, 4);
    le(2, 2);
    le(16, 2);
    wav.append("data");
    le(4 + 4 * extra, 4);
    // Each word is two frames, low half first: 0x8000, the most negative, then 0x7FFF, the most
    // positive; one word is written, plus one per extra.
    for (int i = 0; i <= extra; ++i) {
        le(0x7FFF8000, 4);
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(wav);
}
