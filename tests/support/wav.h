#pragma once

#include <QString>
#include <QVector>

// A WAV file as the tests check it: its format and its samples scaled to -1 up to below 1.
struct Wav {
    static constexpr int kPcm = 1;
    static constexpr int kFloat = 3;
    static constexpr int kMuLaw = 7;
    static constexpr int kExtensible = 0xFFFE;

    bool valid = false;
    int formatTag = 0;
    // The sub-format of an extensible header, else the format tag itself.
    int effectiveFormat = 0;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    QVector<double> samples;

    static Wav read(const QString &path);
    // Writes a mono 16-bit WAV of two frames, and of two more for each extra.
    static void writeSmall(const QString &path, int extra = 0);

    // For a data-driven test: the columns "entry" (of the format list), "format" and "bits",
    // and a row for each of the six formats, with what its WAV files must say.
    static void addFormatRows();
};
