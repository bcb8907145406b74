// Real conversions by the system's FFmpeg, checked down to the samples of the WAV files.
#include "aiff.h"
#include "conversionwindow.h"
#include "fakeconverter.h"
#include "filelist/filelistview.h"
#include "testsettings.h"
#include "wav.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <optional>

namespace {

// The extension of name picks which of .aif, .aiff or .aifc is exercised; audio is the tone
// written under that name and the reference that results are checked against.
struct Source {
    QString name;
    Aiff audio;
};

// Five sources span 8, 16 and 24-bit PCM, little-endian 16-bit and 32-bit float, mono and stereo,
// at three rates. Each format row converts all five in a single run.
QList<Source> sources()
{
    using E = Aiff::Encoding;
    return {
        {QStringLiteral("s16 stereo.aif"), Aiff::tone(E::Pcm16, 2, 44100, 3000)},
        {QStringLiteral("s24 mono.aiff"), Aiff::tone(E::Pcm24, 1, 48000, 3000)},
        {QStringLiteral("s8 mono 22050.aif"), Aiff::tone(E::Pcm8, 1, 22050, 3000)},
        {QStringLiteral("sowt stereo.aifc"), Aiff::tone(E::Pcm16LittleEndian, 2, 44100, 3000)},
        {QStringLiteral("float stereo.aifc"), Aiff::tone(E::Float32, 2, 22050, 3000)},
    };
}

// How far a converted sample may lie from its source: nothing where no precision is lost,
// one step of the coarser format where it is, and the companding error of mu-law.
double tolerance(const Aiff &source, int targetFormat, int targetBits, double sample)
{
    // Mu-law error grows with the sample: 0.5 may be off by 0.5/16 + 8/32768, about 0.0315, while
    // a near-silent sample gets only the fixed part, about 0.00024.
    if (targetFormat == Wav::kMuLaw) {
        return std::abs(sample) / 16.0 + 8.0 / 32768.0;
    }
    const bool sourceIsFloat = source.encoding == Aiff::Encoding::Float32;
    // A float target holds every source sample exactly. So does an integer target at least as wide
    // as an integer source, such as 24 bits from an 8-bit source.
    if (targetFormat == Wav::kFloat) {
        return 0.0;
    }
    if (!sourceIsFloat && targetBits >= source.bitsPerSample()) {
        return 0.0;
    }
    // Otherwise the tolerance is one step of the target: 16 bits allows 2^-15, about 3.05e-5, and
    // a float source into 24 bits allows 2^-23.
    return std::ldexp(1.0, -(targetBits - 1));
}

// Hashes the whole file, so comparing two digests shows whether any byte changed.
QByteArray digest(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Covers every file below folder, hidden ones and those in subfolders included, keyed by full
// path. Two snapshots taken around a run show what the run added or altered.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, digest(path));
    }
    return files;
}

} // namespace

class ConversionTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so settings left by one run do not carry
    // into the next.
    void init() { TestSettings::clear(); }

    void everyFormatKeepsTheSamples_data();
    void everyFormatKeepsTheSamples();
    void besideTheSource();
    void sameNameInOneRunKeepsTheFirst_data();
    void sameNameInOneRunKeepsTheFirst();
    void longNamesConvert_data();
    void longNamesConvert();
    void twoRunsAtOnceBothWhole();
    void badInputsAreNamedAndLeaveNothing();
    void wavSourceIsNeverOverwritten();
    void destinationInTheWay_data();
    void destinationInTheWay();
    void fullDiskIsNamed_data();
    void fullDiskIsNamed();
    void folderRemovedMidRunIsNamed();
};

void ConversionTest::everyFormatKeepsTheSamples_data()
{
    // Supplies the entry, format and bits columns read below: the value handed to pickFormat, and
    // the WAV format and sample width it must produce.
    Wav::addFormatRows();
}

void ConversionTest::everyFormatKeepsTheSamples()
{
    QFETCH(int, entry);
    QFETCH(int, format);
    QFETCH(int, bits);

    ConversionWindow converter;
    const QList<Source> all = sources();
    // All sources are listed before a single run, so one run converts every encoding into the
    // chosen format.
    for (const Source &source : all) {
        source.audio.write(converter.path(source.name));
        converter.list->addListRow(converter.path(source.name));
    }
    converter.pickFormat(entry);
    converter.saveTo(converter.path(QStringLiteral("out")));
    // A bare "Done." means every row converted. The other checks show that failures are listed
    // after it.
    QCOMPARE(converter.run(), QStringLiteral("Done."));

    for (const Source &source : all) {
        // Only the last extension is replaced: "sowt stereo.aifc" gives "sowt stereo.wav", and
        // "s24 mono.aiff" gives "s24 mono.wav".
        const QString name = source.name.section(QLatin1Char('.'), 0, -2) + QStringLiteral(".wav");
        const Wav wav = Wav::read(converter.path(QStringLiteral("out/") + name));
        QVERIFY2(wav.valid, qPrintable(name));
        // Format, width, channels, rate and count must all match exactly before any sample is
        // compared.
        QCOMPARE(wav.effectiveFormat, format);
        QCOMPARE(wav.bitsPerSample, bits);
        QCOMPARE(wav.channels, source.audio.channels);
        QCOMPARE(wav.sampleRate, source.audio.sampleRate);
        QCOMPARE(wav.samples.size(), source.audio.samples.size());
        double worst = 0;
        for (qsizetype i = 0; i < wav.samples.size(); ++i) {
            const double in = source.audio.samples.at(i);
            const double error = std::abs(wav.samples.at(i) - in);
            // Each sample is judged alone against its own tolerance. The message prints 17
            // significant digits, so both doubles are shown exactly.
            if (error > tolerance(source.audio, format, bits, in)) {
                QFAIL(qPrintable(QStringLiteral("%1 sample %2: %3 became %4")
                                     .arg(name)
                                     .arg(i)
                                     .arg(in, 0, 'g', 17)
                                     .arg(wav.samples.at(i), 0, 'g', 17)));
            }
            worst = std::max(worst, error);
        }
        // The largest error is logged even when every sample passes, so drift within tolerance
        // stays visible.
        qInfo("%s: largest sample error %g", qPrintable(name), worst);
    }
}

void ConversionTest::besideTheSource()
{
    ConversionWindow converter;
    QDir().mkpath(converter.path(QStringLiteral("a")));
    QDir().mkpath(converter.path(QStringLiteral("b")));
    const Aiff tone = Aiff::tone(Aiff::Encoding::Pcm16, 1, 8000, 400);
    // The two sources sit in different folders, one with an upper-case extension. Each result must
    // land next to its own source, with that extension replaced by .wav.
    for (const char *name : {"a/one.aif", "b/two.AIFF"}) {
        tone.write(converter.path(QString::fromLatin1(name)));
        converter.list->addListRow(converter.path(QString::fromLatin1(name)));
    }
    converter.started.find<QLineEdit>("Text1")->setText(QString());
    converter.saveBesideSource();
    QCOMPARE(converter.run(), QStringLiteral("Done."));
    QCOMPARE(Wav::read(converter.path(QStringLiteral("a/one.wav"))).samples, tone.samples);
    QCOMPARE(Wav::read(converter.path(QStringLiteral("b/two.wav"))).samples, tone.samples);
}

void ConversionTest::sameNameInOneRunKeepsTheFirst_data()
{
    // Into one folder, a/x.aif and b/x.aiff both map to out/x.wav. Beside the sources, a/x.aif and
    // a/x.aiff both map to a/x.wav. Each layout runs in both list orders.
    QTest::addColumn<bool>("besideSource");
    QTest::addColumn<bool>("stereoFirst");
    QTest::newRow("into one folder") << false << true;
    QTest::newRow("into one folder, the other order") << false << false;
    QTest::newRow("beside the sources") << true << true;
    QTest::newRow("beside the sources, the other order") << true << false;
}

// Two sources of one name into one folder: the first result of the run stays whole, the second
// row is named; a result left by an earlier run (read-only, even) is replaced as usual.
void ConversionTest::sameNameInOneRunKeepsTheFirst()
{
    QFETCH(bool, besideSource);
    QFETCH(bool, stereoFirst);
    ConversionWindow converter;
    // The result is compared byte for byte with FFmpeg's own pcm_s16le output, so the entry picked
    // here has to produce exactly that.
    converter.pickFormat(1);
    QDir().mkpath(converter.path(QStringLiteral("a")));
    QDir().mkpath(converter.path(QStringLiteral("b")));
    const QString stereo = converter.path(QStringLiteral("a/x.aif"));
    const QString mono =
        converter.path(besideSource ? QStringLiteral("a/x.aiff") : QStringLiteral("b/x.aiff"));
    // The two tones differ in channels and rate, so the result's bytes show which source it came
    // from.
    Aiff::tone(Aiff::Encoding::Pcm16, 2, 11025, 500).write(stereo);
    Aiff::tone(Aiff::Encoding::Pcm16, 1, 8000, 400).write(mono);
    const QString first = stereoFirst ? stereo : mono;
    const QString second = stereoFirst ? mono : stereo;
    converter.list->addListRow(first);
    converter.list->addListRow(second);
    const QString out =
        besideSource ? converter.path(QStringLiteral("a")) : converter.path(QStringLiteral("out"));
    if (besideSource) {
        converter.saveBesideSource();
    } else {
        converter.saveTo(out);
    }
    const QString result = out + QStringLiteral("/x.wav");
    // A read-only file from an earlier run already holds the shared destination. The expected
    // message names only the second row, so this file must be replaced rather than reported.
    QFile old(result);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older result");
    old.close();
    old.setPermissions(QFileDevice::ReadOwner);

    const QString direct = converter.path(QStringLiteral("direct.wav"));
    // The first listed source is converted by FFmpeg directly, with -rf64 auto, and the run's
    // result must match it byte for byte.
    QCOMPARE(QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                               {"-loglevel", "error", "-i", first, "-acodec", "pcm_s16le", "-rf64",
                                "auto", direct}),
             0);
    // Only the second row is named, with the first as the result it would have replaced.
    const QString expected =
        QStringLiteral("Done.\n\n1 file was not converted:\n%1: the result would replace the "
                       "result of %2, converted earlier in this run, so it was left alone")
            .arg(second, first);
    // A second run replaces what the first left, and keeps its own first result in turn.
    for (int run = 0; run < 2; ++run) {
        // On the second pass, x.wav exists from the first pass. It is replaced again, and the
        // second row is skipped again.
        QCOMPARE(converter.run(), expected);
        QCOMPARE(digest(result), digest(direct));
    }
}

void ConversionTest::longNamesConvert_data()
{
    QTest::addColumn<QString>("name");
    // 246 x's plus ".wav" make a 250-byte result name, and 251 y's plus ".wav" make 255, the usual
    // limit for one name. The longer source extensions keep the source names within that limit
    // too.
    QTest::newRow("result name of 250 bytes") << QString(246, QLatin1Char('x')) + ".aiff";
    QTest::newRow("result name of 255 bytes") << QString(251, QLatin1Char('y')) + ".aif";
}

void ConversionTest::longNamesConvert()
{
    QFETCH(QString, name);
    ConversionWindow converter;
    const Aiff tone = Aiff::tone(Aiff::Encoding::Pcm16, 1, 8000, 300);
    tone.write(converter.path(name));
    converter.list->addListRow(converter.path(name));
    const QString out = converter.path(QStringLiteral("out"));
    converter.saveTo(out);

    QCOMPARE(converter.run(), QStringLiteral("Done."));
    // section(0, 0) keeps the text before the first dot, which here is the whole name except its
    // extension.
    const QString result =
        out + QLatin1Char('/') + name.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".wav");
    // The name is ASCII, so its encoded size equals its length; this confirms the result name was
    // not shortened.
    QVERIFY(QFile::encodeName(QFileInfo(result).fileName()).size() >= 250);
    QCOMPARE(Wav::read(result).samples, tone.samples);
    // Only the result is in the folder: no other file, hidden or not, is left beside it.
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Two windows converting the same list into one folder at the same moment: the second run
// starts while the first waits for its converter, and each leaves only whole results.
void ConversionTest::twoRunsAtOnceBothWhole()
{
    ConversionWindow first;
    ConversionWindow second;
    const Aiff tone = Aiff::tone(Aiff::Encoding::Pcm16, 2, 44100, 20000);
    const QString out = first.path(QStringLiteral("out"));
    for (const char *name : {"a.aif", "b.aif", "c.aif"}) {
        tone.write(first.path(QString::fromLatin1(name)));
        first.list->addListRow(first.path(QString::fromLatin1(name)));
        second.list->addListRow(first.path(QString::fromLatin1(name)));
    }
    first.saveTo(out);
    second.saveTo(out);
    QString secondMessage;
    // The zero-delay timer fires only once an event loop runs, which happens inside first.run()
    // while it waits, so the second run starts mid-first. If it never fires, secondMessage stays
    // empty and the comparison fails.
    QTimer::singleShot(0, this, [&] { secondMessage = second.run(); });

    QCOMPARE(first.run(), QStringLiteral("Done."));
    QCOMPARE(secondMessage, QStringLiteral("Done."));
    // Exactly three names means neither run left another file behind; each result must also hold
    // the whole tone.
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden),
             QStringList({"a.wav", "b.wav", "c.wav"}));
    for (const char *name : {"a.wav", "b.wav", "c.wav"}) {
        QCOMPARE(Wav::read(out + QLatin1Char('/') + QString::fromLatin1(name)).samples,
                 tone.samples);
    }
}

void ConversionTest::badInputsAreNamedAndLeaveNothing()
{
    ConversionWindow converter;
    const Aiff tone = Aiff::tone(Aiff::Encoding::Pcm16, 2, 44100, 300);
    // These names could be misread by a shell, a quoting step or FFmpeg: quotes, a newline, a
    // leading dash, the protocol-style prefixes concat: and pipe:, and non-ASCII text. Each must
    // convert as a plain file.
    const QStringList goodNames{QStringLiteral("quote \" and ' marks.aif"),
                                QStringLiteral("new\nline.aif"),
                                QStringLiteral("-y.aif"),
                                QStringLiteral("concat:a.aif"),
                                QStringLiteral("pipe:1.aif"),
                                QStringLiteral("Gr\u00fc\u00dfe \u266b.aif")};
    for (const QString &name : goodNames) {
        tone.write(converter.path(name));
    }
    // The four bad inputs are an empty file, a text file, an AIFF with no samples and a path never
    // created.
    QFile(converter.path(QStringLiteral("not audio.aif"))).open(QIODevice::WriteOnly);
    {
        QFile text(converter.path(QStringLiteral("text.aif")));
        text.open(QIODevice::WriteOnly);
        text.write("this is not a sound\n");
    }
    Aiff::tone(Aiff::Encoding::Pcm16, 2, 44100, 0)
        .write(converter.path(QStringLiteral("empty.aif")));
    const QStringList badNames{QStringLiteral("not audio.aif"), QStringLiteral("text.aif"),
                               QStringLiteral("empty.aif"), QStringLiteral("missing.aif")};

    for (const QString &name : goodNames + badNames) {
        converter.list->addListRow(converter.path(name));
    }
    // Taken after every source exists and before the run, so the comparison at the end covers all
    // of them.
    const QMap<QString, QByteArray> before = snapshot(converter.folder.path());
    converter.saveTo(converter.path(QStringLiteral("out")));

    const QString message = converter.run();
    qInfo("%s", qPrintable(message));
    // All failures lie in one folder, so that folder is named once and each failure line starts
    // with a bare file name, as the text.aif check below relies on.
    QVERIFY2(message.startsWith(QStringLiteral("Done.\n\nEvery file below is in %1\n\n4 files "
                                               "were not converted:\n")
                                    .arg(converter.folder.path())),
             qPrintable(message));
    for (const QString &name : badNames) {
        QVERIFY2(message.contains(QLatin1Char('\n') + name + QStringLiteral(": ")),
                 qPrintable(name));
        // chopped(4) drops ".aif": no result may exist for a failed input.
        QVERIFY(!QFile::exists(
            converter.path(QStringLiteral("out/") + name.chopped(4) + QStringLiteral(".wav"))));
    }
    QVERIFY2(message.contains(QStringLiteral("\ntext.aif: it is not an AIFF file")),
             qPrintable(message));
    // These two checks only require the words somewhere in the message, not on a particular row.
    QVERIFY2(message.contains(QStringLiteral("No such file or directory")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("no audio")), qPrintable(message));

    for (const QString &name : goodNames) {
        const Wav wav = Wav::read(
            converter.path(QStringLiteral("out/") + name.chopped(4) + QStringLiteral(".wav")));
        QVERIFY2(wav.valid, qPrintable(name));
        QCOMPARE(wav.samples, tone.samples);
    }
    // Nothing but the new results changed.
    QMap<QString, QByteArray> after = snapshot(converter.folder.path());
    // There is exactly one new file per good input, and every earlier file keeps its bytes, so the
    // sources are only read.
    QCOMPARE(after.size(), before.size() + goodNames.size());
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QCOMPARE(after.value(it.key()), it.value());
    }
}

// A .wav source converted beside itself would have its own path as the result. The run must refuse
// it and leave its bytes unchanged.
void ConversionTest::wavSourceIsNeverOverwritten()
{
    ConversionWindow converter;
    const Aiff tone = Aiff::tone(Aiff::Encoding::Pcm16, 1, 8000, 200);
    tone.write(converter.path(QStringLiteral("song.aif")));
    converter.list->addListRow(converter.path(QStringLiteral("song.aif")));
    converter.saveBesideSource();
    QCOMPARE(converter.run(), QStringLiteral("Done."));

    const QString wav = converter.path(QStringLiteral("song.wav"));
    const QByteArray original = digest(wav);
    // The list is cleared so the second run sees only the WAV produced by the first.
    converter.list->clear();
    converter.list->addListRow(wav);
    const QString message = converter.run();
    QVERIFY2(message.startsWith(QStringLiteral("Done.\n\n1 file was not converted:\n") + wav),
             qPrintable(message));
    QCOMPARE(digest(wav), original);
}

void ConversionTest::destinationInTheWay_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QString>("reason");
    QTest::newRow("destination is a folder") << "x.wav"
                                             << "Is a directory";
}

void ConversionTest::destinationInTheWay()
{
    QFETCH(QString, folderName);
    QFETCH(QString, reason);
    ConversionWindow converter;
    Aiff::tone(Aiff::Encoding::Pcm16, 1, 8000, 200).write(converter.path(QStringLiteral("x.aif")));
    converter.list->addListRow(converter.path(QStringLiteral("x.aif")));
    const QString out = converter.path(QStringLiteral("out"));
    converter.saveTo(out);
    // A non-empty folder named x.wav holds the result's place. The row must fail with the system's
    // reason, and the folder and its contents must survive.
    QVERIFY(QDir(out).mkpath(folderName + QStringLiteral("/inside")));

    const QString message = converter.run();
    QVERIFY2(message.startsWith(QStringLiteral("Done.\n\n1 file was not converted:\n") +
                                converter.path(QStringLiteral("x.aif")) + QStringLiteral(": ")),
             qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY(QFileInfo(out + QLatin1Char('/') + folderName + QStringLiteral("/inside")).isDir());
}

void ConversionTest::fullDiskIsNamed_data()
{
    QTest::addColumn<bool>("smallFileSystem");
    QTest::newRow("a small file system") << true;
    // Where none can be mounted (it needs root and a mount namespace) the same fault is still
    // reached, by a seam in the converter that fails its writes as a full disk does.
    QTest::newRow("a converter whose writes find no room") << false;
}

void ConversionTest::fullDiskIsNamed()
{
    QFETCH(bool, smallFileSystem);
    ConversionWindow converter;
    const QString small = converter.path(QStringLiteral("small"));
    QDir().mkpath(small);
    // 64 KiB: the size of the tmpfs, or the room the seam's variable grants.
    constexpr int kRoom = 64 * 1024;
    if (smallFileSystem) {
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=%1").arg(kRoom), QStringLiteral("tmpfs"), small});
        // A missing mount tool, missing privilege or a failed mount skips this row.
        // waitForFinished waits up to its default of 30 seconds.
        if (!mount.waitForFinished() || mount.exitCode() != 0) {
            QSKIP("a small file system cannot be mounted here (needs root and a mount "
                  "namespace); the full disk is tested through the seam in the converter");
        }
    }
    // The seam reaches the real converter through a wrapper script, from the wrapper's own
    // folder: the converter is given no variable and no file of the test's.
    std::optional<FakeConverter> wrapper;
    if (!smallFileSystem) {
        wrapper.emplace(QStringLiteral("LD_PRELOAD=\"${0%/*}/fulldisk.so\" "
                                       "CORVANE_TEST_DISK_ROOM=%1 exec '%2' \"$@\"")
                            .arg(kRoom)
                            .arg(QStandardPaths::findExecutable(QStringLiteral("ffmpeg"))));
        QVERIFY(QFile::copy(QStringLiteral(CORVANE_FULL_DISK_SEAM),
                            wrapper->folder() + QStringLiteral("/fulldisk.so")));
    }
    // Unmounts on every return from this function, failed checks included, so the tmpfs is not
    // left mounted over the temporary folder.
    const auto restore = qScopeGuard([&] {
        if (smallFileSystem) {
            QProcess::execute(QStringLiteral("umount"), {small});
        }
    });
    // An older x.wav already sits in the destination, and the checks at the end require it to keep
    // its bytes after the failed run.
    const QString keep = small + QStringLiteral("/x.wav");
    {
        QFile older(keep);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("an older result");
    }
    Aiff::tone(Aiff::Encoding::Pcm16, 2, 44100, 44100)
        .write(converter.path(QStringLiteral("x.aif")));
    converter.list->addListRow(converter.path(QStringLiteral("x.aif")));
    converter.saveTo(small);

    const QString message = converter.run();
    // FFmpeg ends well though it could not finish the file: its own words say so.
    QVERIFY2(message.contains(QStringLiteral(": the result could not be written (")),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("No space left on device")), qPrintable(message));
    // The failure must not be blamed on the source, and no name containing ".part" may appear in
    // the message.
    QVERIFY2(!message.contains(QStringLiteral("damaged")), qPrintable(message));
    QVERIFY(!message.contains(QStringLiteral(".part")));
    QFile older(keep);
    QVERIFY(older.open(QIODevice::ReadOnly));
    QCOMPARE(older.readAll(), QByteArray("an older result"));
    // Only the older x.wav remains, so the failed run left no other file behind.
    QCOMPARE(QDir(small).entryList(QDir::Files | QDir::Hidden), QStringList{"x.wav"});
}

void ConversionTest::folderRemovedMidRunIsNamed()
{
    ConversionWindow converter;
    const Aiff tone = Aiff::tone(Aiff::Encoding::Pcm16, 1, 8000, 400);
    for (const char *name : {"a.aif", "b.aif"}) {
        tone.write(converter.path(QString::fromLatin1(name)));
        converter.list->addListRow(converter.path(QString::fromLatin1(name)));
    }
    const QString out = converter.path(QStringLiteral("out"));
    converter.saveTo(out);
    // The folder goes as soon as the first result is in it.
    QTimer watch;
    // Polled every millisecond while run() processes events. The folder is removed as soon as
    // a.wav exists, so b.aif's conversion is expected to find its destination gone.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (QFile::exists(out + QStringLiteral("/a.wav"))) {
            QDir(out).removeRecursively();
            watch.stop();
        }
    });
    watch.start(1);

    const QString message = converter.run();
    // b.aif must be named with the system's reason, and not reported as a damaged source.
    QVERIFY2(message.contains(converter.path(QStringLiteral("b.aif")) + QStringLiteral(": ")),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("No such file or directory")), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("damaged")), qPrintable(message));
}

// Creates an application object, which the windows and timers here need.
QTEST_MAIN(ConversionTest)
#include "tst_conversion.moc"
