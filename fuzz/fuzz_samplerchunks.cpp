// Feeds arbitrary bytes, as an AIFF file, to the reader of markers and loops, and what it finds
// to the writer that adds them to a small WAV file. Built with libFuzzer and the address and
// undefined-behaviour sanitizers; the inputs in seeds/ start it, those in found/ once broke it.
#include "convert/samplerchunks.h"
#include "convert/samplerchunkswriter.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

QByteArray smallWav()
{
    return QByteArray(
        "RIFF\x2c\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0"
        "data\x08\0\0\0\0\0\x01\0\x02\0\x03\0",
        52);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    // Read from a file, as the program reads: a file and a buffer answer size questions alike,
    // but only a file leaves a reader's request for more than there is to the memory.
    const QString aiffPath = folder.filePath(QStringLiteral("source.aif"));
    QFile aiff(aiffPath);
    if (!aiff.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return 0;
    }
    aiff.write(reinterpret_cast<const char *>(data), qint64(size));
    aiff.close();
    const SamplerChunks chunks = SamplerChunks::read(aiffPath);

    const QString wavPath = folder.filePath(QStringLiteral("result.wav"));
    QFile wav(wavPath);
    if (!wav.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return 0;
    }
    wav.write(smallWav());
    wav.close();
    SamplerChunksWriter::writeInto(chunks, wavPath);
    return 0;
}
