// Compares a real conversion run, driven through the main window, with a plain loop that starts
// the same FFmpeg commands one after another. What the run adds is its own cost: the waiting,
// the progress bar and the checks of every result.
//
//   bench_conversion [small files] [long files] [seconds per long file] [rounds]
//
// The two take turns, round after round, and the fastest round of each is compared: what the
// machine does besides only ever slows a round down.
#include "aiff.h"
#include "convert/converterarguments.h"
#include "filelist/filelistview.h"
#include "startedform.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

qint64 timeCorvane(const QStringList &sources, const QString &out)
{
    StartedForm started;
    auto *list = started.find<FileListView>("ListView1");
    for (const QString &source : sources) {
        list->addListRow(source);
    }
    started.find<QComboBox>("Combo1")->setCurrentIndex(1);
    started.find<QLineEdit>("Text1")->setText(out);
    QElapsedTimer timer;
    timer.start();
    started.find<QPushButton>("PushButton2")->click();
    const qint64 elapsed = timer.elapsed();
    if (started.dialogs.messages.size() != 1 ||
        started.dialogs.messages.first().text != QStringLiteral("Done.")) {
        qFatal("the run did not convert every file");
    }
    return elapsed;
}

qint64 timePlainLoop(const QStringList &sources, const QString &out)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QElapsedTimer timer;
    timer.start();
    for (const QString &source : sources) {
        const QString name = QFileInfo(source).completeBaseName() + QStringLiteral(".wav");
        QFile::remove(out + QLatin1Char('/') + name);
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(ffmpeg, converterArguments(source, QStringLiteral("pcm_s16le"),
                                                 out + QLatin1Char('/') + name));
        process.waitForFinished(-1);
        if (process.exitCode() != 0) {
            qFatal("ffmpeg failed on %s", qPrintable(source));
        }
    }
    return timer.elapsed();
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir work;
    // Keep the user's own settings and desktop out of it.
    qputenv("HOME", work.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (work.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    const QStringList args = QApplication::arguments();
    const int smallFiles = args.value(1, QStringLiteral("200")).toInt();
    const int longFiles = args.value(2, QStringLiteral("2")).toInt();
    const int longSeconds = args.value(3, QStringLiteral("120")).toInt();
    const int rounds = std::max(1, args.value(4, QStringLiteral("3")).toInt());

    QStringList sources;
    const Aiff small = Aiff::tone(Aiff::Encoding::Pcm16, 2, 44100, 44100);
    for (int i = 0; i < smallFiles; ++i) {
        sources << work.filePath(QStringLiteral("small%1.aif").arg(i, 4, 10, QLatin1Char('0')));
        small.write(sources.last());
    }
    const Aiff big = Aiff::tone(Aiff::Encoding::Pcm24, 2, 48000, 48000 * longSeconds);
    for (int i = 0; i < longFiles; ++i) {
        sources << work.filePath(QStringLiteral("long%1.aif").arg(i));
        big.write(sources.last());
    }
    const QString out = work.filePath(QStringLiteral("out"));
    QDir().mkpath(out);

    std::printf("%d files of 1 s and %d of %d s, 16-bit PCM, %d rounds each\n", smallFiles,
                longFiles, longSeconds, rounds);
    timePlainLoop(sources.mid(0, 5), out);
    qint64 corvane = std::numeric_limits<qint64>::max();
    qint64 plain = std::numeric_limits<qint64>::max();
    for (int round = 1; round <= rounds; ++round) {
        const qint64 corvaneRound = timeCorvane(sources, out);
        const qint64 plainRound = timePlainLoop(sources, out);
        std::printf("round %d: plain FFmpeg loop %lld ms, Corvane run %lld ms\n", round, plainRound,
                    corvaneRound);
        std::fflush(stdout);
        corvane = std::min(corvane, corvaneRound);
        plain = std::min(plain, plainRound);
    }
    std::printf("fastest rounds: plain FFmpeg loop %lld ms, Corvane run %lld ms, ratio %.3f\n",
                plain, corvane, double(corvane) / double(plain));
    return 0;
}
