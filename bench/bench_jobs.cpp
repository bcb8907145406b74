// "corvane --convert" on one-second files with two converters at a time against one, in rounds
// of turning order, one at a time run twice, the second time as a control of how far two
// identical runs differ. Then the most the machine gives: the converter alone on the same files,
// in two plain loops at once against one loop, without Corvane. CORVANE_FFMPEG names another
// converter, as for the program.
//
//   bench_jobs [files] [rounds]
#include "aiff.h"
#include "core/converter.h"
#include "statistics.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

qint64 timeRun(const QStringList &sources, const QString &out, int jobs)
{
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(CORVANE_EXECUTABLE),
                  QStringList{"--convert", "--format", "pcm16", "--output", out, "--jobs",
                              QString::number(jobs)} +
                      sources);
    process.waitForFinished(-1);
    const qint64 elapsed = timer.nsecsElapsed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qFatal("corvane --convert --jobs %d failed", jobs);
    }
    return elapsed;
}

// The converter's own loop over a share of the files, started at once for every share.
qint64 timePlainLoops(const QString &converter, const QStringList &sources, const QString &out,
                      int loops)
{
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<QProcess>> running;
    for (int loop = 0; loop < loops; ++loop) {
        QStringList commands;
        for (int i = loop; i < sources.size(); i += loops) {
            commands << QStringLiteral("'%1' -hide_banner -loglevel error -y -i 'file:%2' -acodec "
                                       "pcm_s16le -f wav 'file:%3/%4.wav'")
                            .arg(converter, sources.at(i), out, QString::number(i));
        }
        running.push_back(std::make_unique<QProcess>());
        running.back()->start(QStringLiteral("/bin/sh"),
                              {QStringLiteral("-ec"), commands.join(QLatin1Char('\n'))});
    }
    for (const std::unique_ptr<QProcess> &process : running) {
        process->waitForFinished(-1);
        if (process->exitCode() != 0) {
            qFatal("the plain loop failed");
        }
    }
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int files = args.value(1, QStringLiteral("100")).toInt();
    const int rounds = std::max(3, args.value(2, QStringLiteral("5")).toInt());

    QTemporaryDir work;
    QStringList sources;
    const Aiff tone = Aiff::tone(Aiff::Encoding::Pcm16, 2, 44100, 44100);
    for (int i = 0; i < files; ++i) {
        sources << work.filePath(QStringLiteral("take%1.aif").arg(i, 3, 10, QLatin1Char('0')));
        tone.write(sources.last());
    }
    const QString converter =
        Converter::find(QFileInfo(QStringLiteral(CORVANE_EXECUTABLE)).path()).path();
    std::printf("%d one-second files, %d rounds, %d cores, converter %s\n", files, rounds,
                QThread::idealThreadCount(), qPrintable(converter));
    const int counts[3] = {2, 1, 1};
    compareInRounds("corvane --convert --jobs", {"two", "one", "control"}, rounds, [&](int side) {
        return timeRun(sources, work.filePath(QString::number(side)), counts[side]);
    });
    compareInRounds("the converter in plain loops", {"two", "one", "control"}, rounds,
                    [&](int side) {
                        return timePlainLoops(converter, sources,
                                              work.filePath(QString::number(side)), counts[side]);
                    });
    return 0;
}
