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

QString wavDefect(const QString &path)
{
    const QString notWav = QStringLiteral("the converter's result is not a WAV file");
    const QString cutShort = QStringLiteral("the converter's result was incomplete");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("the converter's result could not be read (%1)")
            .arg(file.errorString());
    }
    const QByteArray header = file.read(12);
    if (header.size() < 12 || header.mid(8, 4) != "WAVE" ||
        (header.left(4) != "RIFF" && header.left(4) != "RF64")) {
        return header.size() < 12 ? cutShort : notWav;
    }
    quint64 ds64DataSize = 0;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8) {
            return cutShort;
        }
        const QByteArray id = chunk.left(4);
        const quint32 size = le32(chunk.constData() + 4);
        if (id == "data") {
            const quint64 dataSize = size == kSizeInDs64 ? ds64DataSize : size;
            if (dataSize == 0) {
                return QStringLiteral("the converter wrote no audio (the file holds no sound, or "
                                      "is damaged)");
            }
            return quint64(file.size() - file.pos()) >= dataSize ? QString() : cutShort;
        }
        if (id == "ds64") {
            const QByteArray sizes = file.peek(16);
            if (sizes.size() == 16) {
                ds64DataSize = qFromLittleEndian<quint64>(sizes.constData() + 8);
            }
        }
        // Chunks are padded to an even length.
        if (!file.seek(file.pos() + size + (size & 1))) {
            return cutShort;
        }
    }
    return cutShort;
}
