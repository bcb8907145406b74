#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// Adds chunks at the end of a finished WAV or RF64 file, whole or not at all: every write is
// checked as it happens, and on any failure the file is put back to exactly the bytes it had
// (its length and every field changed), which is read back from the disk to be sure. A plain
// WAV file that the chunks would take past 4 GiB becomes RF64 in place where the converter left
// room for that (FFmpeg's 28-byte "JUNK" placeholder before the format chunk).
class WavAppender final {
public:
    enum class Appended { Added, LeftAsItWas, Damaged };

    explicit WavAppender(const QString &path);

    // Whether the file is a WAV or RF64 file with a format chunk to take the sample rate from;
    // error() says why not.
    bool isReady() const { return m_sampleRate != 0; }
    quint32 sampleRate() const { return m_sampleRate; }
    // The frames of sound the file holds, 0 where its format or sound chunk says nothing of them.
    quint64 frames() const { return m_frames; }

    // Damaged: the chunks could not be added and the file could not be put back either, so it
    // must not be used.
    Appended append(const QByteArray &chunks);
    QString error() const { return m_error; }

private:
    // Bytes as they were at an offset, to be put back.
    struct Region {
        qint64 at = 0;
        QByteArray bytes;
    };

    bool readHeader();
    // The writes that make the whole size newSize: the size field, and for a plain file past
    // 4 GiB its change to RF64. Empty where the file cannot hold that size.
    QList<Region> sizeWrites(quint64 newSize) const;
    bool putBack(qint64 originalSize, const QList<Region> &originals);

    QFile m_file;
    quint32 m_sampleRate = 0;
    quint64 m_frames = 0;
    // Where the file's whole size is kept: the RIFF header's 32 bits, or for RF64 the 64 bits
    // of its "ds64" chunk.
    qint64 m_sizeAt = 4;
    int m_sizeWidth = 4;
    // A plain file's room for a "ds64" chunk, and its sound's size field and size.
    bool m_hasPlaceholder = false;
    qint64 m_dataSizeAt = 0;
    quint64 m_dataSize = 0;
    QString m_error;
};
