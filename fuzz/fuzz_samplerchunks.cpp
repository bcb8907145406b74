// Feeds arbitrary bytes, as an AIFF file, to the reader of markers and loops, and what it finds
// to the writer that adds them to one of several small WAV files. Beyond crashes it checks what
// must hold: every result the writer adds to passes the strict whole-file walk, and an append
// made to fail (a limit on file sizes) leaves the file byte for byte as it was. Built with
// libFuzzer and the address and undefined-behaviour sanitizers; the inputs in seeds/ start it,
// those in found/ once broke it.
#include "convert/samplerchunks.h"
#include "convert/samplerchunkswriter.h"
#include "convert/wholeresult.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include <sys/resource.h>

namespace {

// A mono 16-bit WAV file of four frames; one of three frames of 8-bit sound, whose odd size
// needs a pad byte; one with FFmpeg's placeholder for an RF64 size chunk; a small RF64 file.
QByteArray smallWav(size_t variant)
{
    static const QByteArray wavs[] = {
        QByteArray(
            "RIFF\x2c\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0"
            "data\x08\0\0\0\0\0\x01\0\x02\0\x03\0",
            52),
        QByteArray(
            "RIFF\x28\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0"
            "data\x03\0\0\0\x80\x81\x82\0",
            48),
        QByteArray("RIFF\x50\0\0\0WAVEJUNK\x1c\0\0\0", 20) + QByteArray(28, '\0') +
            QByteArray("fmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0"
                       "data\x08\0\0\0\0\0\x01\0\x02\0\x03\0",
                       40),
        QByteArray("RF64\xff\xff\xff\xffWAVEds64\x1c\0\0\0\x50\0\0\0\0\0\0\0\x08\0\0\0\0\0\0\0"
                   "\x04\0\0\0\0\0\0\0\0\0\0\0"
                   "fmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0"
                   "data\xff\xff\xff\xff\0\0\x01\0\x02\0\x03\0",
                   88),
    };
    return wavs[variant % std::size(wavs)];
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    // Writes past a limit on file sizes fail rather than end the process.
    static const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
    (void)ignored;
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
    const QByteArray before = smallWav(size);
    wav.write(before);
    wav.close();
    if (!checkWholeResult(wavPath).isDone()) {
        std::abort();
    }
    // One input in two has its append refused by the file system.
    const bool refused = (size / 4) % 2 == 1;
    rlimit original{};
    ::getrlimit(RLIMIT_FSIZE, &original);
    if (refused) {
        const rlimit tight{rlim_t(before.size()), original.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &tight);
    }
    const SamplerChunksWriter::Added added = SamplerChunksWriter::writeInto(chunks, wavPath);
    ::setrlimit(RLIMIT_FSIZE, &original);
    const QByteArray after = contents(wavPath);
    if (!added.usable.isDone() || !checkWholeResult(wavPath).isDone() ||
        (refused && after != before)) {
        std::abort();
    }
    return 0;
}
