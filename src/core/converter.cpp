#include "converter.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QString kOwnName = QStringLiteral("corvane-ffmpeg");

QString executable(const QString &nameOrPath)
{
    if (!nameOrPath.contains(QLatin1Char('/'))) {
        return QStandardPaths::findExecutable(nameOrPath);
    }
    const QFileInfo file(nameOrPath);
    return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
}

// "5.1.9" of "ffmpeg version 5.1.9-0+deb12u1 Copyright ...": the converter's own first line.
QString versionOf(const QString &program)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, {QStringLiteral("-hide_banner"), QStringLiteral("-version")});
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        return QString();
    }
    const QString line = QString::fromUtf8(process.readAllStandardOutput()).section('\n', 0, 0);
    return line.section(QLatin1Char(' '), 2, 2).section(QLatin1Char('-'), 0, 0);
}

} // namespace

Converter Converter::find(const QString &executableFolder)
{
    Converter found;
    const QString named = qEnvironmentVariable("CORVANE_FFMPEG");
    if (!named.isEmpty()) {
        found.m_kind = Kind::Named;
        found.m_path = executable(named);
        return found;
    }
    for (const QString &own :
         {executableFolder + QLatin1Char('/') + kOwnName,
          QDir::cleanPath(executableFolder + QStringLiteral("/../libexec/corvane/") + kOwnName)}) {
        if (!executable(own).isEmpty()) {
            found.m_kind = Kind::Own;
            found.m_path = executable(own);
            return found;
        }
    }
    found.m_path = executable(QStringLiteral("ffmpeg"));
    return found;
}

QString Converter::notFoundMessage(const QString &paragraphBreak)
{
    return QStringLiteral("FFmpeg was not found, so nothing can be converted.") + paragraphBreak +
           QStringLiteral("Please install FFmpeg (the \"ffmpeg\" program, on Debian and Ubuntu: "
                          "sudo apt install ffmpeg) and try again.");
}

QString Converter::description() const
{
    switch (m_kind) {
    case Kind::Own:
        return QStringLiteral("converter: FFmpeg %1, built for AIFF to WAV (%2)")
            .arg(versionOf(m_path), m_path);
    case Kind::Named:
        return m_path.isEmpty()
                   ? QStringLiteral("converter: none: CORVANE_FFMPEG names no program that can "
                                    "be run (%1)")
                         .arg(qEnvironmentVariable("CORVANE_FFMPEG"))
                   : QStringLiteral("converter: %1, named in CORVANE_FFMPEG").arg(m_path);
    case Kind::FromPath:
        break;
    }
    return m_path.isEmpty() ? QStringLiteral("converter: none: no ffmpeg on PATH")
                            : QStringLiteral("converter: ffmpeg from PATH (%1)").arg(m_path);
}

// Every name goes behind the "file:" protocol, so that no name (one starting with "-", or
// "pipe:", "concat:") can be taken for an option or another kind of input. Only errors are
// printed, so the last line printed is the reason it failed. The destination is an empty file
// made for the converter, which it may write over.
QStringList Converter::arguments(const QString &source, const QString &codec,
                                 const QString &destination, const QStringList &tags)
{
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                          QStringLiteral("error"), QStringLiteral("-y")};
    arguments << QStringLiteral("-i") << QStringLiteral("file:") + source;
    arguments << QStringLiteral("-acodec") << codec;
    for (const QString &tag : tags) {
        arguments << QStringLiteral("-metadata") << tag;
    }
    // Past 4 GiB a plain WAV's size fields overflow; RF64 keeps such a file readable.
    arguments << QStringLiteral("-rf64") << QStringLiteral("auto");
    // The result is first written under a temporary name that says nothing of its format.
    arguments << QStringLiteral("-f") << QStringLiteral("wav");
    arguments << QStringLiteral("file:") + destination;
    return arguments;
}

QString Converter::messageForUser(QString line, const QString &source, const QString &held,
                                  const QString &partial, const QString &destination)
{
    line.replace(QStringLiteral("file:") + partial, destination)
        .replace(partial, destination)
        .replace(QStringLiteral("file:") + held, source)
        .replace(held, source)
        .replace(QStringLiteral("file:") + source, source);
    const QString ownName = source + QStringLiteral(": ");
    if (line.startsWith(ownName)) {
        line = line.mid(ownName.size());
    }
    return line;
}

// At its usual level of messages FFmpeg says of a compression it has no decoder for that it is
// not implemented or unsupported, that it found no block size for it, or that no decoder was
// found.
bool Converter::saysUnsupported(const QStringList &lines)
{
    return std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.contains(QLatin1String("is not implemented")) ||
               line.contains(QLatin1String("unsupported codec")) ||
               line.contains(QLatin1String("invalid block_align value")) ||
               (line.contains(QLatin1String("Decoder")) &&
                line.contains(QLatin1String("not found")));
    });
}

bool Converter::saysUnreadable(const QString &lastLine)
{
    return lastLine.endsWith(QLatin1String("Invalid data found when processing input"));
}
