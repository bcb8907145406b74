#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QIODevice;

// What an AIFF file carries that the converter drops, as read from it: its named markers, the
// instrument chunk with the base note, its tuning, gain, key and velocity ranges, and the
// sustain and release loops, an Apple Loop's beats, meter and root note, and the text the
// converter does not carry: the author, the comments (on the file or on a marker), and the ID3
// tag whole, with its pictures. FFmpeg keeps none of them;
// SamplerChunksWriter carries them over. What cannot be read exactly is left out and noted, and
// never stops the conversion.
class SamplerChunks final {
public:
    struct Marker {
        qint16 id = 0;
        quint32 frame = 0;
        QByteArray name; // Mac OS Roman, as AIFF keeps it
    };
    struct Loop {
        bool release = false;
        int playMode = 0; // 1 forward, 2 forward and backward
        quint32 start = 0;
        quint32 end = 0; // the frame after the last one played, as AIFF marks it
        qint16 startMarker = 0;
        qint16 endMarker = 0;
    };
    struct Instrument {
        qint8 baseNote = 60;
        qint8 detune = 0; // cents
        qint8 lowNote = 0;
        qint8 highNote = 127;
        qint8 lowVelocity = 1;
        qint8 highVelocity = 127;
        qint16 gain = 0; // dB
        QList<Loop> loops;
    };
    // A comment of a "COMT" chunk, on a marker or (0) on the whole file; an annotation ("ANNO")
    // is one on the whole file.
    struct Comment {
        qint16 marker = 0;
        QByteArray text; // Mac OS Roman
    };
    // An Apple Loop's musical description ("basc"): how many beats the sound holds, in which
    // meter, its root note, and whether it repeats or is played once.
    struct LoopInfo {
        quint32 beats = 0;
        quint16 rootNote = 60;
        quint16 meterNumerator = 4;
        quint16 meterDenominator = 4;
        bool oneShot = false;
    };
    // Reads the markers and the instrument of an AIFF or AIFF-C file. A file of another kind, or
    // without them, gives nothing to carry over and no notes.
    static SamplerChunks read(const QString &aiffPath);
    static SamplerChunks read(QIODevice &aiff);
    // Nothing to carry over, because the file could not be read: noted with the reason.
    static SamplerChunks unreadable(const QString &reason);
    // The same for a sound of the given length, as the converter decoded it (a compressed file's
    // own count may be of packets, not frames): the markers past its end are left out and noted,
    // with the loops at them.
    SamplerChunks fittedTo(quint64 frames) const;

    bool isEmpty() const
    {
        return m_markers.isEmpty() && !m_instrument && !m_loopInfo && m_id3.isEmpty();
    }
    const QList<Marker> &markers() const { return m_markers; }
    const std::optional<Instrument> &instrument() const { return m_instrument; }
    const std::optional<LoopInfo> &loopInfo() const { return m_loopInfo; }
    // The comments on markers that are there, each to be that marker's note.
    QList<Comment> markerComments() const;
    // The source's ID3 tag with every frame it has, and the title, artist, copyright and comment
    // it lacks that the file's own chunks give.
    QByteArray id3() const;
    // What the converter is to write into the result's own tags ("key=value"): the file's own
    // name, author and copyright, before any ID3 tag's, and every annotation and comment on the
    // whole file, in file order.
    QStringList metadataArguments() const;
    // The frames of sound the header declares, counted as a decoder gives them; nothing where
    // the file has no common chunk or its compression does not tell (packets that vary).
    std::optional<quint64> declaredFrames() const { return m_declaredFrames; }
    // The frames the sound chunk's bytes hold, which are fewer where the file ends early; nothing
    // where the compression does not tell.
    std::optional<quint64> framesHeld() const { return m_framesHeld; }
    // Frames a second, as the header gives it; 0 without a header.
    double sampleRate() const { return m_sampleRate; }
    // An AIFF-C file's compression type ("sowt", "ima4", ...); empty for an AIFF file.
    const QByteArray &compression() const { return m_compression; }
    // What was left out, in words for the user.
    const QStringList &notes() const { return m_notes; }

private:
    void readMarkers(const QByteArray &chunk, quint32 declaredSize);
    void readInstrument(const QByteArray &chunk);
    void readLoopInfo(const QByteArray &chunk);
    void readComments(const QByteArray &chunk);
    // On a marker that is kept: one that lies past the declared end of the sound is not.
    bool isOnMarker(const Comment &comment) const;
    bool hasComment(qint16 marker) const;
    // The file's own title, artist, copyright and comment, where it has them.
    QList<std::pair<QString, QString>> ownTexts() const;

    QList<Marker> m_markers;
    // The markers left out, by number: a loop that names one is said to go with it.
    QHash<qint16, QByteArray> m_leftOutMarkers;
    std::optional<Instrument> m_instrument;
    std::optional<LoopInfo> m_loopInfo;
    QByteArray m_name;
    QByteArray m_author;
    QByteArray m_copyright;
    QList<Comment> m_comments;
    std::optional<quint64> m_declaredFrames;
    std::optional<quint64> m_framesHeld;
    double m_sampleRate = 0;
    QByteArray m_compression;
    QByteArray m_id3;
    // Whether the converter reads the tag itself, from an upper-case "ID3 " chunk.
    bool m_id3ReadByConverter = true;
    QStringList m_notes;
};
