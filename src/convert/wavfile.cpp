#include "wavfile.h"

#include <QFile>
#include <QtEndian>

namespace {

constexpr quint32 kSizeInDs64 = 0xFFFFFFFF;

quint32 le32(const char *bytes)
{
    return qFromLittleEndian<quint32>(bytes);
}

} // namespace

bool wavIsComplete(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray header = file.read(12);
    if (header.size() < 12 || header.mid(8, 4) != "WAVE" ||
        (header.left(4) != "RIFF" && header.left(4) != "RF64")) {
        return false;
    }
    quint64 ds64DataSize = 0;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8) {
            return false;
        }
        const QByteArray id = chunk.left(4);
        const quint32 size = le32(chunk.constData() + 4);
        if (id == "data") {
            const quint64 dataSize = size == kSizeInDs64 ? ds64DataSize : size;
            return dataSize > 0 && quint64(file.size() - file.pos()) >= dataSize;
        }
        if (id == "ds64") {
            const QByteArray sizes = file.peek(16);
            if (sizes.size() == 16) {
                ds64DataSize = qFromLittleEndian<quint64>(sizes.constData() + 8);
            }
        }
        // Chunks are padded to an even length.
        if (!file.seek(file.pos() + size + (size & 1))) {
            return false;
        }
    }
    return false;
}
