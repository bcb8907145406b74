#pragma once

#include <QString>
#include <QStringList>

// Everything Corvane knows of FFmpeg, its converter: which program runs (the one a user names in
// CORVANE_FFMPEG, a path or a name looked up on PATH; else Corvane's own, FFmpeg built for AIFF
// to WAV alone, beside the program in a build tree or a portable copy, else in libexec/corvane;
// else ffmpeg from PATH), its command line, how its messages read, and what it leaves in a WAV
// file for Corvane to fill.
class Converter final {
public:
    enum class Kind { Named, Own, FromPath };

    // FFmpeg's room for a "ds64" chunk in a WAV file it may have to turn into RF64: a "JUNK"
    // chunk right after "WAVE", as large as a "ds64" chunk's body.
    static constexpr qint64 kPlaceholderAt = 12;
    static constexpr quint32 kPlaceholderSize = 28;

    static Converter find(const QString &executableFolder);

    // What a user is told when none was found, its two paragraphs joined by paragraphBreak.
    static QString notFoundMessage(const QString &paragraphBreak);

    // Empty where none was found.
    QString path() const { return m_path; }
    Kind kind() const { return m_kind; }
    // For --version: "converter: FFmpeg 5.1.9, built for AIFF to WAV", "converter: ffmpeg from
    // PATH (/usr/bin/ffmpeg)", or the one named in CORVANE_FFMPEG.
    QString description() const;

    // The arguments for one file, in the order "-i" source, "-acodec" codec, the tags to set
    // ("key=value", each an argument of its own), destination. The destination is written as
    // WAV whatever its name.
    static QStringList arguments(const QString &source, const QString &codec,
                                 const QString &destination, const QStringList &tags = {});

    // One of its messages with the names as the user knows them: the destination rather than the
    // temporary file written, the source's path rather than the descriptor read, no "file:" marks.
    static QString messageForUser(QString line, const QString &source, const QString &held,
                                  const QString &partial, const QString &destination);
    // Whether its messages say that it has no decoder for the file's compression.
    static bool saysUnsupported(const QStringList &lines);
    // Whether its last message says that it could not read the file's sound at all.
    static bool saysUnreadable(const QString &lastLine);

private:
    QString m_path;
    Kind m_kind = Kind::FromPath;
};
