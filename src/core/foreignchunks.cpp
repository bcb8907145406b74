/*
 * Walks a RIFF or RF64 WAVE result chunk by chunk with RiffWalk up to its "data" chunk, and
 * overwrites in place each chunk that is not the converter's own, and each "JUNK" holding any
 * nonzero byte. It then truncates at the end of "data" and rewrites the RIFF or ds64 size to
 * match. The helpers all seek and write through the same open QFile, so each one sets its own
 * position first.
 */
#include "foreignchunks.h"

#include "riffwalk.h"

#include <QFile>
#include <QtEndian>

#include <optional>

namespace {

constexpr qint64 kChunkHeader = 8;
// Zeroing and checking go in blocks of this size, so a chunk's declared size never sets how much
// memory is taken.
constexpr qint64 kZeroBlock = 64 * 1024;

bool isConverterChunk(const QByteArray &id, const QByteArray &listType)
{
    return id == "ds64" || id == "fmt " || id == "fact" || id == "data" ||
           (id == "LIST" && listType == "INFO");
}

bool zero(QFile &file, qint64 at, quint64 size)
{
    const QByteArray zeros(kZeroBlock, '\0');
    if (!file.seek(at)) {
        return false;
    }
    // Each pass writes min(left, 64 KiB): 150000 bytes go as 65536, 65536 and 18928.
    for (quint64 left = size; left > 0;) {
        const qint64 piece = qint64(qMin<quint64>(left, kZeroBlock));
        if (file.write(zeros.constData(), piece) != piece) {
            return false;
        }
        left -= quint64(piece);
    }
    return true;
}

bool writeAt(QFile &file, qint64 at, const QByteArray &bytes)
{
    return file.seek(at) && file.write(bytes) == bytes.size();
}

// Whether a JUNK chunk already holds only zeros, as FFmpeg writes it: most results need no
// write at all.
bool isZero(QFile &file, qint64 at, quint64 size)
{
    if (!file.seek(at)) {
        return false;
    }
    for (quint64 left = size; left > 0;) {
        const QByteArray piece = file.read(qint64(qMin<quint64>(left, kZeroBlock)));
        // A read that comes back empty means the file ends inside the chunk; that counts as not
        // zero, and the chunk is rewritten.
        if (piece.isEmpty() || piece.count('\0') != piece.size()) {
            return false;
        }
        left -= quint64(piece.size());
    }
    return true;
}

} // namespace

Outcome<> dropForeignChunks(const QString &path)
{
    QFile file(path);
    const auto failed = [&file] {
        return Outcome<>::failed(
            QStringLiteral("what the converter added to its result could not be removed (%1)")
                .arg(file.errorString()));
    };
    if (!file.open(QIODevice::ReadWrite)) {
        return failed();
    }
    const QByteArray header = file.read(12);
    const bool rf64 = header.startsWith("RF64");
    if (header.size() < 12 || header.mid(8, 4) != "WAVE" || (!rf64 && !header.startsWith("RIFF"))) {
        return Outcome<>::done();
    }
    RiffWalk walk(file, rf64);
    std::optional<qint64> ds64At;
    std::optional<qint64> soundEnd;
    // Ends at the end of the last chunk RiffWalk returned, pad byte included; compared with the
    // file's length, it shows whether the walk reached the end.
    qint64 walked = 12;
    while (const std::optional<RiffWalk::Chunk> chunk = walk.next()) {
        // An odd-sized body carries a pad byte: a 7-byte body at 20 ends at 28.
        walked = chunk->bodyAt + qint64(chunk->size + (chunk->size & 1));
        // Chunks after "data" are only walked over, for the length check; they are cut off below,
        // not rewritten.
        if (soundEnd) {
            continue;
        }
        if (chunk->id == "ds64") {
            ds64At = chunk->bodyAt;
        }
        if (chunk->id == "data") {
            soundEnd = walked;
            continue;
        }
        // A LIST's type is the first four bytes of its body; for any other chunk it stays empty.
        const QByteArray listType =
            chunk->id == "LIST" && file.seek(chunk->bodyAt) ? file.read(4) : QByteArray();
        if (chunk->id == "JUNK" ? !isZero(file, chunk->bodyAt, chunk->size)
                                : !isConverterChunk(chunk->id, listType)) {
            // Only the id and the body change; the size field stays, so the chunk layout and the
            // file's length stay as they were.
            if (!writeAt(file, chunk->bodyAt - kChunkHeader, "JUNK") ||
                !zero(file, chunk->bodyAt, chunk->size)) {
                return failed();
            }
        }
    }
    // Chunks after the sound are cut off only from a file whose sizes hold together: one that
    // does not is an unfinished result, which the whole-result check names as such.
    const qint64 length = file.size();
    // An RF64 file takes the size that RiffWalk read from "ds64", or a default-constructed Ds64's
    // when there is none.
    const quint64 declared = rf64 ? walk.ds64().value_or(RiffWalk::Ds64{}).riffSize
                                  : qFromLittleEndian<quint32>(header.constData() + 4);
    // The cut needs bytes after "data", a walk that reached the file's end without breaking off, a
    // declared size of exactly the length minus 8, and for RF64 a "ds64" chunk to hold the new
    // size.
    if (soundEnd && *soundEnd < length && !walk.brokeOff() && walked >= length &&
        declared + kChunkHeader == quint64(length) && (!rf64 || ds64At)) {
        // The new RIFF size is the end of "data" minus the 8-byte RIFF header: data ending at 1044
        // gives 1036. For RF64 it is 64 bits at the start of the ds64 body.
        QByteArray size(rf64 ? 8 : 4, '\0');
        if (rf64) {
            qToLittleEndian<quint64>(quint64(*soundEnd - kChunkHeader), size.data());
        } else {
            qToLittleEndian<quint32>(quint32(*soundEnd - kChunkHeader), size.data());
        }
        if (!writeAt(file, rf64 ? *ds64At : 4, size) || !file.resize(*soundEnd)) {
            return failed();
        }
    }
    // Write errors show up here rather than when the QFile is closed unchecked.
    if (!file.flush()) {
        return failed();
    }
    return Outcome<>::done();
}
