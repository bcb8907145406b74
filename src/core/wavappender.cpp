#include "wavappender.h"

#include "converter.h"
#include "riffwalk.h"

#include <QtEndian>

#include <algorithm>
#include <optional>

namespace {

// What the sample rate is read from; a format chunk holds no more than this that matters here.
constexpr qint64 kFormatRead = 40;
// The RF64 file's whole size, first in its "ds64" chunk, which comes first.
constexpr qint64 kDs64SizeAt = 20;
constexpr quint64 kLargestRiff = 0xFFFFFFFFu;
// What an RF64 file's 32-bit size fields hold: see "ds64".
constexpr quint32 kSizeInDs64 = 0xFFFFFFFFu;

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

QByteArray littleEndian(quint64 value, int width)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes.left(width);
}

} // namespace

WavAppender::WavAppender(const QString &path)
    : m_file(path)
{
    // Unbuffered, so that every write is checked as it happens and nothing is left to be written
    // later over an undo.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        return;
    }
    if (!readHeader()) {
        m_sampleRate = 0;
    }
}

bool WavAppender::readHeader()
{
    const QByteArray header = m_file.read(12);
    if (header.size() < 12 || header.mid(8, 4) != "WAVE" ||
        (!header.startsWith("RIFF") && !header.startsWith("RF64"))) {
        m_error = QStringLiteral("the result is not a WAV file");
        return false;
    }
    if (header.startsWith("RF64")) {
        if (m_file.read(4) != "ds64") {
            m_error = QStringLiteral("the large result has no size chunk");
            return false;
        }
        m_sizeAt = kDs64SizeAt;
        m_sizeWidth = 8;
    }
    RiffWalk walk(m_file, m_sizeWidth == 8);
    quint16 blockAlign = 0;
    while (const std::optional<RiffWalk::Chunk> chunk = walk.next()) {
        if (chunk->id == "fmt " && m_file.seek(chunk->bodyAt)) {
            const QByteArray format = m_file.read(std::min(qint64(chunk->size), kFormatRead));
            if (format.size() >= 14) {
                m_sampleRate = qFromLittleEndian<quint32>(format.constData() + 4);
                blockAlign = qFromLittleEndian<quint16>(format.constData() + 12);
            }
        } else if (chunk->id == "JUNK" && chunk->bodyAt == Converter::kPlaceholderAt + 8 &&
                   chunk->size == Converter::kPlaceholderSize) {
            m_hasPlaceholder = m_sizeWidth == 4;
        } else if (chunk->id == "data") {
            m_frames = blockAlign > 0 ? chunk->size / blockAlign : 0;
            m_dataSizeAt = chunk->bodyAt - 4;
            m_dataSize = chunk->size;
            break;
        }
    }
    if (m_sampleRate == 0) {
        m_error = QStringLiteral("the result has no format chunk");
        return false;
    }
    return true;
}

WavAppender::Appended WavAppender::append(const QByteArray &chunks)
{
    const qint64 originalSize = m_file.size();
    QByteArray added = chunks;
    // The sound data before the new chunks keeps its pad byte.
    if (originalSize % 2) {
        added.prepend('\0');
    }
    const quint64 newSize = quint64(originalSize + added.size());
    const QList<Region> writes = sizeWrites(newSize);
    if (writes.isEmpty()) {
        m_error = QStringLiteral("the result is too large to hold them as well");
        return Appended::LeftAsItWas;
    }
    QList<Region> originals;
    for (const Region &write : writes) {
        const QByteArray before =
            m_file.seek(write.at) ? m_file.read(write.bytes.size()) : QByteArray();
        if (before.size() != write.bytes.size()) {
            m_error = QStringLiteral("the result is cut short");
            return Appended::LeftAsItWas;
        }
        originals << Region{write.at, before};
    }
    // The chunks first: until the sizes say so, they are not part of the file.
    bool written = m_file.seek(originalSize) && writeWhole(m_file, added);
    for (const Region &write : writes) {
        written = written && m_file.seek(write.at) && writeWhole(m_file, write.bytes);
    }
    if (written) {
        if (writes.size() > 1) {
            m_sizeAt = kDs64SizeAt;
            m_sizeWidth = 8;
        }
        return Appended::Added;
    }
    m_error = m_file.errorString();
    return putBack(originalSize, originals) ? Appended::LeftAsItWas : Appended::Damaged;
}

QList<WavAppender::Region> WavAppender::sizeWrites(quint64 newSize) const
{
    if (m_sizeWidth == 8 || newSize - 8 <= kLargestRiff) {
        return {{m_sizeAt, littleEndian(newSize - 8, m_sizeWidth)}};
    }
    if (!m_hasPlaceholder || m_dataSizeAt == 0) {
        return {};
    }
    // RF64 in place: the placeholder becomes "ds64" with the true sizes, and the 32-bit fields
    // point to it.
    QByteArray ds64 = "ds64" + littleEndian(Converter::kPlaceholderSize, 4) +
                      littleEndian(newSize - 8, 8) + littleEndian(m_dataSize, 8) +
                      littleEndian(m_frames, 8) + littleEndian(0, 4);
    return {{Converter::kPlaceholderAt, ds64},
            {m_dataSizeAt, littleEndian(kSizeInDs64, 4)},
            {0, "RF64" + littleEndian(kSizeInDs64, 4)}};
}

// Back to exactly the bytes the converter wrote: its length and every field changed.
bool WavAppender::putBack(qint64 originalSize, const QList<Region> &originals)
{
    if (!m_file.resize(originalSize)) {
        return false;
    }
    for (const Region &original : originals) {
        if (!m_file.seek(original.at) || !writeWhole(m_file, original.bytes)) {
            return false;
        }
    }
    for (const Region &original : originals) {
        if (!m_file.seek(original.at) || m_file.read(original.bytes.size()) != original.bytes) {
            return false;
        }
    }
    return m_file.size() == originalSize;
}
