// One file's conversion without a window: the system's FFmpeg, with faults put into what it
// leaves behind, and the result checked down to its samples.
#include "aiff.h"
#include "common/convertersandbox.h"
#include "core/converter.h"
#include "core/fileconversion.h"
#include "core/processrunner.h"
#include "core/resultsaver.h"
#include "readseam.h"
#include "wav.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cerrno>
#include <functional>

namespace {

// An unreadable or missing file gives empty bytes, so a destination that was never written
// compares as empty.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The converter's temporary result, named last in its arguments.
QString outputOf(const QStringList &arguments)
{
    QString last = arguments.constLast();
    // Strips the "file:" protocol prefix, five characters, so "file:/tmp/r.wav" gives
    // "/tmp/r.wav".
    return last.startsWith(QStringLiteral("file:")) ? last.mid(5) : last;
}

// What goes wrong around the real converter, with what it was given.
using Fault = std::function<Outcome<ProcessOutcome>(
    const QStringList &arguments, const QString &source, const ConverterSandbox &sandbox)>;

// The real converter in the sandbox that the conversion made for it.
Outcome<ProcessOutcome> runFfmpegConfined(const QStringList &arguments,
                                          const ConverterSandbox &sandbox)
{
    // Uses the converter found next to the test binary and runs it with the sandbox the conversion
    // prepared.
    ProcessRunner runner;
    return runner.runAndWait(Converter::find(QCoreApplication::applicationDirPath()).path(),
                             arguments, &sandbox);
}

} // namespace

class FileConversionTest : public QObject {
    Q_OBJECT

private slots:
    void sourceIsReadThroughTheHeldFile();
    void failingSourceReadsAreNoted_data();
    void failingSourceReadsAreNoted();
    void ownConverterReadsAiffAlone_data();
    void ownConverterReadsAiffAlone();
    void whatTheConverterAddsNeverLeaves();
    void sandboxedConverterDecodesWhatFfmpegDecodes_data();
    void sandboxedConverterDecodesWhatFfmpegDecodes();
    void wholeResultTakesItsName();
    void failedResultLeavesTheOlderOne_data();
    void failedResultLeavesTheOlderOne();
    void failuresInPlainWords_data();
    void failuresInPlainWords();
};

void FileConversionTest::failuresInPlainWords_data()
{
    // The source's bytes made from a 1-second file, and what the row says: a note when it was
    // converted, else its reason; FFmpeg's own words stay for the details.
    QTest::addColumn<QByteArray>("compression"); // put into an AIFF-C file's header
    QTest::addColumn<bool>("cutInHalf");
    QTest::addColumn<bool>("converterFails");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("ffmpegSaid");
    // The cut-short file still converts, and the shortfall comes back as a note while the reason
    // stays empty.
    QTest::newRow("cut in half") << QByteArray() << true << false
                                 << "the file ends before its sound does: 0.5 of 1.0 seconds were "
                                    "converted"
                                 << QString() << false;
    // When FFmpeg also exits with 1, the same shortfall becomes the reason, and FFmpeg's own line
    // is kept for the details.
    QTest::newRow("cut in half, and the converter fails")
        << QByteArray() << true << true << QString()
        << "the file ends before its sound does: it holds 0.5 of 1.0 seconds" << true;
    // An unknown compression code is refused by name, with FFmpeg's words kept.
    QTest::newRow("a compression FFmpeg cannot decode")
        << QByteArray("DWVW") << false << false << QString()
        << "FFmpeg cannot decode this AIFF-C compression (DWVW)" << true;
    // A whole file gives neither a note nor a reason.
    QTest::newRow("whole") << QByteArray() << false << false << QString() << QString() << false;
}

void FileConversionTest::failuresInPlainWords()
{
    QFETCH(QByteArray, compression);
    QFETCH(bool, cutInHalf);
    QFETCH(bool, converterFails);
    QFETCH(QString, note);
    QFETCH(QString, reason);
    QFETCH(bool, ffmpegSaid);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("take.aif"));
    // The little-endian encoding is used when a compression is given, because its header carries a
    // compression code that can be swapped out below.
    const Aiff aiff = Aiff::tone(compression.isEmpty() ? Aiff::Encoding::Pcm16
                                                       : Aiff::Encoding::Pcm16LittleEndian,
                                 1, 8000, 8000);
    QByteArray bytes = aiff.bytes();
    if (!compression.isEmpty()) {
        // Puts the row's four-character code in place of the little-endian one, so the header
        // names a compression the converter cannot decode.
        bytes.replace("sowt", compression);
    }
    if (cutInHalf) {
        // Chops 8000 bytes off the end so the sound data stops partway; the last check then
        // expects 4000 samples instead of the whole file's 8000.
        bytes.chop(8000);
    }
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    // Runs the real converter, then makes it look as if it failed with a disk error that names the
    // source.
    const auto run = [converterFails](const QStringList &arguments,
                                      const ConverterSandbox &sandbox) {
        Outcome<ProcessOutcome> outcome = runFfmpegConfined(arguments, sandbox);
        // A longer file cut short fails in FFmpeg with a failing disk's words.
        if (converterFails) {
            outcome.value().exitCode = 1;
            outcome.value().lastErrorLine = QStringLiteral("take.aif: Input/output error");
        }
        return outcome;
    };
    ResultSaver saver;
    const Outcome<> converted = FileConversion::convert(
        source, dir.filePath(QStringLiteral("take.wav")), QStringLiteral("pcm_s16le"), run, saver);
    QCOMPARE(converted.reason(), reason);
    // A failed row stops here, after checking whether FFmpeg's words were kept for the details.
    if (!converted.isDone()) {
        QCOMPARE(!converted.why().saidByProgram().isEmpty(), ffmpegSaid);
        return;
    }
    // The saved results and the destination are read only after waitForAll returns; a single entry
    // is expected for the one file.
    saver.waitForAll();
    const QList<ResultSaver::Saved> saved = saver.takeSaved();
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().notes, note.isEmpty() ? QStringList() : QStringList{note});
    QCOMPARE(Wav::read(dir.filePath(QStringLiteral("take.wav"))).samples.size(),
             cutInHalf ? 4000 : 8000);
}

void FileConversionTest::wholeResultTakesItsName()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("loop.aif"));
    const QString destination = dir.filePath(QStringLiteral("out/loop.wav"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
    Aiff aiff = Aiff::tone(Aiff::Encoding::Pcm16, 2, 44100, 300);
    // A single marker, so the result can be checked for a cue chunk.
    aiff.extraChunks = Aiff::markerChunk({{1, 100, "Start"}});
    aiff.write(source);

    ResultSaver saver;
    QCOMPARE(FileConversion::convert(source, destination, QStringLiteral("pcm_s16le"),
                                     runFfmpegConfined, saver)
                 .reason(),
             QString());
    saver.waitForAll();
    const QList<ResultSaver::Saved> saved = saver.takeSaved();
    QCOMPARE(saved.size(), 1);
    // An empty reason means the result was placed at its destination without failing.
    QCOMPARE(saved.first().placed.reason(), QString());
    QCOMPARE(saved.first().notes, QStringList());

    const Wav wav = Wav::read(destination);
    QVERIFY(wav.valid);
    QCOMPARE(wav.formatTag, Wav::kPcm);
    QCOMPARE(wav.channels, 2);
    QCOMPARE(wav.sampleRate, 44100);
    QCOMPARE(wav.bitsPerSample, 16);
    QCOMPARE(wav.samples, aiff.samples);
    // The marker travels into the WAV result as a "cue " chunk.
    QVERIFY(contents(destination).contains("cue "));
    // Only loop.wav is left in the folder, hidden files included, so no temporary file stays
    // behind.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden).size(),
             1);
}

void FileConversionTest::failingSourceReadsAreNoted_data()
{
    QTest::addColumn<qint64>("from");
    QTest::newRow("the first read") << qint64(0);
    // Offset 12 is just past the FORM header, which is four bytes of ID, four of size and four of
    // form type.
    QTest::newRow("after the header") << qint64(12);
    // Offset 16 falls inside the eight-byte header of the first chunk after it.
    QTest::newRow("inside a chunk's header") << qint64(16);
    QTest::newRow("inside the markers") << qint64(60);
}

// The disk fails while the loops and markers are read (the converter, another process, reads
// on): the row says that they could not be read, and nothing waits for ever.
void FileConversionTest::failingSourceReadsAreNoted()
{
    QFETCH(qint64, from);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("loop.aif"));
    Aiff aiff = Aiff::tone(Aiff::Encoding::Pcm16, 1, 8000, 200);
    aiff.extraChunks = Aiff::markerChunk({{1, 100, "Start"}});
    aiff.write(source);
    // Sets up failing reads of this source from the row's offset with EIO, whose text
    // "Input/output error" appears in the expected note.
    ReadSeam::failFrom(source, from, EIO);
    ResultSaver saver;
    const QString reason =
        FileConversion::convert(source, dir.filePath(QStringLiteral("loop.wav")),
                                QStringLiteral("pcm_s16le"), runFfmpegConfined, saver)
            .reason();
    // Cleared before any check, because a failing QCOMPARE returns early and would leave later
    // tests reading through the fault.
    ReadSeam::failFrom(QString(), 0, 0);
    // The conversion itself still succeeds; only a note records the markers and loops that could
    // not be read.
    QCOMPARE(reason, QString());
    saver.waitForAll();
    const QList<ResultSaver::Saved> saved = saver.takeSaved();
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().notes,
             QStringList{QStringLiteral("its markers and loops could not be read (Input/output "
                                        "error)")});
}

// Corvane's own converter reads AIFF and AIFF-C files and nothing else: a file of another kind
// under an AIFF name is refused in plain words, and no other reader is there to try it.
void FileConversionTest::ownConverterReadsAiffAlone_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("a WAV file") << "wav";
    QTest::newRow("a Matroska file") << "matroska";
}

void FileConversionTest::ownConverterReadsAiffAlone()
{
    QFETCH(QString, format);
    // Without the own converter next to the test binary there is nothing to check, so the test is
    // skipped rather than failed.
    if (!QFileInfo::exists(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/corvane-ffmpeg"))) {
        QSKIP("Corvane's own converter was not built here: the build said why");
    }
    const Converter own = Converter::find(QCoreApplication::applicationDirPath());
    QCOMPARE(own.kind(), Converter::Kind::Own);
    // Every decoder that the AIFF reader's codec table can ask for is there.
    QProcess decoders;
    decoders.start(own.path(), {QStringLiteral("-hide_banner"), QStringLiteral("-decoders")});
    QVERIFY(decoders.waitForFinished());
    const QString decoderList = QString::fromUtf8(decoders.readAllStandardOutput());
    for (const char *decoder :
         {"pcm_s8",    "pcm_u8",    "pcm_s16be", "pcm_s16le",    "pcm_s24be",    "pcm_s32be",
          "pcm_f32be", "pcm_f64be", "pcm_alaw",  "pcm_mulaw",    "mace3",        "mace6",
          "gsm",       "g722",      "g726le",    "adpcm_ima_qt", "adpcm_ima_ws", "qdmc",
          "qdm2",      "qcelp",     "sdx2_dpcm"}) {
        // The name is matched with a space on each side so that a longer name cannot match it, as
        // "gsm" would inside "gsm_ms".
        QVERIFY2(decoderList.contains(QLatin1Char(' ') + QLatin1String(decoder) + QLatin1Char(' ')),
                 decoder);
    }
    QProcess demuxers;
    demuxers.start(own.path(), {QStringLiteral("-hide_banner"), QStringLiteral("-demuxers")});
    QVERIFY(demuxers.waitForFinished());
    // The list begins after the "--" line that closes the header, with one demuxer per line.
    const QStringList readers = QString::fromUtf8(demuxers.readAllStandardOutput())
                                    .section(QStringLiteral("--\n"), 1)
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Exactly one demuxer must be built in.
    QCOMPARE(readers.size(), 1);
    // Collapsed to single spaces, a line reads "<flags> <name> <description>", so section 1 is the
    // name, as in "D aiff Audio IFF", which gives "aiff".
    QCOMPARE(readers.first().simplified().section(QLatin1Char(' '), 1, 1), QStringLiteral("aiff"));

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("x.aif"));
    // The system FFmpeg writes a 0.1-second sine in the row's container under an .aif name.
    QCOMPARE(QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                               {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                "sine=duration=0.1", "-c:a", "pcm_s16le", "-f", format, source}),
             0);
    ResultSaver saver;
    // The own converter cannot read it, and the result is the plain refusal.
    QCOMPARE(FileConversion::convert(source, dir.filePath(QStringLiteral("x.wav")),
                                     QStringLiteral("pcm_s16le"), runFfmpegConfined, saver)
                 .reason(),
             QStringLiteral("it is not an AIFF file"));
}

// The converter reads the very file Corvane holds, through its descriptor: another file put under
// the source's name while the converter runs (and taken away again before the identity check)
// is never what it converts.
void FileConversionTest::sourceIsReadThroughTheHeldFile()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("tone.aif"));
    const QString aside = dir.filePath(QStringLiteral("held.aif"));
    const Aiff aiff = Aiff::tone(Aiff::Encoding::Pcm16, 1, 8000, 100);
    aiff.write(source);
    // Runs the converter while a longer tone stands under the source's name, then puts the
    // original back before returning, so the identity check afterwards still sees the held file.
    const FileConversion::Runner run = [&](const QStringList &arguments,
                                           const ConverterSandbox &sandbox) {
        QFile::rename(source, aside);
        Aiff::tone(Aiff::Encoding::Pcm16, 1, 8000, 300).write(source);
        Outcome<ProcessOutcome> outcome = runFfmpegConfined(arguments, sandbox);
        QFile::remove(source);
        QFile::rename(aside, source);
        return outcome;
    };
    ResultSaver saver;
    QCOMPARE(FileConversion::convert(source, dir.filePath(QStringLiteral("tone.wav")),
                                     QStringLiteral("pcm_s16le"), run, saver)
                 .reason(),
             QString());
    saver.waitForAll();
    // The samples are those of the 100-frame original, not of the 300-frame file that stood in its
    // place.
    QCOMPARE(Wav::read(dir.filePath(QStringLiteral("tone.wav"))).samples, aiff.samples);
}

// A converter taken over could hide what it read in a chunk of its result: the result the user
// gets has no such chunk, and the same sound.
void FileConversionTest::whatTheConverterAddsNeverLeaves()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("tone.aif"));
    const QString destination = dir.filePath(QStringLiteral("tone.wav"));
    const Aiff aiff = Aiff::tone(Aiff::Encoding::Pcm16, 1, 8000, 100);
    aiff.write(source);
    const QByteArray secret("the user's key");
    // Appends an extra chunk named "leak", with its size field, to the converter's temporary
    // result.
    const FileConversion::Runner run = [&](const QStringList &arguments,
                                           const ConverterSandbox &sandbox) {
        Outcome<ProcessOutcome> outcome = runFfmpegConfined(arguments, sandbox);
        QFile result(outputOf(arguments));
        result.open(QIODevice::ReadWrite);
        QByteArray bytes = result.readAll();
        bytes += "leak" + QByteArray("\x0e\0\0\0", 4) + secret;
        // Rewrites the RIFF size at offset 4 to the new length minus 8, so the result still looks
        // complete with the added chunk.
        qToLittleEndian<quint32>(quint32(bytes.size() - 8), bytes.data() + 4);
        result.seek(0);
        result.write(bytes);
        return outcome;
    };
    ResultSaver saver;
    QCOMPARE(FileConversion::convert(source, destination, QStringLiteral("pcm_s16le"), run, saver)
                 .reason(),
             QString());
    saver.waitForAll();
    // The added bytes are missing from what reaches the user, while the sound below stays
    // unchanged.
    QVERIFY(!contents(destination).contains(secret));
    QCOMPARE(Wav::read(destination).samples, aiff.samples);
}

// Every decoder that FFmpeg can feed from an AIFF-C file it made runs inside the sandbox as it
// runs outside: the result holds the same samples as plain FFmpeg's.
void FileConversionTest::sandboxedConverterDecodesWhatFfmpegDecodes_data()
{
    QTest::addColumn<QString>("codec");
    // Codecs of several kinds: 8-, 16-, 32-bit and double-precision PCM, two companded formats and
    // one ADPCM.
    for (const char *codec : {"pcm_s8", "pcm_s16le", "pcm_s32be", "pcm_f64be", "pcm_alaw",
                              "pcm_mulaw", "adpcm_ima_qt"}) {
        QTest::newRow(codec) << QString::fromLatin1(codec);
    }
}

void FileConversionTest::sandboxedConverterDecodesWhatFfmpegDecodes()
{
    QFETCH(QString, codec);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("tone.aifc"));
    const QString plain = dir.filePath(QStringLiteral("plain.wav"));
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QStringList quiet{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                            QStringLiteral("error"), QStringLiteral("-y")};
    // Plain FFmpeg makes a stereo half-second AIFF-C file in the row's codec.
    QCOMPARE(QProcess::execute(
                 ffmpeg, quiet + QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=0.5",
                                             "-ac", "2", "-c:a", codec, "-f", "aiff", source}),
             0);
    // Plain FFmpeg decodes it unconfined to 32-bit float WAV, as the reference.
    QCOMPARE(QProcess::execute(ffmpeg, quiet + QStringList{"-i", source, "-c:a", "pcm_f32le", "-f",
                                                           "wav", plain}),
             0);

    const QString destination = dir.filePath(QStringLiteral("tone.wav"));
    ResultSaver saver;
    // The sandboxed conversion asks for the same float output, so the samples can be compared
    // exactly.
    QCOMPARE(FileConversion::convert(source, destination, QStringLiteral("pcm_f32le"),
                                     runFfmpegConfined, saver)
                 .reason(),
             QString());
    saver.waitForAll();
    const Wav expected = Wav::read(plain);
    const Wav wav = Wav::read(destination);
    QVERIFY(wav.valid && expected.valid);
    QCOMPARE(wav.channels, 2);
    QVERIFY(!wav.samples.isEmpty());
    QCOMPARE(wav.samples, expected.samples);
}

void FileConversionTest::failedResultLeavesTheOlderOne_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("reason");

    QTest::newRow("output error, exit 0")
        << Fault(
               [](const QStringList &arguments, const QString &, const ConverterSandbox &sandbox) {
                   Outcome<ProcessOutcome> outcome = runFfmpegConfined(arguments, sandbox);
                   // FFmpeg exits with 0, but an error line about writing the temporary result is
                   // added.
                   outcome.value().errorLines << QStringLiteral("Error writing trailer of file:%1: "
                                                                "Input/output error")
                                                     .arg(outputOf(arguments));
                   return outcome;
               })
        << QStringLiteral("the result could not be written (Error writing trailer of %1: "
                          "Input/output error)");
    QTest::newRow("RIFF size never written")
        << Fault(
               [](const QStringList &arguments, const QString &, const ConverterSandbox &sandbox) {
                   Outcome<ProcessOutcome> outcome = runFfmpegConfined(arguments, sandbox);
                   QFile result(outputOf(arguments));
                   result.open(QIODevice::ReadWrite);
                   result.seek(4);
                   // Overwrites the RIFF size field with 0xFF bytes so that it no longer matches
                   // the file's length.
                   result.write(QByteArray(4, char(0xFF)));
                   return outcome;
               })
        << QStringLiteral("the converter did not finish its result (its sizes do not match its "
                          "length)");
    // A message that could not be read may be the one that says the result is not whole.
    QTest::newRow("messages not read whole")
        << Fault(
               [](const QStringList &arguments, const QString &, const ConverterSandbox &sandbox) {
                   Outcome<ProcessOutcome> outcome = runFfmpegConfined(arguments, sandbox);
                   // Marks FFmpeg's messages as only partly read, which alone has to fail the
                   // conversion.
                   outcome.value().unreadMessages = QStringLiteral("Error reading from process");
                   return outcome;
               })
        << QStringLiteral("the converter's messages could not be read (Error reading from "
                          "process)");
    QTest::newRow("converter not run")
        << Fault([](const QStringList &, const QString &, const ConverterSandbox &) {
               // The converter never starts; ENOENT gives the "No such file or directory" text of
               // the expected reason.
               return Outcome<ProcessOutcome>::failed(Reason::system(ENOENT));
           })
        << QStringLiteral("the converter could not be started (No such file or directory)");
    QTest::newRow("source replaced")
        << Fault([](const QStringList &arguments, const QString &source,
                    const ConverterSandbox &sandbox) {
               // After the run, another tone with a different format and marker is renamed over
               // the source, so the check that comes after the run must see a changed file.
               Outcome<ProcessOutcome> outcome = runFfmpegConfined(arguments, sandbox);
               Aiff other = Aiff::tone(Aiff::Encoding::Pcm16, 2, 44100, 300);
               other.extraChunks = Aiff::markerChunk({{7, 5, "Other"}});
               other.write(source + QStringLiteral(".new"));
               QFile::remove(source);
               QFile::rename(source + QStringLiteral(".new"), source);
               return outcome;
           })
        << QStringLiteral("the source changed while it was converted");
}

void FileConversionTest::failedResultLeavesTheOlderOne()
{
    QFETCH(Fault, fault);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("loop.aif"));
    const QString destination = dir.filePath(QStringLiteral("out/loop.wav"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
    Aiff::tone(Aiff::Encoding::Pcm16, 1, 8000, 200).write(source);
    {
        QFile older(destination);
        QVERIFY(older.open(QIODevice::WriteOnly));
        // A result already at the destination, which each failing row must leave as it is.
        older.write("the older result");
    }

    ResultSaver saver;
    const FileConversion::Runner run = [&](const QStringList &arguments,
                                           const ConverterSandbox &sandbox) {
        return fault(arguments, source, sandbox);
    };
    QCOMPARE(FileConversion::convert(source, destination, QStringLiteral("pcm_s16le"), run, saver)
                 .reason(),
             reason.contains(QStringLiteral("%1")) ? reason.arg(destination) : reason);
    saver.waitForAll();
    // No saved entry comes back for a failed conversion.
    QVERIFY(saver.takeSaved().isEmpty());
    QCOMPARE(contents(destination), QByteArray("the older result"));
    // The older result is untouched, and no temporary file, hidden or not, is left beside it.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("loop.wav")});
}

QTEST_GUILESS_MAIN(FileConversionTest)
#include "tst_fileconversion.moc"
