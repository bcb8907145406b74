// "corvane --convert" as a script runs it: the built program without a display, on files the
// test makes, with the real converter or a stand-in.
#include "aiff.h"
#include "conversionwindow.h"
#include "core/wavformat.h"
#include "fakeconverter.h"
#include "filelist/filelistview.h"
#include "testsettings.h"
#include "wav.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

struct Ended {
    int exitCode = -1;
    QString out;
    QString error;
};

QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    return environment;
}

void startConvert(QProcess &program, const QStringList &arguments)
{
    program.setProcessEnvironment(withoutDisplay());
    program.start(QStringLiteral(CORVANE_EXECUTABLE), QStringList{"--convert"} + arguments);
}

Ended convert(const QStringList &arguments)
{
    QProcess program;
    startConvert(program, arguments);
    if (!program.waitForFinished(120000) || program.exitStatus() != QProcess::NormalExit) {
        return {};
    }
    return {program.exitCode(), QString::fromLocal8Bit(program.readAllStandardOutput()),
            QString::fromLocal8Bit(program.readAllStandardError())};
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below the folder, by its path below it.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator found(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (found.hasNext()) {
        files << QDir(folder).relativeFilePath(found.next());
    }
    files.sort();
    return files;
}

// A tone with markers and a sustain loop, which the converter alone would drop.
void writeLooped(const QString &path, int channels)
{
    Aiff aiff = Aiff::tone(Aiff::Encoding::Pcm16, channels, 22050, 4000);
    Aiff::Instrument instrument;
    instrument.sustainLoop = {1, 1, 2};
    aiff.extraChunks = Aiff::markerChunk({{1, 100, "begin"}, {2, 3000, "end"}}) +
                       Aiff::instrumentChunk(instrument);
    aiff.write(path);
}

} // namespace

class ConvertCommandTest : public QObject {
    Q_OBJECT

private slots:
    void sameResultsAsTheWindow_data();
    void sameResultsAsTheWindow();
    void wrongCommandLines_data();
    void wrongCommandLines();
    void failuresNamedAndOlderResultsKept();
    void treeKeptAndNoResultReplacesAnother();
    void stopsAtOnce_data();
    void stopsAtOnce();
    void progressOnATerminal();
    void storedChoicesUntouched();
};

void ConvertCommandTest::sameResultsAsTheWindow_data()
{
    QTest::addColumn<int>("index");
    for (int index = 0; index < kWavFormatCount; ++index) {
        QTest::newRow(qPrintable(wavFormats().at(index).key)) << index;
    }
}

// Byte for byte, chunks and tags included: the window and the command line share every step
// from a source to its result.
void ConvertCommandTest::sameResultsAsTheWindow()
{
    QFETCH(int, index);
    QTemporaryDir sources;
    QStringList paths;
    for (const QString &sample : QDir(QStringLiteral(CORVANE_PROGRAM_FOLDER "/Samples"))
                                     .entryList(QDir::Files, QDir::Name)) {
        paths << sources.filePath(sample);
        QVERIFY(
            QFile::copy(QStringLiteral(CORVANE_PROGRAM_FOLDER "/Samples/") + sample, paths.last()));
    }
    paths << sources.filePath(QStringLiteral("looped.aif"));
    writeLooped(paths.last(), 2);

    ConversionWindow window;
    const QString byWindow = window.path(QStringLiteral("window"));
    window.saveTo(byWindow);
    window.pickFormat(index);
    for (const QString &path : std::as_const(paths)) {
        window.list->addListRow(path);
    }
    QCOMPARE(window.run(), QStringLiteral("Done."));

    const QString byCommand = window.path(QStringLiteral("command"));
    QVERIFY(QDir().mkpath(byCommand));
    const Ended ended = convert(
        QStringList{"--format", wavFormats().at(index).key, "--output", byCommand, "--jobs", "2"} +
        paths);
    QCOMPARE(ended.exitCode, 0);
    QVERIFY2(ended.out.startsWith(QStringLiteral("Converted 6 of 6 files in ")),
             qPrintable(ended.out));

    QCOMPARE(filesBelow(byCommand), filesBelow(byWindow));
    QCOMPARE(filesBelow(byCommand).size(), paths.size());
    for (const QString &result : filesBelow(byWindow)) {
        const QByteArray expected = contents(byWindow + QLatin1Char('/') + result);
        QVERIFY(Wav::read(byWindow + QLatin1Char('/') + result).valid);
        QVERIFY2(contents(byCommand + QLatin1Char('/') + result) == expected, qPrintable(result));
    }
}

void ConvertCommandTest::wrongCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    QTest::newRow("an unknown format")
        << QStringList{"--format", "pcm12", "--beside", "x.aif"}
        << "corvane: there is no format \"pcm12\"; the formats are pcm8, pcm16, mulaw, pcm24, "
           "float32, float64\n";
    QTest::newRow("nowhere to go") << QStringList{"x.aif"}
                                   << "corvane: say where the results go: --output DIR or "
                                      "--beside, one of them\n";
    QTest::newRow("two places to go") << QStringList{"--beside", "--output", "/tmp", "x.aif"}
                                      << "corvane: say where the results go: --output DIR or "
                                         "--beside, one of them\n";
    QTest::newRow("an output folder that is not there")
        << QStringList{"--output", "/nonexistent/out", "x.aif"}
        << "corvane: the output folder /nonexistent/out does not exist\n";
    QTest::newRow("no jobs") << QStringList{"--beside", "--jobs", "0", "x.aif"}
                             << "corvane: --jobs takes a whole number of at least 1, not \"0\"\n";
    QTest::newRow("nothing to convert")
        << QStringList{"--beside"} << "corvane: no files or folders to convert\n";
    QTest::newRow("an unknown option")
        << QStringList{"--beside", "--bogus", "x.aif"} << "corvane: Unknown option 'bogus'.\n";
}

// A command line that cannot be right ends with 2, says why and converts nothing.
void ConvertCommandTest::wrongCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    const Ended ended = convert(arguments);
    QCOMPARE(ended.exitCode, 2);
    QCOMPARE(ended.out, QString());
    QCOMPARE(ended.error, said + QStringLiteral("Try \"corvane --convert --help\".\n"));
}

// A damaged file among good ones: named with the window's reason, its older result left as it
// was, the others converted, and the status 1.
void ConvertCommandTest::failuresNamedAndOlderResultsKept()
{
    QTemporaryDir folder;
    const QString good = folder.filePath(QStringLiteral("good.aif"));
    writeLooped(good, 1);
    const QString damaged = folder.filePath(QStringLiteral("damaged.aif"));
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Aiff::tone(Aiff::Encoding::Pcm16, 1, 8000, 100).bytes().left(12) + "COMMgarbage");
    file.close();
    const QString older = folder.filePath(QStringLiteral("damaged.wav"));
    Wav::writeSmall(older);
    const QByteArray olderBytes = contents(older);

    const Ended ended = convert({"--beside", "--format", "pcm24", good, damaged,
                                 folder.filePath(QStringLiteral("missing.aif"))});
    QCOMPARE(ended.exitCode, 1);
    QVERIFY2(ended.out.startsWith(QStringLiteral("Converted 1 of 3 files in ")),
             qPrintable(ended.out));
    QVERIFY2(ended.out.contains(QStringLiteral("Not converted:\n  %1: ").arg(damaged)),
             qPrintable(ended.out));
    QVERIFY2(ended.out.contains(QStringLiteral("  %1: No such file or directory\n")
                                    .arg(folder.filePath(QStringLiteral("missing.aif")))),
             qPrintable(ended.out));
    // Away from a terminal, a plain line for each file as it is settled.
    QCOMPARE(ended.error.count(QLatin1Char('\n')), 3);
    QVERIFY2(ended.error.contains(QStringLiteral("/3] converted: %1\n").arg(good)),
             qPrintable(ended.error));
    QVERIFY2(ended.error.contains(QStringLiteral("/3] not converted: %1: ").arg(damaged)),
             qPrintable(ended.error));
    QCOMPARE(contents(older), olderBytes);
    const Wav result = Wav::read(folder.filePath(QStringLiteral("good.wav")));
    QVERIFY(result.valid);
    QCOMPARE(result.bitsPerSample, 24);
    QCOMPARE(result.samples.size(), 4000);
    QCOMPARE(filesBelow(folder.path()),
             QStringList({"damaged.aif", "damaged.wav", "good.aif", "good.wav"}));
}

// A folder keeps its tree below the output folder, so one name in two folders makes two
// results; two sources of one name in one folder, and a result that would replace a file given
// to convert, are left alone and named, however many jobs run.
void ConvertCommandTest::treeKeptAndNoResultReplacesAnother()
{
    QTemporaryDir folder;
    const QString tree = folder.filePath(QStringLiteral("songs"));
    QVERIFY(QDir().mkpath(tree + QStringLiteral("/a/deeper")));
    QVERIFY(QDir().mkpath(tree + QStringLiteral("/b")));
    writeLooped(tree + QStringLiteral("/a/x.aif"), 1);
    writeLooped(tree + QStringLiteral("/a/x.aiff"), 2);
    writeLooped(tree + QStringLiteral("/b/x.aif"), 2);
    writeLooped(tree + QStringLiteral("/a/deeper/y.AIFC"), 1);
    writeLooped(tree + QStringLiteral("/b/~x.aif"), 1);
    writeLooped(tree + QStringLiteral("/b/notes.txt"), 1);
    const QString out = folder.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    // Given by itself too, and beside a WAV given as a source, which its result would replace.
    const QString given = folder.filePath(QStringLiteral("z.aif"));
    writeLooped(given, 1);
    const QString listedWav = out + QStringLiteral("/z.wav");
    Wav::writeSmall(listedWav);
    const QByteArray listedBytes = contents(listedWav);

    const Ended ended = convert({"--output", out, "--jobs", "3", tree, given, listedWav});
    QCOMPARE(ended.exitCode, 1);
    QCOMPARE(filesBelow(out),
             QStringList({"songs/a/deeper/y.wav", "songs/a/x.wav", "songs/b/x.wav", "z.wav"}));
    QCOMPARE(contents(listedWav), listedBytes);
    QVERIFY2(ended.out.contains(QStringLiteral("  %1: the result would replace %2, which is in "
                                               "the list, so it was left alone\n")
                                    .arg(given, listedWav)),
             qPrintable(ended.out));
    // Which of the two is first is the folder's own order; the other is left alone.
    const bool aifFirst = !ended.out.contains(tree + QStringLiteral("/a/x.aif: "));
    const QString first =
        tree + (aifFirst ? QStringLiteral("/a/x.aif") : QStringLiteral("/a/x.aiff"));
    const QString second =
        tree + (aifFirst ? QStringLiteral("/a/x.aiff") : QStringLiteral("/a/x.aif"));
    QVERIFY2(ended.out.contains(QStringLiteral("  %1: the result would replace the result of %2, "
                                               "converted earlier in this run, so it was left "
                                               "alone\n")
                                    .arg(second, first)),
             qPrintable(ended.out));
    QCOMPARE(Wav::read(out + QStringLiteral("/songs/a/x.wav")).channels, aifFirst ? 1 : 2);
    QCOMPARE(Wav::read(out + QStringLiteral("/songs/b/x.wav")).channels, 2);
}

void ConvertCommandTest::stopsAtOnce_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("Ctrl+C") << SIGINT;
    QTest::newRow("kill") << SIGTERM;
}

// Stopped while two converters run: both end with everything they started, their unfinished
// results go, the results finished before stay whole, and the summary names what was not done.
void ConvertCommandTest::stopsAtOnce()
{
    QFETCH(int, signalNumber);
    QTemporaryDir folder;
    const QString result = folder.filePath(QStringLiteral("converted.wav"));
    Wav::writeSmall(result, 50);
    // The stand-in writes a whole result at once for a quick file, and hangs halfway for a slow
    // one, with a child of its own.
    const FakeConverter converter(
        QStringLiteral("case $IN in *slow*) log started; printf partial > \"$OUT\"; sleep 600 & "
                       "wait;; esac\n%1 > \"$OUT\"")
            .arg(FakeConverter::printing(result)));
    const QString out = folder.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    QStringList sources;
    for (const QString &name : {"quick1", "quick2", "quick3", "slow1", "slow2", "slow3"}) {
        sources << folder.filePath(name + QStringLiteral(".aif"));
        Aiff::tone(Aiff::Encoding::Pcm16, 1, 8000, 100).write(sources.last());
    }
    QProcess program;
    startConvert(program, QStringList{"--output", out, "--jobs", "2"} + sources);
    QTRY_COMPARE_WITH_TIMEOUT(converter.logLines().size(), 2, 30000);
    ::kill(pid_t(program.processId()), signalNumber);
    QVERIFY(program.waitForFinished(10000));
    const QString summary = QString::fromLocal8Bit(program.readAllStandardOutput());

    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(converter.running(), QList<qint64>());
    QCOMPARE(filesBelow(out), QStringList({"quick1.wav", "quick2.wav", "quick3.wav"}));
    for (const QString &name : filesBelow(out)) {
        QCOMPARE(contents(out + QLatin1Char('/') + name), contents(result));
    }
    QVERIFY2(summary.startsWith(QStringLiteral("Converted 3 of 6 files in ")), qPrintable(summary));
    for (const QString &slow : sources.mid(3, 2)) {
        QVERIFY2(summary.contains(slow + QStringLiteral(": the run was stopped while it was "
                                                        "converted\n")),
                 qPrintable(summary));
    }
    QVERIFY2(summary.contains(sources.last() + QStringLiteral(": the run was stopped before it "
                                                              "was converted\n")),
             qPrintable(summary));
}

// On a terminal the progress is one line, written afresh and cleared at the end, and the
// summary stays.
void ConvertCommandTest::progressOnATerminal()
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("take.aif"));
    writeLooped(source, 1);
    QProcess terminal;
    terminal.setProcessEnvironment(withoutDisplay());
    // script(1) runs the command on a terminal of its own and passes on what it shows.
    terminal.start(QStringLiteral("script"),
                   {QStringLiteral("-qec"),
                    QStringLiteral("'%1' --convert --beside '%2'").arg(CORVANE_EXECUTABLE, source),
                    QStringLiteral("/dev/null")});
    QVERIFY(terminal.waitForFinished(60000));
    QCOMPARE(terminal.exitCode(), 0);
    const QByteArray shown = terminal.readAllStandardOutput();
    QVERIFY2(shown.contains("\r\033[K[1/1] 0:0"), shown.constData());
    QVERIFY2(shown.contains("\r\033[KConverted 1 of 1 files in "), shown.constData());
    QVERIFY2(!shown.contains("converted: "), shown.constData());
}

// The command line neither reads the window's choices (a stored 64-bit format is not taken)
// nor writes any.
void ConvertCommandTest::storedChoicesUntouched()
{
    TestSettings::clear();
    TestSettings::write({{QStringLiteral("Combo1"), QStringLiteral("5")},
                         {QStringLiteral("Option1"), QStringLiteral("0")}});
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QStringList before = filesBelow(config);
    QStringList contentsBefore;
    for (const QString &file : before) {
        contentsBefore << QString::fromLatin1(contents(config + QLatin1Char('/') + file).toHex());
    }
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("take.aif"));
    writeLooped(source, 1);
    QCOMPARE(convert({"--beside", source}).exitCode, 0);
    QCOMPARE(Wav::read(folder.filePath(QStringLiteral("take.wav"))).bitsPerSample, 16);
    QCOMPARE(filesBelow(config), before);
    for (int i = 0; i < before.size(); ++i) {
        QCOMPARE(QString::fromLatin1(contents(config + QLatin1Char('/') + before.at(i)).toHex()),
                 contentsBefore.at(i));
    }
    TestSettings::clear();
}

QTEST_MAIN(ConvertCommandTest)
#include "tst_convertcommand.moc"
