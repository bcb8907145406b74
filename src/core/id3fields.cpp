/*
 * Parses an ID3v2 tag by hand. It reads the header's flags and synchsafe size, undoes whole-tag
 * unsynchronisation, skips an extended header and splits the frames into id and body pairs. Then,
 * for each kFrames entry in order, it takes the first matching frame whose decoded text is not
 * empty. The same table serves id3FrameOf, which maps a name to its 2.3/2.4 id, while a version 2
 * tag is matched by the 2.2 ids.
 */
#include "id3fields.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace {

constexpr qsizetype kHeaderSize = 10;

struct FrameName {
    const char *name;
    const char *frame;    // versions 2.3 and 2.4
    const char *oldFrame; // version 2.2
};

// "date" appears twice, so TDRC is tried before TYER. For 2.2 both entries name TYE, and the
// second finds "date" already taken. id3FrameOf returns the first entry, TDRC.
constexpr std::array<FrameName, 10> kFrames{{
    {"title", "TIT2", "TT2"},
    {"artist", "TPE1", "TP1"},
    {"album", "TALB", "TAL"},
    {"genre", "TCON", "TCO"},
    {"date", "TDRC", "TYE"},
    {"date", "TYER", "TYE"},
    {"track", "TRCK", "TRK"},
    {"composer", "TCOM", "TCM"},
    {"copyright", "TCOP", "TCR"},
    {"comment", "COMM", "COM"},
}};

// Each of the four bytes carries 7 bits: 00 00 02 01 gives 2*128+1 = 257.
quint32 synchsafe(const char *p)
{
    return quint32(p[0] & 0x7f) << 21 | quint32(p[1] & 0x7f) << 14 | quint32(p[2] & 0x7f) << 7 |
           quint32(p[3] & 0x7f);
}

// Undoes unsynchronisation: every 0xFF 0x00 was a 0xFF alone.
QByteArray synchronised(const QByteArray &bytes)
{
    QByteArray plain;
    plain.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        plain.append(bytes.at(i));
        // The NUL after an 0xFF is skipped, so FF 00 00 becomes FF 00.
        if (uchar(bytes.at(i)) == 0xFF && i + 1 < bytes.size() && bytes.at(i + 1) == '\0') {
            ++i;
        }
    }
    return plain;
}

bool isWide(char encoding)
{
    return encoding == 1 || encoding == 2;
}

// One value in the frame's encoding: Latin-1, UTF-16 after its byte-order mark, UTF-16 big-endian,
// or UTF-8.
QString decodedValue(char encoding, const QByteArray &value)
{
    switch (encoding) {
    case 0:
        return QString::fromLatin1(value);
    case 3:
        return QString::fromUtf8(value);
    default: {
        // Encoding 2, and encoding 1 with no mark, are read as big-endian; only a mark is
        // stripped.
        const bool littleEndian = encoding == 1 && value.startsWith("\xFF\xFE");
        const bool marked = encoding == 1 && (littleEndian || value.startsWith("\xFE\xFF"));
        QStringDecoder decoder(littleEndian ? QStringConverter::Utf16LE
                                            : QStringConverter::Utf16BE);
        return decoder.decode(marked ? value.mid(2) : value);
    }
    }
}

// Where the value that starts at from ends: at its NUL, as wide as a character.
qsizetype valueEnd(char encoding, const QByteArray &text, qsizetype from)
{
    const qsizetype step = isWide(encoding) ? 2 : 1;
    // Wide text is scanned in 2-byte steps, so the 00 inside a character such as 41 00 is not
    // taken for the end; with no terminator the value runs to the end.
    for (qsizetype i = from; i + step <= text.size(); i += step) {
        if (text.at(i) == '\0' && (step == 1 || text.at(i + 1) == '\0')) {
            return i;
        }
    }
    return text.size();
}

// A text frame's values, joined by "; " (version 2.4 lists them apart).
QString decodedText(char encoding, const QByteArray &text)
{
    const qsizetype step = isWide(encoding) ? 2 : 1;
    QStringList values;
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype end = valueEnd(encoding, text, start);
        values << decodedValue(encoding, text.mid(start, end - start));
        start = end + step;
    }
    // Empty values, as from two terminators in a row, are dropped before joining: "Rock\0\0Pop"
    // gives "Rock; Pop".
    values.removeAll(QString());
    return values.join(QStringLiteral("; "));
}

// A comment frame: encoding, language, a description, then the text. Only a comment without a
// description is the file's comment; others are a program's own notes.
QString commentText(const QByteArray &body)
{
    // The encoding byte and three language bytes come before the description.
    if (body.size() < 4) {
        return QString();
    }
    const char encoding = body.at(0);
    const qsizetype end = valueEnd(encoding, body, 4);
    // A description with no terminator leaves no text after it.
    if (end == body.size() || !decodedValue(encoding, body.mid(4, end - 4)).isEmpty()) {
        return QString();
    }
    return decodedText(encoding, body.mid(end + (isWide(encoding) ? 2 : 1)));
}

} // namespace

QByteArray id3FrameOf(const QString &field)
{
    for (const FrameName &name : kFrames) {
        if (field == QLatin1String(name.name)) {
            return name.frame;
        }
    }
    return QByteArray();
}

QList<std::pair<QString, QString>> id3Fields(const QByteArray &tag)
{
    QList<std::pair<QString, QString>> fields;
    if (tag.size() < kHeaderSize || !tag.startsWith("ID3")) {
        return fields;
    }
    const int version = tag.at(3);
    if (version < 2 || version > 4) {
        return fields;
    }
    const char flags = tag.at(5);
    // Bytes 6 to 9 hold the tag's synchsafe size, which leaves out the 10-byte header; mid clips
    // it to what is there.
    QByteArray frames = tag.mid(kHeaderSize, synchsafe(tag.constData() + 6));
    // Versions 2.2 and 2.3 unsynchronise the whole tag; 2.4 each frame on its own.
    if ((flags & 0x80) && version < 4) {
        frames = synchronised(frames);
    }
    qsizetype at = 0;
    // An extended header's size is synchsafe and counts its own size field in 2.4; in 2.3 it is
    // plain and leaves those four bytes out, hence the +4.
    if ((flags & 0x40) && version > 2 && frames.size() >= 4) {
        at = version == 4 ? synchsafe(frames.constData())
                          : qsizetype(qFromBigEndian<quint32>(frames.constData())) + 4;
    }
    const qsizetype idSize = version == 2 ? 3 : 4;
    const qsizetype headerSize = version == 2 ? 6 : 10;
    QList<std::pair<QByteArray, QByteArray>> bodies;
    // A NUL where an id should be is padding, and the frame list ends there.
    while (at >= 0 && at + headerSize <= frames.size() && frames.at(at) != '\0') {
        const QByteArray id = frames.mid(at, idSize);
        const char *size = frames.constData() + at + idSize;
        // A 2.2 size has 3 bytes: reading 4 from one byte earlier and keeping 24 bits drops the
        // id's last byte.
        const qsizetype bodySize = version == 2   ? qFromBigEndian<quint32>(size - 1) & 0xFFFFFF
                                   : version == 4 ? synchsafe(size)
                                                  : qFromBigEndian<quint32>(size);
        // Subtracting on the right keeps the test from overflowing; a frame that runs past the tag
        // ends parsing with the frames read so far.
        if (bodySize > frames.size() - at - headerSize) {
            break;
        }
        QByteArray body = frames.mid(at + headerSize, bodySize);
        // Version 2.4's own unsynchronisation and data-length flags.
        if (version == 4) {
            // Byte 9 is the second flags byte of a 2.4 frame header.
            const char format = frames.at(at + 9);
            if (format & 0x02) {
                body = synchronised(body);
            }
            if (format & 0x01) {
                // The data-length indicator is a 4-byte field ahead of the body.
                body = body.mid(4);
            }
        }
        bodies.append({id, body});
        at += headerSize + bodySize;
    }
    for (const FrameName &name : kFrames) {
        const QLatin1String key(name.name);
        const QByteArray wanted = version == 2 ? name.oldFrame : name.frame;
        const bool taken = std::any_of(fields.begin(), fields.end(),
                                       [&](const auto &field) { return field.first == key; });
        for (const auto &[id, body] : std::as_const(bodies)) {
            if (taken || id != wanted || body.isEmpty()) {
                continue;
            }
            // Of the table's ids, only COMM and COM start with 'C'; every other frame's body
            // starts with its encoding byte.
            const QString text =
                id.startsWith('C') ? commentText(body) : decodedText(body.at(0), body.mid(1));
            if (!text.isEmpty()) {
                fields.append({key, text});
                // Only the first frame with text counts, so each name is given once.
                break;
            }
        }
    }
    return fields;
}
