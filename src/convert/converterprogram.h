#pragma once

#include <QString>

// Which converter Corvane runs: the one a user names in CORVANE_FFMPEG (a path, or a name looked
// up on PATH), else Corvane's own (FFmpeg built for AIFF to WAV alone: beside the program in a
// build tree or a portable copy, else in libexec/corvane), else ffmpeg from PATH.
class ConverterProgram final {
public:
    enum class Kind { Named, Own, FromPath };

    static ConverterProgram find(const QString &executableFolder);

    // Empty where none was found.
    QString path() const { return m_path; }
    Kind kind() const { return m_kind; }
    // For --version: "converter: FFmpeg 5.1.9, built for AIFF to WAV", "converter: ffmpeg from
    // PATH (/usr/bin/ffmpeg)", or the one named in CORVANE_FFMPEG.
    QString description() const;

private:
    QString m_path;
    Kind m_kind = Kind::FromPath;
};
