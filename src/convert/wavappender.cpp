#include "wavappender.h"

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
        } else if (chunk->id == "data") {
            m_frames = blockAlign > 0 ? chunk->size / blockAlign : 0;
            break;
        }
    }
    if (m_sampleRate == 0) {
        m_error = QStringLiteral("the result has no format chunk");
        return false;
    }
    return true;
}

WavAppender::Outcome WavAppender::append(const QByteArray &chunks)
{
    const qint64 originalSize = m_file.size();
    QByteArray added = chunks;
    // The sound data before the new chunks keeps its pad byte.
    if (originalSize % 2) {
        added.prepend('\0');
    }
    const quint64 newSize = quint64(originalSize + added.size());
    if (m_sizeWidth == 4 && newSize - 8 > kLargestRiff) {
        m_error = QStringLiteral("the result is too large to hold them as well");
        return Outcome::LeftAsItWas;
    }
    if (!m_file.seek(m_sizeAt)) {
        m_error = m_file.errorString();
        return Outcome::LeftAsItWas;
    }
    const QByteArray originalSizeField = m_file.read(m_sizeWidth);
    if (originalSizeField.size() != m_sizeWidth) {
        m_error = QStringLiteral("the result is cut short");
        return Outcome::LeftAsItWas;
    }
    if (m_file.seek(originalSize) && writeWhole(m_file, added) && m_file.seek(m_sizeAt) &&
        writeWhole(m_file, littleEndian(newSize - 8, m_sizeWidth))) {
        return Outcome::Added;
    }
    m_error = m_file.errorString();
    return putBack(originalSize, originalSizeField) ? Outcome::LeftAsItWas : Outcome::Damaged;
}

// Back to exactly the bytes the converter wrote: its length and its size field.
bool WavAppender::putBack(qint64 originalSize, const QByteArray &originalSizeField)
{
    if (!m_file.resize(originalSize) || !m_file.seek(m_sizeAt) ||
        !writeWhole(m_file, originalSizeField) || !m_file.seek(m_sizeAt)) {
        return false;
    }
    return m_file.size() == originalSize && m_file.read(m_sizeWidth) == originalSizeField;
}
