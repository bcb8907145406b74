// Compares a real conversion run, driven through the main window as a user sees it, with a plain
// loop that starts the same FFmpeg commands one after another with the system's ffmpeg, and the
// plain loop with itself. The run uses the converter Corvane runs (its own, where it was built).
// What the run adds is its own cost: the window, the waiting, the checks of every result and
// putting each result in place.
//
//   bench_conversion [files per block] [rounds] [seconds per file]
//
// Each round runs three short blocks over the same files, in an order that turns from round to
// round: Corvane, the plain loop, and the plain loop again as a control. The ratio of each round
// pairs Corvane with the plain loop of the same round, so slow spells of the machine fall on
// both; the median of the ratios is given with a 95 % interval, next to the same for the
// control, which shows how far two identical loops differ here.
#include "aiff.h"
#include "core/converter.h"
#include "filelist/filelistview.h"
#include "startedform.h"
#include "statistics.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Every block writes into an emptied folder, so that no side replaces older files and the
// other writes new ones.
void empty(const QString &folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

qint64 timeCorvane(StartedForm &started, const QStringList &sources, const QString &out)
{
    empty(out);
    auto *list = started.find<FileListView>("ListView1");
    list->clear();
    for (const QString &source : sources) {
        list->addListRow(source);
    }
    started.dialogs.messages.clear();
    QElapsedTimer timer;
    timer.start();
    started.find<QPushButton>("PushButton2")->click();
    const qint64 elapsed = timer.nsecsElapsed();
    if (started.dialogs.messages.size() != 1 ||
        started.dialogs.messages.first().text != QStringLiteral("Done.")) {
        qFatal("the run did not convert every file");
    }
    return elapsed;
}

qint64 timePlainLoop(const QStringList &sources, const QString &out)
{
    empty(out);
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QElapsedTimer timer;
    timer.start();
    for (const QString &source : sources) {
        const QString destination =
            out + QLatin1Char('/') + QFileInfo(source).completeBaseName() + QStringLiteral(".wav");
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(ffmpeg,
                      Converter::arguments(source, QStringLiteral("pcm_s16le"), destination));
        process.waitForFinished(-1);
        if (process.exitCode() != 0) {
            qFatal("ffmpeg failed on %s", qPrintable(source));
        }
    }
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir work;
    // Keep the user's own settings and desktop out of it.
    qputenv("HOME", work.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (work.path() + QStringLiteral("/config")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);

    const QStringList args = QApplication::arguments();
    const int blockFiles = args.value(1, QStringLiteral("10")).toInt();
    const int rounds = std::max(3, args.value(2, QStringLiteral("30")).toInt());
    const int seconds = std::max(1, args.value(3, QStringLiteral("1")).toInt());

    QStringList sources;
    const Aiff tone = Aiff::tone(Aiff::Encoding::Pcm16, 2, 44100, 44100 * seconds);
    for (int i = 0; i < blockFiles; ++i) {
        sources << work.filePath(QStringLiteral("take%1.aif").arg(i, 3, 10, QLatin1Char('0')));
        tone.write(sources.last());
    }
    const QString corvaneOut = work.filePath(QStringLiteral("corvane"));
    const QString plainOut = work.filePath(QStringLiteral("plain"));
    const QString controlOut = work.filePath(QStringLiteral("control"));
    for (const QString &folder : {corvaneOut, plainOut, controlOut}) {
        QDir().mkpath(folder);
    }

    StartedForm started;
    started.find<QComboBox>("Combo1")->setCurrentIndex(1);
    started.find<QLineEdit>("Text1")->setText(corvaneOut);
    started.form->show();
    QApplication::processEvents();

    std::printf("%d files of %d s per block, %d rounds, window on %s\n", blockFiles, seconds,
                rounds, qPrintable(QGuiApplication::platformName()));
    timePlainLoop(sources, plainOut);
    timeCorvane(started, sources, corvaneOut);

    std::vector<double> ratios;
    std::vector<double> controls;
    double corvaneTotal = 0;
    double plainTotal = 0;
    for (int round = 0; round < rounds; ++round) {
        qint64 corvane = 0;
        qint64 plain = 0;
        qint64 control = 0;
        const std::vector<std::function<void()>> blocks{
            [&] { corvane = timeCorvane(started, sources, corvaneOut); },
            [&] { plain = timePlainLoop(sources, plainOut); },
            [&] { control = timePlainLoop(sources, controlOut); }};
        for (int b = 0; b < 3; ++b) {
            blocks[(b + round) % 3]();
        }
        ratios.push_back(double(corvane) / double(plain));
        controls.push_back(double(control) / double(plain));
        corvaneTotal += corvane;
        plainTotal += plain;
        std::printf("round %2d: plain %7.1f ms, control %7.1f ms, Corvane %7.1f ms\n", round + 1,
                    plain / 1e6, control / 1e6, corvane / 1e6);
        std::fflush(stdout);
    }
    const Median ratio = medianWithInterval(ratios);
    const Median control = medianWithInterval(controls);
    std::printf("Corvane / plain: median %.4f, 95 %% interval %.4f to %.4f\n", ratio.median,
                ratio.low, ratio.high);
    std::printf("control / plain: median %.4f, 95 %% interval %.4f to %.4f\n", control.median,
                control.low, control.high);
    std::printf("per file: plain %.2f ms, Corvane %.2f ms\n",
                plainTotal / 1e6 / rounds / blockFiles, corvaneTotal / 1e6 / rounds / blockFiles);
    return 0;
}
