// Times adding a whole folder tree to the list against `find` listing the same tree, and
// measures what 100,000 rows cost in memory.
//
//   bench_addfolder [folders] [files per folder] [rounds] [rows]
//   bench_addfolder gaps [files] ...      the longest wait for the window's events while one
//                                         folder of that many files is added
//   bench_addfolder depth [depth] ...     a chain of folders that deep with one file at the
//                                         bottom, against find
//
// The two take turns, round after round; each side's median round is compared. The tree is
// walked once before timing, so both sides read from a warm cache.
#include "common/freedmemory.h"
#include "fakedialogs.h"
#include "filelist/filelistview.h"
#include "filelist/scan/treeadder.h"
#include "shell/errortrap.h"
#include "startedform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void makeTree(const QString &root, int folders, int filesPerFolder)
{
    // Twenty folders at the top, the rest spread one level below them.
    constexpr int kTop = 20;
    for (int i = 0; i < folders; ++i) {
        const QString folder =
            i < kTop ? QStringLiteral("%1/top%2").arg(root).arg(i)
                     : QStringLiteral("%1/top%2/sub%3").arg(root).arg(i % kTop).arg(i);
        QDir().mkpath(folder);
        for (int f = 0; f < filesPerFolder; ++f) {
            QFile file(QStringLiteral("%1/take%2.aif").arg(folder).arg(f));
            if (!file.open(QIODevice::WriteOnly)) {
                qFatal("cannot write the tree");
            }
        }
    }
}

qint64 timeCorvane(const QString &root, int expectedRows)
{
    StartedForm started;
    auto *tree = started.form->findChild<TreeAdder *>();
    auto *list = started.find<FileListView>("ListView1");
    ErrorTrap trap(started.dialogs, QStringLiteral("bench "));
    QElapsedTimer timer;
    timer.start();
    tree->addFolderTree(root, QStringLiteral("*.aif"), trap);
    const qint64 elapsed = timer.elapsed();
    if (list->rowCount() != expectedRows) {
        qFatal("added %d rows, not %d", list->rowCount(), expectedRows);
    }
    return elapsed;
}

// find listing the tree's AIFF files; the count it listed, when asked for.
qint64 timeFind(const QString &root, int expectedRows = -1)
{
    QElapsedTimer timer;
    timer.start();
    QProcess find;
    find.start(QStringLiteral("find"), {root, QStringLiteral("-type"), QStringLiteral("f"),
                                        QStringLiteral("-iname"), QStringLiteral("*.aif")});
    find.waitForFinished(-1);
    const qint64 lines = find.readAllStandardOutput().count('\n');
    const qint64 elapsed = timer.elapsed();
    if (expectedRows >= 0 && lines != expectedRows) {
        qFatal("find listed %lld files, not %d", lines, expectedRows);
    }
    return elapsed;
}

qint64 median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

// The longest stretch without events while one large folder is added: a timer that wants to
// run all the time notes when it gets to.
void longestGaps(const QString &base, const QStringList &sizes)
{
    for (const QString &size : sizes) {
        const int files = size.toInt();
        const QString folder = base + QStringLiteral("/flat") + size;
        makeTree(folder, 1, files);
        StartedForm started;
        auto *tree = started.form->findChild<TreeAdder *>();
        ErrorTrap trap(started.dialogs, QStringLiteral("bench "));
        QElapsedTimer sinceLast;
        qint64 longest = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longest = std::max(longest, sinceLast.restart()); });
        ticker.start(0);
        QElapsedTimer whole;
        whole.start();
        sinceLast.start();
        tree->addFolderTree(folder, QStringLiteral("*.aif"), trap);
        longest = std::max(longest, sinceLast.elapsed());
        std::printf("%d files in one folder: added in %lld ms, longest gap between events "
                    "%lld ms\n",
                    files, whole.elapsed(), longest);
        std::fflush(stdout);
        QDir(folder).removeRecursively();
    }
}

// A chain of folders: the walk's cost should grow with the depth, not faster.
void depthChains(const QString &base, const QStringList &depths)
{
    for (const QString &depth : depths) {
        QString folder = base + QStringLiteral("/chain") + depth;
        const QString root = folder;
        for (int level = 0; level < depth.toInt(); ++level) {
            folder += QStringLiteral("/d");
        }
        QDir().mkpath(folder);
        QFile(folder + QStringLiteral("/bottom.aif")).open(QIODevice::WriteOnly);
        std::vector<qint64> corvane;
        std::vector<qint64> find;
        for (int round = 0; round < 3; ++round) {
            corvane.push_back(timeCorvane(root, 1));
            find.push_back(timeFind(root));
        }
        std::printf("depth %s: Corvane %lld ms, find %lld ms\n", qPrintable(depth), median(corvane),
                    median(find));
        std::fflush(stdout);
        QDir(root).removeRecursively();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // As the program itself does.
    mergeFreedMemoryAsItGoes();
    QTemporaryDir work;
    qputenv("HOME", work.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (work.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    const QStringList args = QApplication::arguments();
    if (args.value(1) == QLatin1String("gaps")) {
        longestGaps(work.path(), args.mid(2));
        return 0;
    }
    if (args.value(1) == QLatin1String("depth")) {
        depthChains(work.path(), args.mid(2));
        return 0;
    }
    const int folders = args.value(1, QStringLiteral("2000")).toInt();
    const int filesPerFolder = args.value(2, QStringLiteral("10")).toInt();
    const int rounds = std::max(1, args.value(3, QStringLiteral("7")).toInt());
    const int manyRows = args.value(4, QStringLiteral("100000")).toInt();

    const QString root = work.filePath(QStringLiteral("tree"));
    makeTree(root, folders, filesPerFolder);
    const int files = folders * filesPerFolder;
    std::printf("%d files in %d folders, %d rounds each\n", files, folders, rounds);
    timeFind(root, files);
    timeCorvane(root, files);

    std::vector<qint64> corvane;
    std::vector<qint64> find;
    for (int round = 1; round <= rounds; ++round) {
        corvane.push_back(timeCorvane(root, files));
        find.push_back(timeFind(root, files));
        std::printf("round %d: find %lld ms, Corvane %lld ms\n", round, find.back(),
                    corvane.back());
        std::fflush(stdout);
    }
    std::printf("median rounds: find %lld ms, Corvane %lld ms, ratio %.2f\n", median(find),
                median(corvane), double(median(corvane)) / double(median(find)));

    StartedForm started;
    started.form->show();
    auto *list = started.find<FileListView>("ListView1");
    QApplication::processEvents();
    const long before = residentKiB();
    for (int i = 0; i < manyRows; ++i) {
        list->addListRow(QStringLiteral("/home/someone/Music/Sample Library/Strings/Violin "
                                        "Sustain %1.aif")
                             .arg(i));
    }
    QApplication::processEvents();
    const long after = residentKiB();
    std::printf("%d rows in the list: %.1f MB more memory (%.0f bytes a row)\n", manyRows,
                (after - before) / 1024.0, (after - before) * 1024.0 / manyRows);
    return 0;
}
