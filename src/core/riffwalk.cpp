/*
 * Steps through the chunks from the current offset, reading each 8-byte header and checking that
 * the body lies within the file, then advancing past it and a pad byte for odd sizes. The ds64
 * chunk's sizes are kept, so that a later RF64 "data" chunk whose size field is all ones takes the
 * real size.
 */
#include "riffwalk.h"

#include <QtEndian>

namespace {

constexpr qint64 kChunkHeader = 8;
constexpr qint64 kDs64Sizes = 16;
constexpr quint32 kSizeInDs64 = 0xFFFFFFFF;

} // namespace

RiffWalk::RiffWalk(QIODevice &file, bool rf64)
    : m_file(file)
    , m_rf64(rf64)
{
}

std::optional<RiffWalk::Chunk> RiffWalk::next()
{
    const qint64 length = m_file.size();
    // A few bytes after the last chunk are the caller's to judge, by the sizes.
    if (m_brokeOff || m_at + kChunkHeader > length) {
        return std::nullopt;
    }
    const QByteArray header = m_file.seek(m_at) ? m_file.read(kChunkHeader) : QByteArray();
    if (header.size() < kChunkHeader) {
        m_brokeOff = true;
        return std::nullopt;
    }
    Chunk chunk{header.left(4), m_at + kChunkHeader,
                qFromLittleEndian<quint32>(header.constData() + 4)};
    if (m_rf64 && chunk.id == "data" && chunk.size == kSizeInDs64) {
        chunk.size = m_ds64 ? m_ds64->dataSize : 0;
    }
    if (quint64(chunk.bodyAt) + chunk.size > quint64(length)) {
        m_brokeOff = true;
        return std::nullopt;
    }
    if (m_rf64 && chunk.id == "ds64") {
        const QByteArray sizes = m_file.read(kDs64Sizes);
        if (sizes.size() == kDs64Sizes) {
            m_ds64 = Ds64{qFromLittleEndian<quint64>(sizes.constData()),
                          qFromLittleEndian<quint64>(sizes.constData() + 8)};
        }
    }
    // Odd sizes are padded: a 5-byte body at offset 20 puts the next header at 26.
    m_at = chunk.bodyAt + qint64(chunk.size + (chunk.size & 1));
    return chunk;
}
