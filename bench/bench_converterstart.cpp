// Compares Corvane's own converter with the system's ffmpeg: the start alone ("-version"), and a
// plain loop converting the same one-second files, each side in rounds of turning order with the
// system's ffmpeg run twice, the second time as a control of how far two identical runs differ.
//
//   bench_converterstart [files per block] [rounds]
#include "aiff.h"
#include "core/converter.h"
#include "statistics.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Starts the program with its input taken from the null device, so it cannot wait for input, and
// waits with no time limit. A crash or a non-zero exit code stops the whole benchmark, so a failed
// run is never counted as a fast one.
void run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qFatal("%s failed", qPrintable(program));
    }
}

// Nanoseconds for count starts in a row, each only printing the version, so the time is the cost
// of starting and nothing else.
qint64 timeStarts(const QString &program, int count)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        run(program, {QStringLiteral("-hide_banner"), QStringLiteral("-version")});
    }
    return timer.nsecsElapsed();
}

qint64 timeLoop(const QString &program, const QStringList &sources, const QString &out)
{
    // Emptied and made again before the clock starts, so every block writes new files and the
    // removal is not timed.
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    QElapsedTimer timer;
    timer.start();
    // Each source becomes 16-bit PCM WAV under the same base name in out, for example take007.aif
    // to out/take007.wav.
    for (const QString &source : sources) {
        run(program,
            Converter::arguments(source, QStringLiteral("pcm_s16le"),
                                 out + QLatin1Char('/') + QFileInfo(source).completeBaseName() +
                                     QStringLiteral(".wav")));
    }
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int blockFiles = args.value(1, QStringLiteral("20")).toInt();
    // At least three rounds, so that in the turning order each side runs first, second and third
    // once.
    const int rounds = std::max(3, args.value(2, QStringLiteral("15")).toInt());

    const Converter own = Converter::find(QCoreApplication::applicationDirPath());
    const QString system = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    // Both converters are needed: the own one found beside this program and an ffmpeg on PATH;
    // without either there is nothing to compare.
    if (own.kind() != Converter::Kind::Own || system.isEmpty()) {
        qFatal("needs Corvane's own converter beside it and ffmpeg on PATH");
    }
    QTemporaryDir work;
    QStringList sources;
    // One second of 16-bit stereo: 44100 frames at 44100 Hz.
    const Aiff tone = Aiff::tone(Aiff::Encoding::Pcm16, 2, 44100, 44100);
    for (int i = 0; i < blockFiles; ++i) {
        sources << work.filePath(QStringLiteral("take%1.aif").arg(i, 3, 10, QLatin1Char('0')));
        tone.write(sources.last());
    }
    // Indexed by side: 0 own, 1 system, 2 system again, so the ratios are own to system and, as
    // control, system to system.
    const QString programs[3] = {own.path(), system, system};
    std::printf("%s\n%d starts or files per block, %d rounds\n", qPrintable(own.description()),
                blockFiles, rounds);
    compareInRounds("start", {"own", "system", "control"}, rounds,
                    [&](int side) { return timeStarts(programs[side], blockFiles); });
    compareInRounds("one-second files", {"own", "system", "control"}, rounds, [&](int side) {
        // Each side writes into its own folder named by its number, work/0, work/1 and work/2.
        return timeLoop(programs[side], sources, work.filePath(QString::number(side)));
    });
    return 0;
}
