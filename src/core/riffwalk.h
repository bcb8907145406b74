#pragma once

#include <QByteArray>
#include <QIODevice>

#include <optional>

// Walks the chunks of a RIFF or RF64 file after its 12-byte header, one after another as their
// headers give them: the one reading of a WAV file's layout that the whole-result check and the
// appender share. Each chunk must lie whole inside the file; an RF64 file's "data" chunk, too
// large for its own size field, takes its size from the "ds64" chunk before it.
class RiffWalk final {
public:
    struct Chunk {
        QByteArray id;
        qint64 bodyAt = 0;
        quint64 size = 0;
    };
    // What an RF64 file's "ds64" chunk says: the file's size less 8, and the sound's size.
    struct Ds64 {
        quint64 riffSize = 0;
        quint64 dataSize = 0;
    };

    RiffWalk(QIODevice &file, bool rf64);

    // The next chunk; nothing at the end of the file, or when the walk broke off.
    std::optional<Chunk> next();
    // Whether a chunk could not be read or did not lie whole inside the file.
    bool brokeOff() const { return m_brokeOff; }
    std::optional<Ds64> ds64() const { return m_ds64; }

private:
    QIODevice &m_file;
    bool m_rf64;
    qint64 m_at = 12;
    bool m_brokeOff = false;
    std::optional<Ds64> m_ds64;
};
