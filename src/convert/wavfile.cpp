#include "wavfile.h"

#include <QFile>
#include <QtEndian>

namespace {

constexpr qint64 kChunkHeader = 8;
constexpr quint32 kSizeInDs64 = 0xFFFFFFFF;
// Where the frame size (block align) stands in a format chunk.
constexpr qint64 kBlockAlignAt = 12;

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
    const qint64 length = file.size();
    const bool rf64 = header.startsWith("RF64");
    quint64 declaredSize = le32(header.constData() + 4);
    quint64 dataSize = 0;
    bool hasData = false;
    quint32 blockAlign = 0;
    // Every chunk must lie whole inside the file; a few bytes after the last are judged by the
    // sizes below.
    for (qint64 at = 12; at + kChunkHeader <= length;) {
        if (!file.seek(at)) {
            return cutShort;
        }
        const QByteArray chunk = file.read(kChunkHeader);
        if (chunk.size() < kChunkHeader) {
            return cutShort;
        }
        const quint32 sizeField = le32(chunk.constData() + 4);
        const bool isData = chunk.startsWith("data");
        // An RF64 file's sound is too large for its field: the "ds64" chunk holds its size.
        const quint64 size = isData && rf64 && sizeField == kSizeInDs64 ? dataSize : sizeField;
        const QByteArray body = file.peek(16);
        if (quint64(at + kChunkHeader) + size > quint64(length)) {
            return cutShort;
        }
        if (chunk.startsWith("ds64") && rf64 && body.size() == 16) {
            declaredSize = qFromLittleEndian<quint64>(body.constData());
            dataSize = qFromLittleEndian<quint64>(body.constData() + 8);
        } else if (chunk.startsWith("fmt ") && size >= kBlockAlignAt + 2 && body.size() == 16) {
            blockAlign = qFromLittleEndian<quint16>(body.constData() + kBlockAlignAt);
        } else if (isData && !hasData) {
            hasData = true;
            dataSize = size;
        }
        at += kChunkHeader + size + (size & 1);
    }
    if (!hasData) {
        return cutShort;
    }
    if (dataSize == 0) {
        return QStringLiteral("the converter wrote no audio (the file holds no sound, or is "
                              "damaged)");
    }
    // A size that does not match the file says that its writer did not finish it, even when
    // every byte of sound is there: readers would take too little or read past its end.
    if (declaredSize + 8 != quint64(length) || (blockAlign != 0 && dataSize % blockAlign != 0)) {
        return QStringLiteral("the converter did not finish its result (its sizes do not match "
                              "its length)");
    }
    return QString();
}
