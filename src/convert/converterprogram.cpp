/*
 * Chooses the converter program and describes the choice. find looks first at CORVANE_FFMPEG, then
 * at the program's own build beside the executable or in ../libexec/corvane, and last at ffmpeg on
 * PATH, recording which of these was taken. description runs the own build with -version to read
 * its version and reports an empty path as "none".
 */
#include "converterprogram.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

const QString kOwnName = QStringLiteral("corvane-ffmpeg");

QString executable(const QString &nameOrPath)
{
    // A bare name is looked up on PATH. Anything with a '/' must be an executable file, and is
    // then given as an absolute path.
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
    // The version is the third space-separated word of the first line, cut at its first '-'. A
    // failed start, a nonzero exit or more than 10 seconds of waiting gives "", and the
    // description then shows "FFmpeg " with no version.
    const QString line = QString::fromUtf8(process.readAllStandardOutput()).section('\n', 0, 0);
    return line.section(QLatin1Char(' '), 2, 2).section(QLatin1Char('-'), 0, 0);
}

} // namespace

ConverterProgram ConverterProgram::find(const QString &executableFolder)
{
    ConverterProgram found;
    const QString named = qEnvironmentVariable("CORVANE_FFMPEG");
    // A set variable decides the choice even when it names nothing runnable: the path is then
    // empty, and the other places are not tried.
    if (!named.isEmpty()) {
        found.m_kind = Kind::Named;
        found.m_path = executable(named);
        return found;
    }
    for (const QString &own :
         {executableFolder + QLatin1Char('/') + kOwnName,
          QDir::cleanPath(executableFolder + QStringLiteral("/../libexec/corvane/") + kOwnName)}) {
        // The folder beside the executable is tried first, and the first candidate that is an
        // executable file is taken.
        if (!executable(own).isEmpty()) {
            found.m_kind = Kind::Own;
            found.m_path = executable(own);
            return found;
        }
    }
    found.m_path = executable(QStringLiteral("ffmpeg"));
    return found;
}

QString ConverterProgram::description() const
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
    // FromPath leaves the switch and is described here.
    return m_path.isEmpty() ? QStringLiteral("converter: none: no ffmpeg on PATH")
                            : QStringLiteral("converter: ffmpeg from PATH (%1)").arg(m_path);
}
