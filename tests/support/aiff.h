#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

// AIFF and AIFF-C files with known samples, for feeding the real converter.
struct Aiff {
    enum class Encoding { Pcm8, Pcm16, Pcm24, Pcm16LittleEndian, Float32 };
    struct Marker {
        int id;
        quint32 frame;
        QByteArray name;
    };
    // Each loop is a play mode (0 none, 1 forward, 2 forward and backward), then the ids of its
    // begin and end markers.
    struct Instrument {
        int baseNote = 60;
        int detune = 0;
        int lowNote = 0;
        int highNote = 127;
        int lowVelocity = 1;
        int highVelocity = 127;
        int gain = 0;
        QList<int> sustainLoop{0, 0, 0};
        QList<int> releaseLoop{0, 0, 0};
    };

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

    // A chunk as AIFF lays it out, padded to an even length; its size off by sizeError makes a
    // damaged one.
    static QByteArray chunk(const char *id, const QByteArray &body, int sizeError = 0);
    static QByteArray markerChunk(const QList<Marker> &markers, int sizeError = 0);
    // Cut to its first cutTo bytes of 20, when that is less, as a damaged one.
    static QByteArray instrumentChunk(const Instrument &instrument, int cutTo = 20);

    int bitsPerSample() const;
    QByteArray bytes() const;
    void write(const QString &path) const;
};
