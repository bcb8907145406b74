#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// AIFF and AIFF-C files with known samples, for feeding the real converter.
struct Aiff {
    enum class Encoding { Pcm8, Pcm16, Pcm24, Pcm16LittleEndian, Float32 };

    Encoding encoding = Encoding::Pcm16;
    int channels = 2;
    int sampleRate = 44100;
    // Interleaved, each exactly representable in the encoding, from -1 up to below 1.
    QVector<double> samples;
    // Whole chunks (a marker or an instrument chunk, say) written before and after the sound.
    QByteArray extraChunks;
    QByteArray trailingChunks;

    // A tone with full-scale peaks and small values, deterministic for a given length.
    static Aiff tone(Encoding encoding, int channels, int sampleRate, int frames);

    int bitsPerSample() const;
    QByteArray bytes() const;
    void write(const QString &path) const;
};
