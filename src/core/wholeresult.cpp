#include "wholeresult.h"

#include "riffwalk.h"

#include <QFile>
#include <QtEndian>

#include <optional>

namespace {

// Where the frame size (block align) stands in a format chunk.
constexpr qint64 kBlockAlignAt = 12;

quint32 le32(const char *bytes)
{
    return qFromLittleEndian<quint32>(bytes);
}

} // namespace

Outcome<> checkWholeResult(const QString &path)
{
    const Outcome<> notWav =
        Outcome<>::failed(QStringLiteral("the converter's result is not a WAV file"));
    const Outcome<> cutShort =
        Outcome<>::failed(QStringLiteral("the converter's result was incomplete"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Outcome<>::failed(QStringLiteral("the converter's result could not be read (%1)")
                                     .arg(file.errorString()));
    }
    const QByteArray header = file.read(12);
    if (header.size() < 12 || header.mid(8, 4) != "WAVE" ||
        (header.left(4) != "RIFF" && header.left(4) != "RF64")) {
        return header.size() < 12 ? cutShort : notWav;
    }
    const qint64 length = file.size();
    RiffWalk walk(file, header.startsWith("RF64"));
    std::optional<quint64> dataSize;
    quint32 blockAlign = 0;
    while (const std::optional<RiffWalk::Chunk> chunk = walk.next()) {
        if (chunk->id == "fmt " && chunk->size >= kBlockAlignAt + 2 &&
            file.seek(chunk->bodyAt + kBlockAlignAt)) {
            blockAlign = qFromLittleEndian<quint16>(file.read(2).constData());
        } else if (chunk->id == "data" && !dataSize) {
            dataSize = chunk->size;
        }
    }
    if (walk.brokeOff() || !dataSize) {
        return cutShort;
    }
    if (*dataSize == 0) {
        return Outcome<>::failed(QStringLiteral("the converter wrote no audio (the file holds no "
                                                "sound, or is damaged)"));
    }
    const quint64 declaredSize = walk.ds64() ? walk.ds64()->riffSize : le32(header.constData() + 4);
    // A size that does not match the file says that its writer did not finish it, even when
    // every byte of sound is there: readers would take too little or read past its end.
    if (declaredSize + 8 != quint64(length) || (blockAlign != 0 && *dataSize % blockAlign != 0)) {
        return Outcome<>::failed(
            QStringLiteral("the converter did not finish its result (its sizes "
                           "do not match its length)"));
    }
    return Outcome<>::done();
}
