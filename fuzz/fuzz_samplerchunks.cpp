// Feeds arbitrary bytes, as an AIFF file, to the reader of markers and loops, and what it finds
// to the writer that adds them to one of several small WAV files, and asks for the tags the
// converter is to write. Beyond crashes it checks what
// must hold: every result the writer adds to passes a strict walk of the fuzzer's own (written
// apart from the program's, so that one mistake made twice cannot pass), and an append made to
// fail (a limit on file sizes) leaves the file byte for byte as it was. Built with
// libFuzzer and the address and undefined-behaviour sanitizers; the inputs in seeds/ start it,
// those in found/ once broke it.
#include "core/samplerchunks.h"
#include "core/samplerchunkswriter.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <set>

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

quint32 le32At(const QByteArray &bytes, qsizetype at)
{
    return quint32(uchar(bytes[at])) | quint32(uchar(bytes[at + 1])) << 8 |
           quint32(uchar(bytes[at + 2])) << 16 | quint32(uchar(bytes[at + 3])) << 24;
}

quint64 le64At(const QByteArray &bytes, qsizetype at)
{
    return le32At(bytes, at) | quint64(le32At(bytes, at + 4)) << 32;
}

// Whether the chunks of a body, from its first byte, each with its pad byte, end exactly where
// the body does; each chunk's id and body to visit. In an RF64 file a size of all ones is the
// one its size chunk gives, read by then.
template <typename Visit>
bool walkChunks(const QByteArray &body, Visit visit, const quint64 *largeSize = nullptr)
{
    qsizetype at = 0;
    while (at < body.size()) {
        if (body.size() - at < 8) {
            return false;
        }
        const QByteArray id = body.mid(at, 4);
        const quint64 size =
            largeSize && le32At(body, at + 4) == 0xffffffffU ? *largeSize : le32At(body, at + 4);
        if (size > quint64(body.size() - at - 8) || !visit(id, body.mid(at + 8, qsizetype(size)))) {
            return false;
        }
        at += 8 + qsizetype(size) + qsizetype(size % 2);
    }
    return at == body.size();
}

// What a strict reader of WAV and RF64 files, samplers and sound editors included, requires:
// sizes that add up to the file, one format chunk before the one sound chunk, sampler, cue,
// label and tempo chunks of their exact sizes, and every label naming a cue point.
bool strictlyWhole(const QByteArray &file)
{
    if (file.size() < 12 || file.mid(8, 4) != "WAVE") {
        return false;
    }
    const bool rf64 = file.startsWith("RF64");
    if (!rf64 && (!file.startsWith("RIFF") || le32At(file, 4) != quint32(file.size() - 8))) {
        return false;
    }
    bool format = false;
    bool sound = false;
    std::set<quint32> cues;
    std::set<quint32> labelled;
    quint64 soundSize = 0;
    const auto visit = [&](const QByteArray &id, const QByteArray &body) {
        if (id == "ds64") {
            if (!rf64 || body.size() < 28 || le64At(body, 0) != quint64(file.size() - 8)) {
                return false;
            }
            soundSize = le64At(body, 8);
        } else if (id == "fmt ") {
            format = !format && !sound && body.size() >= 16;
            return format;
        } else if (id == "data") {
            sound = !sound && format;
            return sound;
        } else if (id == "cue ") {
            if (body.size() < 4 || quint64(body.size()) != 4 + 24 * quint64(le32At(body, 0))) {
                return false;
            }
            for (qsizetype at = 4; at < body.size(); at += 24) {
                cues.insert(le32At(body, at));
            }
        } else if (id == "LIST" && body.startsWith("adtl")) {
            return walkChunks(body.mid(4), [&](const QByteArray &kind, const QByteArray &text) {
                if (text.size() < 4 || (kind != "labl" && kind != "note" && kind != "ltxt")) {
                    return false;
                }
                labelled.insert(le32At(text, 0));
                return true;
            });
        } else if (id == "smpl") {
            return body.size() >= 36 && quint64(body.size()) == 36 +
                                                                    24 * quint64(le32At(body, 28)) +
                                                                    quint64(le32At(body, 32));
        } else if (id == "inst") {
            return body.size() == 7;
        } else if (id == "acid") {
            return body.size() == 24;
        }
        return true;
    };
    const bool walked = walkChunks(file.mid(12), visit, rf64 ? &soundSize : nullptr);
    return walked && format && sound &&
           std::includes(cues.begin(), cues.end(), labelled.begin(), labelled.end());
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
    // The tags for the converter read a lower-case chunk's ID3 tag field by field: each a known
    // key, given once.
    QStringList keys;
    for (const QString &tag : chunks.metadataArguments()) {
        keys << tag.section(QLatin1Char('='), 0, 0);
    }
    const QStringList known{"title", "artist", "copyright", "comment", "album",
                            "genre", "date",   "track",     "composer"};
    if (keys.removeDuplicates() != 0 ||
        !std::all_of(keys.cbegin(), keys.cend(),
                     [&](const QString &key) { return known.contains(key); })) {
        std::abort();
    }

    const QString wavPath = folder.filePath(QStringLiteral("result.wav"));
    QFile wav(wavPath);
    if (!wav.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return 0;
    }
    const QByteArray before = smallWav(size);
    wav.write(before);
    wav.close();
    if (!strictlyWhole(before)) {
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
    if (!added.usable.isDone() || !strictlyWhole(after) || (refused && after != before)) {
        std::abort();
    }
    return 0;
}
