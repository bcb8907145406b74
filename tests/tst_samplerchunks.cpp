// Markers and loops of instrument samples, carried from AIFF into the WAV results by real runs,
// and read back by libsndfile.
#include "aiff.h"
#include "core/samplerchunks.h"
#include "core/samplerchunkswriter.h"
#include "core/wholeresult.h"
#include "filelist/filelistview.h"
#include "startedform.h"
#include "testsettings.h"
#include "wav.h"

#include <QBuffer>
#include <QComboBox>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sndfile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/wavfile.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

namespace {

void be16(QByteArray &out, int value)
{
    out.append(char((value >> 8) & 0xFF)).append(char(value & 0xFF));
}

void be32(QByteArray &out, quint32 value)
{
    be16(out, int(value >> 16));
    be16(out, int(value & 0xFFFF));
}

// Base note 60 detuned by -10 cents, keys 40 to 80, gain -3 dB; the loops as play mode, begin
// and end marker.
QByteArray instrument(const QList<int> &sustain, const QList<int> &release, int size = 20)
{
    return Aiff::instrumentChunk({60, -10, 40, 80, 1, 127, -3, sustain, release}, size);
}

// A "COMT" chunk's comments: on a marker, or (0) on the whole file.
QByteArray commentsChunk(const QList<QPair<qint16, QByteArray>> &comments)
{
    QByteArray body(2, '\0');
    qToBigEndian(quint16(comments.size()), body.data());
    for (const auto &[marker, text] : comments) {
        QByteArray head(8, '\0');
        qToBigEndian(quint16(marker), head.data() + 4);
        qToBigEndian(quint16(text.size()), head.data() + 6);
        body += head + text + (text.size() % 2 ? QByteArray(1, '\0') : QByteArray());
    }
    return Aiff::chunk("COMT", body);
}

const QList<Aiff::Marker> kMarkers{
    {1, 100, "Start"}, {2, 800, "Loop End"}, {3, 900, "Rel"}, {4, 0, "A"}};

struct Instrument {
    int frames = 0;
    int baseNote = 0;
    int detune = 0;
    QList<QList<int>> loops; // mode, start, end as libsndfile gives them
    QList<QPair<quint32, QByteArray>> cues;
};

Instrument readBack(const QString &wav)
{
    Instrument result;
    SF_INFO info{};
    SNDFILE *file = sf_open(wav.toLocal8Bit().constData(), SFM_READ, &info);
    if (!file) {
        return result;
    }
    result.frames = int(info.frames);
    SF_INSTRUMENT instrument{};
    if (sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE) {
        result.baseNote = instrument.basenote;
        result.detune = instrument.detune;
        for (int i = 0; i < instrument.loop_count; ++i) {
            result.loops << QList<int>{instrument.loops[i].mode, int(instrument.loops[i].start),
                                       int(instrument.loops[i].end)};
        }
    }
    SF_CUES cues{};
    if (sf_command(file, SFC_GET_CUE, &cues, sizeof cues) == SF_TRUE) {
        for (uint32_t i = 0; i < cues.cue_count; ++i) {
            result.cues << qMakePair(cues.cue_points[i].sample_offset,
                                     QByteArray(cues.cue_points[i].name));
        }
    }
    sf_close(file);
    return result;
}

// The chunks of a WAV file as this test reads them itself: the "inst" bytes, the loop ids of
// "smpl", and the "labl" texts by id.
struct WavChunks {
    QByteArray riffSize;
    QByteArray ds64;
    QByteArray instrument;
    QList<quint32> loopIds;
    QList<quint32> loopStarts;
    QMap<quint32, quint32> cuePoints; // id to frame
    QMap<quint32, QByteArray> labels;
    QMap<quint32, QByteArray> notes;
    QByteArray id3;
    QByteArray acid;
    QByteArray data;
};

quint32 le32At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

WavChunks readChunks(const QString &path)
{
    WavChunks found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return found;
    }
    const QByteArray bytes = file.readAll();
    found.riffSize = bytes.mid(4, 4);
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        quint64 size = le32At(bytes, at + 4);
        if (id == "data" && size == 0xFFFFFFFFu) {
            size = qFromLittleEndian<quint64>(found.ds64.constData() + 8);
        }
        const QByteArray body = bytes.mid(at + 8, qsizetype(size));
        if (id == "ds64") {
            found.ds64 = body;
        } else if (id == "inst") {
            found.instrument = body;
        } else if (id == "id3 ") {
            found.id3 = body;
        } else if (id == "acid") {
            found.acid = body;
        } else if (id == "data") {
            found.data = body;
        } else if (id == "smpl") {
            for (quint32 i = 0; i < le32At(body, 28); ++i) {
                found.loopIds << le32At(body, 36 + 24 * i);
                found.loopStarts << le32At(body, 36 + 24 * i + 8);
            }
        } else if (id == "cue ") {
            for (quint32 i = 0; i < le32At(body, 0); ++i) {
                found.cuePoints.insert(le32At(body, 4 + 24 * i), le32At(body, 4 + 24 * i + 20));
            }
        } else if (id == "LIST" && body.startsWith("adtl")) {
            for (qsizetype in = 4; in + 12 <= body.size();) {
                const quint32 labelSize = le32At(body, in + 4);
                if (body.mid(in, 4) == "labl" || body.mid(in, 4) == "note") {
                    (body.mid(in, 4) == "labl" ? found.labels : found.notes)
                        .insert(le32At(body, in + 8), body.mid(in + 12, labelSize - 4).chopped(1));
                }
                in += 8 + labelSize + (labelSize & 1);
            }
        }
        at += 8 + qsizetype(size) + qsizetype(size & 1);
    }
    return found;
}

} // namespace

Q_DECLARE_METATYPE(Aiff::Instrument)

namespace {

// FFmpeg's own conversion of a file, with the command line written out here.
int ffmpeg(const QString &source, const char *codec, const QString &result,
           const QStringList &options = {})
{
    return QProcess::execute(
        QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
        QStringList{"-loglevel", "error", "-i", source, "-acodec", QString::fromLatin1(codec)} +
            options + QStringList{result});
}

// An instrument sample and FFmpeg's own WAV of it, in a folder of their own.
struct FfmpegResult {
    QTemporaryDir folder;
    QString source = folder.filePath(QStringLiteral("take.aif"));
    QString result = folder.filePath(QStringLiteral("take.wav"));
    bool converted = false;

    FfmpegResult(const Aiff &aiff, const char *codec, const QStringList &options = {})
    {
        aiff.write(source);
        converted = ffmpeg(source, codec, result, options) == 0;
    }
};

struct Converted {
    QTemporaryDir folder;
    QString message;
    QString details;
    Wav wav;
    QString wavPath;
};

// Converts one source file through the main window, to 16-bit WAV unless another format of the
// list is named.
void convertFile(const QString &source, Converted &out, int format = 1)
{
    StartedForm started;
    started.find<FileListView>("ListView1")->addListRow(source);
    started.find<QComboBox>("Combo1")->setCurrentIndex(format);
    started.find<QLineEdit>("Text1")->setText(out.folder.path());
    started.find<QPushButton>("PushButton2")->click();
    QCOMPARE(started.dialogs.messages.size(), 1);
    out.message = started.dialogs.messages.first().text;
    out.details = started.dialogs.messages.first().details;
    out.wavPath = out.folder.filePath(QStringLiteral("take.wav"));
    out.wav = Wav::read(out.wavPath);
}

// Converts one AIFF through the main window, to 16-bit WAV unless another format is named.
void convert(const Aiff &aiff, Converted &out, int format = 1)
{
    const QString source = out.folder.filePath(QStringLiteral("take.aif"));
    aiff.write(source);
    convertFile(source, out, format);
}

Aiff tone()
{
    return Aiff::tone(Aiff::Encoding::Pcm16, 1, 44100, 1000);
}

// An Apple Loops "basc" chunk: version 1, the beats, root note, scale (3: neither), meter, and
// loop (0) or one-shot (1), then the reserved bytes.
QByteArray bascChunk(quint32 beats, quint16 root, quint16 numerator, quint16 denominator,
                     quint16 kind, quint32 size = 84)
{
    QByteArray body(qsizetype(size), '\0');
    const auto put16 = [&](qsizetype at, quint16 value) {
        if (at + 2 <= body.size()) {
            qToBigEndian(value, body.data() + at);
        }
    };
    const auto put32 = [&](qsizetype at, quint32 value) {
        if (at + 4 <= body.size()) {
            qToBigEndian(value, body.data() + at);
        }
    };
    put32(0, 1);
    put32(4, beats);
    put16(8, root);
    put16(10, 3);
    put16(12, numerator);
    put16(14, denominator);
    put16(16, kind);
    QByteArray chunk("basc");
    chunk.append(4, '\0');
    qToBigEndian(size, chunk.data() + 4);
    return chunk + body;
}

} // namespace

class SamplerChunksTest : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSettings::clear(); }

    void loopsAndMarkersKept();
    void libsndfileReadsEveryMarkerName_data();
    void libsndfileReadsEveryMarkerName();
    void withoutChunksTheConvertersOwnFile();
    void damagedChunksLeftOutAndNoted_data();
    void damagedChunksLeftOutAndNoted();
    void leftOutMarkersKeepTheirComments_data();
    void leftOutMarkersKeepTheirComments();
    void instrumentsPlayAsMeant_data();
    void instrumentsPlayAsMeant();
    void markerNamesAsText();
    void oddSizedResultKeepsItsPadByte();
    void notesBelongToTheirRun();
    void largeResultsKeepTheirChunks();
    void failedAppendLeavesTheConvertersFile_data();
    void failedAppendLeavesTheConvertersFile();
    void declaredSizesNeverSizeMemory_data();
    void declaredSizesNeverSizeMemory();
    void appleLoopsKeepTheirTempo_data();
    void appleLoopsKeepTheirTempo();
    void compressedSourceKeepsItsMarkers();
    void textAndPicturesReachTheWav();
    void lowerCaseTagReachesTheWav();
    void olderAndDamagedTags_data();
    void olderAndDamagedTags();
    void tagLibSeesTheFilesOwnTexts_data();
    void tagLibSeesTheFilesOwnTexts();
    void tagsForTheConverter_data();
    void tagsForTheConverter();
};

void SamplerChunksTest::loopsAndMarkersKept()
{
    Aiff aiff = tone();
    // Comments on markers become notes, which libsndfile must read past to every name.
    aiff.extraChunks = Aiff::markerChunk(kMarkers) + instrument({1, 1, 2}, {2, 2, 3}) +
                       commentsChunk({{1, "Hit here"}, {3, "Let go"}});
    Converted out;
    convert(aiff, out);
    QCOMPARE(out.message, QStringLiteral("Done."));
    QVERIFY(out.wav.valid);
    QCOMPARE(out.wav.samples, aiff.samples);

    const Instrument read = readBack(out.wavPath);
    // 60 lowered by 10 cents, as samplers tune: 61 tuned up by 90 cents, a semitone less 10.
    QCOMPARE(read.baseNote, 61);
    QCOMPARE(read.detune, 90);
    QCOMPARE(read.loops,
             (QList<QList<int>>{{SF_LOOP_FORWARD, 100, 800}, {SF_LOOP_ALTERNATING, 800, 900}}));
    // Each loop is a cue point of its own at its start, named by its role.
    QCOMPARE(read.cues, (QList<QPair<quint32, QByteArray>>{{100, "Start"},
                                                           {800, "Loop End"},
                                                           {900, "Rel"},
                                                           {0, "A"},
                                                           {100, "Sustain loop"},
                                                           {800, "Release loop"}}));
}

void SamplerChunksTest::libsndfileReadsEveryMarkerName_data()
{
    QTest::addColumn<int>("format");
    for (int format = 0; format < 6; ++format) {
        QTest::addRow("format %d", format) << format;
    }
}

// Eight markers, three of them with comments, which become notes: libsndfile stops reading names
// at a note, so every name must come first, whatever the format.
void SamplerChunksTest::libsndfileReadsEveryMarkerName()
{
    QFETCH(int, format);
    QList<Aiff::Marker> markers;
    QList<QPair<quint32, QByteArray>> expected;
    for (qint16 id = 1; id <= 8; ++id) {
        const QByteArray name = "Marker " + QByteArray::number(id);
        markers.append({id, quint32(id * 100), name});
        expected.append({quint32(id * 100), name});
    }
    Aiff aiff = tone();
    aiff.extraChunks =
        Aiff::markerChunk(markers) + commentsChunk({{1, "First"}, {4, "Fourth"}, {8, "Last"}});
    Converted out;
    convert(aiff, out, format);
    QCOMPARE(out.message, QStringLiteral("Done."));
    QCOMPARE(readBack(out.wavPath).cues, expected);
}

void SamplerChunksTest::withoutChunksTheConvertersOwnFile()
{
    const Aiff aiff = tone();
    Converted out;
    convert(aiff, out);
    QCOMPARE(out.message, QStringLiteral("Done."));

    const QString direct = out.folder.filePath(QStringLiteral("direct.wav"));
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                 {"-i", out.folder.filePath(QStringLiteral("take.aif")), "-acodec", "pcm_s16le",
                  "-rf64", "auto", direct});
    QVERIFY(ffmpeg.waitForFinished());
    QFile ours(out.wavPath);
    QFile theirs(direct);
    QVERIFY(ours.open(QIODevice::ReadOnly) && theirs.open(QIODevice::ReadOnly));
    QCOMPARE(ours.readAll(), theirs.readAll());
}

void SamplerChunksTest::damagedChunksLeftOutAndNoted_data()
{
    QTest::addColumn<QByteArray>("chunks");
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("loops");
    QTest::addColumn<int>("markers");

    QTest::newRow("marker past the end")
        << Aiff::markerChunk({{1, 100, "Start"}, {2, 5000, "Far"}, {3, 900, "Rel"}}) +
               instrument({1, 1, 3}, {1, 2, 3})
        << "the marker \"Far\" points past the end of the sound" << 1 << 2;
    QTest::newRow("loop with a missing marker")
        << Aiff::markerChunk(kMarkers) + instrument({1, 1, 7}, {2, 2, 3})
        << "the sustain loop names a marker that is not there" << 1 << 4;
    // After the sound, where many programs put them, so that the sound itself stays readable.
    QTest::newRow("marker chunk size past the end")
        << QByteArray("after") + instrument({1, 1, 2}, {0, 0, 0}) + Aiff::markerChunk(kMarkers, 6)
        << "the marker chunk's size does not match its markers" << 0 << 0;
    QTest::newRow("marker chunk size too short")
        << QByteArray("after") + Aiff::markerChunk(kMarkers, -4) + instrument({1, 1, 2}, {0, 0, 0})
        << "the marker chunk's size does not match its markers" << 0 << 0;
    QTest::newRow("two markers with one number")
        << Aiff::markerChunk({{1, 100, "One"}, {1, 800, "Other"}, {3, 900, "Rel"}}) +
               instrument({1, 1, 3}, {0, 0, 0})
        << "the marker \"One\" shares its number 1 with another" << 0 << 1;
    QTest::newRow("marker number 0")
        << Aiff::markerChunk({{0, 100, "Zero"}, {2, 800, "Two"}, {3, 900, "Rel"}}) +
               instrument({1, 2, 3}, {0, 0, 0})
        << "the marker \"Zero\" has no valid number" << 1 << 2;
    QTest::newRow("unknown loop kind")
        << Aiff::markerChunk(kMarkers) + instrument({5, 1, 2}, {1, 2, 3})
        << "the sustain loop has an unknown kind (5)" << 1 << 4;
    QTest::newRow("loop that ends before it starts")
        << Aiff::markerChunk(kMarkers) + instrument({1, 2, 1}, {0, 0, 0})
        << "the sustain loop ends before it starts" << 0 << 4;
    QTest::newRow("a loop of no length")
        << Aiff::markerChunk(kMarkers) + instrument({1, 1, 1}, {0, 0, 0})
        << "the sustain loop ends where it starts" << 0 << 4;
    QTest::newRow("a loop at a marker left out")
        << Aiff::markerChunk({{1, 100, "Start"}, {2, 5000, "Far"}, {3, 900, "Rel"}}) +
               instrument({1, 1, 3}, {1, 2, 3})
        << "the release loop starts at the marker \"Far\", which was left out, so the loop was "
           "left out too"
        << 1 << 2;
    QTest::newRow("a loop at a marker that shares its number")
        << Aiff::markerChunk({{1, 100, "One"}, {1, 800, "Other"}, {3, 900, "Rel"}}) +
               instrument({1, 3, 1}, {0, 0, 0})
        << "the sustain loop ends at the marker \"One\", which was left out, so the loop was "
           "left out too"
        << 0 << 1;
    QTest::newRow("a marker on the last frame, one past it")
        << Aiff::markerChunk({{1, 100, "Start"}, {2, 1000, "End"}, {3, 1001, "Past"}}) +
               instrument({1, 1, 2}, {0, 0, 0})
        << "the marker \"Past\" points past the end of the sound" << 1 << 2;
    QTest::newRow("instrument cut short")
        << Aiff::markerChunk(kMarkers) + instrument({1, 1, 2}, {0, 0, 0}, 12)
        << "the instrument chunk is cut short" << 0 << 4;
}

void SamplerChunksTest::damagedChunksLeftOutAndNoted()
{
    QFETCH(QByteArray, chunks);
    QFETCH(QString, note);
    QFETCH(int, loops);
    QFETCH(int, markers);
    Aiff aiff = tone();
    if (chunks.startsWith("after")) {
        aiff.trailingChunks = chunks.mid(5);
    } else {
        aiff.extraChunks = chunks;
    }
    Converted out;
    convert(aiff, out);

    const QString source = out.folder.filePath(QStringLiteral("take.aif"));
    QVERIFY2(out.message.contains(QStringLiteral("\n\nConverted, with ")), qPrintable(out.message));
    QVERIFY2(out.details.contains(source + QStringLiteral(": ") + note), qPrintable(out.details));
    QVERIFY(!out.message.contains(QStringLiteral("not converted")));
    QVERIFY(out.details.contains(note));
    QVERIFY(out.wav.valid);
    QCOMPARE(out.wav.samples, aiff.samples);
    const Instrument read = readBack(out.wavPath);
    QCOMPARE(read.loops.size(), loops);
    // A cue point for each marker kept and each loop kept.
    QCOMPARE(read.cues.size(), markers + loops);
}

void SamplerChunksTest::leftOutMarkersKeepTheirComments_data()
{
    QTest::addColumn<QByteArray>("markers");
    QTest::addColumn<QString>("note");
    QTest::newRow("past the end")
        << Aiff::markerChunk({{1, 100, "Start"}, {2, 5000, "Far"}})
        << "the marker \"Far\" points past the end of the sound, so it was left out; its comment "
           "was kept as a comment on the whole file";
    QTest::newRow("a number shared")
        << Aiff::markerChunk({{1, 100, "Start"}, {2, 800, "Far"}, {2, 900, "Other"}})
        << "the marker \"Far\" shares its number 2 with another, so it was left out; its "
           "comment was kept as a comment on the whole file";
}

// A comment on a marker that is left out is kept as one on the whole file, after the file's own,
// and the note says where it went.
void SamplerChunksTest::leftOutMarkersKeepTheirComments()
{
    QFETCH(QByteArray, markers);
    QFETCH(QString, note);
    Aiff aiff = tone();
    aiff.extraChunks =
        markers + commentsChunk({{0, "The take"}, {1, "Hit here"}, {2, "Fade out there"}});
    Converted out;
    convert(aiff, out);
    QVERIFY2(out.message.contains(note), qPrintable(out.message));
    QCOMPARE(readChunks(out.wavPath).notes, (QMap<quint32, QByteArray>{{1, "Hit here"}}));

    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"), {"-j", "-G1", out.wavPath});
    QVERIFY(exiftool.waitForFinished());
    const QJsonObject read =
        QJsonDocument::fromJson(exiftool.readAllStandardOutput()).array().first().toObject();
    QCOMPARE(read.value("RIFF:Comment").toString(), QStringLiteral("The take\nFade out there"));
}

void SamplerChunksTest::instrumentsPlayAsMeant_data()
{
    QTest::addColumn<Aiff::Instrument>("given");
    QTest::addColumn<int>("unityNote");
    QTest::addColumn<int>("cents");
    QTest::addColumn<QString>("note");
    // Sustain loop from marker 1 to 2, release loop from 2 to 3, each in the mode given (0: none).
    const auto row = [](const char *name, Aiff::Instrument given, int sustainMode, int releaseMode,
                        int unityNote, int cents, const QString &note = QString()) {
        given.sustainLoop = {sustainMode, 1, 2};
        given.releaseLoop = {releaseMode, 2, 3};
        QTest::newRow(name) << given << unityNote << cents << note;
    };
    row("detune -50", {60, -50, 0, 127, 1, 127, 0}, 1, 0, 61, 50);
    row("detune -10", {60, -10, 0, 127, 1, 127, 0}, 1, 1, 61, 90);
    row("detune 0", {60, 0, 0, 127, 1, 127, 0}, 0, 1, 60, 0);
    row("detune +10", {60, 10, 0, 127, 1, 127, 0}, 2, 2, 60, 10);
    row("detune +50", {60, 50, 0, 127, 1, 127, 0}, 2, 0, 60, 50);
    row("lowest note, tuned down", {0, -10, 0, 12, 1, 127, 0}, 1, 0, 1, 90);
    row("highest note", {127, 10, 100, 127, 1, 127, 0}, 0, 2, 127, 10);
    row("highest note, tuned down", {127, -10, 100, 127, 1, 127, 0}, 1, 0, 127, 0,
        "the base note 127 detuned by -10 cents lies outside the notes a WAV sampler knows, so "
        "the sampler chunk plays it as note 127 untuned, and the instrument chunk holds note 127 "
        "detuned by -10 cents");
    row("gain -6, a key range", {48, 0, 36, 59, 1, 127, -6}, 1, 2, 48, 0);
    row("gain +3, a velocity range", {72, 5, 0, 127, 64, 100, 3}, 0, 1, 72, 5);
    row("gain +200", {60, 0, 0, 127, 1, 127, 200}, 1, 0, 60, 0,
        "the gain of 200 dB is more than a WAV instrument holds, so it was kept as 64 dB");
    row("gain -100", {60, 0, 0, 127, 1, 127, -100}, 0, 1, 60, 0,
        "the gain of -100 dB is more than a WAV instrument holds, so it was kept as -64 dB");
    row("detune -128, a damaged byte", {60, -128, 0, 127, 1, 127, 0}, 1, 0, 60, 0,
        "the detune of -128 cents lies outside the -50 to +50 cents that AIFF allows, so the "
        "tuning was left at the base note");
    row("detune +127, a damaged byte", {60, 127, 0, 127, 1, 127, 0}, 0, 1, 60, 0,
        "the detune of 127 cents lies outside the -50 to +50 cents that AIFF allows, so the "
        "tuning was left at the base note");
    row("base note below the lowest", {-5, -10, 0, 127, 1, 127, 0}, 1, 0, 0, 0,
        "the base note -5 detuned by -10 cents lies outside the notes a WAV sampler knows, so "
        "the sampler chunk plays it as note 0 untuned, and the instrument chunk holds note 0 "
        "detuned by -10 cents");
}

// Each instrument read back by libsndfile and by the test's own reader: the note and tuning,
// gain, ranges, and the loops in their roles, as the source meant them.
void SamplerChunksTest::instrumentsPlayAsMeant()
{
    QFETCH(Aiff::Instrument, given);
    QFETCH(int, unityNote);
    QFETCH(int, cents);
    QFETCH(QString, note);
    Aiff aiff = tone();
    aiff.extraChunks = Aiff::markerChunk({{1, 100, "One"}, {2, 600, "Two"}, {3, 900, "Three"}}) +
                       Aiff::instrumentChunk(given);
    Converted out;
    convert(aiff, out);
    QCOMPARE(out.message, note.isEmpty() ? QStringLiteral("Done.")
                                         : QStringLiteral("Done.\n\nConverted, with a note:\n") +
                                               out.folder.filePath(QStringLiteral("take.aif")) +
                                               QStringLiteral(": ") + note);

    const Instrument read = readBack(out.wavPath);
    QCOMPARE(read.baseNote, unityNote);
    QCOMPARE(read.detune, cents);
    if (note.isEmpty()) {
        // Key 60, under the tuning that samplers apply, sounds where the source puts it.
        QCOMPARE((60 - read.baseNote) * 100 + read.detune,
                 (60 - given.baseNote) * 100 + given.detune);
    }
    QList<QList<int>> loops;
    const auto mode = [](int aiffMode) {
        return aiffMode == 2 ? SF_LOOP_ALTERNATING : SF_LOOP_FORWARD;
    };
    if (given.sustainLoop.first()) {
        loops << QList<int>{mode(given.sustainLoop.first()), 100, 600};
    }
    if (given.releaseLoop.first()) {
        loops << QList<int>{mode(given.releaseLoop.first()), 600, 900};
    }
    QCOMPARE(read.loops, loops);

    const WavChunks chunks = readChunks(out.wavPath);
    QCOMPARE(le32At(chunks.riffSize, 0), quint32(QFileInfo(out.wavPath).size() - 8));
    // A WAV instrument holds MIDI notes and a gain of -64 to 64 dB: what lies beyond is kept at
    // the nearest end, never wrapped around to a value of the other sign.
    QByteArray instrumentBytes;
    for (const int value :
         {std::clamp(given.baseNote, 0, 127), std::abs(given.detune) > 50 ? 0 : given.detune,
          std::clamp(given.gain, -64, 64), given.lowNote, given.highNote, given.lowVelocity,
          given.highVelocity}) {
        instrumentBytes.append(char(value));
    }
    QCOMPARE(chunks.instrument, instrumentBytes);
    // Each loop has an id of its own, apart from the markers', whose label names its role and
    // whose cue point lies at its start; every label names a cue point.
    QStringList roles;
    for (qsizetype i = 0; i < chunks.loopIds.size(); ++i) {
        const quint32 id = chunks.loopIds.at(i);
        QVERIFY2(id > 3, "the loop's id is a marker's");
        QCOMPARE(chunks.cuePoints.value(id, 0xFFFFFFFFu), chunks.loopStarts.at(i));
        roles << QString::fromLatin1(chunks.labels.value(id));
    }
    for (const quint32 id : chunks.labels.keys()) {
        QVERIFY2(chunks.cuePoints.contains(id), qPrintable(QString::number(id)));
    }
    QStringList expectedRoles;
    if (given.sustainLoop.first()) {
        expectedRoles << QStringLiteral("Sustain loop");
    }
    if (given.releaseLoop.first()) {
        expectedRoles << QStringLiteral("Release loop");
    }
    QCOMPARE(roles, expectedRoles);
    QCOMPARE(chunks.labels.value(1), QByteArray("One"));

    // The sound is the converter's own.
    const QString direct = out.folder.filePath(QStringLiteral("direct.wav"));
    QCOMPARE(ffmpeg(out.folder.filePath(QStringLiteral("take.aif")), "pcm_s16le", direct,
                    {"-rf64", "auto"}),
             0);
    QCOMPARE(chunks.data, readChunks(direct).data);
}

// Mac OS Roman names become Windows-1252 labels, control characters too; what that code page
// lacks becomes "?".
// Labels name their markers by the markers' own numbers, whatever their order.
void SamplerChunksTest::markerNamesAsText()
{
    Aiff aiff = tone();
    aiff.extraChunks =
        Aiff::markerChunk({{9, 100, "Caf\x8e \xb9 \xa5\x01\x1f"}, {4, 300, "Second"}});
    Converted out;
    convert(aiff, out);
    QCOMPARE(out.message, QStringLiteral("Done."));
    QCOMPARE(readBack(out.wavPath).cues,
             (QList<QPair<quint32, QByteArray>>{{100, "Caf\xe9 ? \x95\x01\x1f"}, {300, "Second"}}));
    QCOMPARE(readChunks(out.wavPath).labels,
             (QMap<quint32, QByteArray>{{9, "Caf\xe9 ? \x95\x01\x1f"}, {4, "Second"}}));
}

// A second run of the same window says nothing of what the first noted.
void SamplerChunksTest::notesBelongToTheirRun()
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("take.aif"));
    Aiff aiff = tone();
    aiff.extraChunks = Aiff::markerChunk(kMarkers) + instrument({1, 2, 1}, {0, 0, 0});
    aiff.write(source);
    StartedForm started;
    started.find<FileListView>("ListView1")->addListRow(source);
    started.find<QLineEdit>("Text1")->setText(folder.path());
    started.find<QPushButton>("PushButton2")->click();
    tone().write(source);
    started.find<QPushButton>("PushButton2")->click();
    QCOMPARE(started.dialogs.messages.size(), 2);
    QVERIFY(started.dialogs.messages.at(0).text.contains(QStringLiteral("ends before it starts")));
    QCOMPARE(started.dialogs.messages.at(1).text, QStringLiteral("Done."));
}

// An 8-bit mono sound of an odd number of frames: the sound keeps its pad byte, and the chunks
// after it are found where they belong.
void SamplerChunksTest::oddSizedResultKeepsItsPadByte()
{
    Aiff aiff = Aiff::tone(Aiff::Encoding::Pcm8, 1, 22050, 1001);
    aiff.extraChunks = Aiff::markerChunk(kMarkers) + instrument({1, 1, 2}, {0, 0, 0});
    const FfmpegResult files(aiff, "pcm_u8");
    QVERIFY(files.converted);
    const QString &source = files.source;
    const QString &result = files.result;
    // FFmpeg pads the sound itself; other writers leave the file ending on the odd byte.
    QVERIFY(QFile::resize(result, QFileInfo(result).size() - 1));
    QVERIFY(SamplerChunksWriter::writeInto(SamplerChunks::read(source), result).notes.isEmpty());
    const WavChunks chunks = readChunks(result);
    QCOMPARE(chunks.data.size(), 1001);
    QCOMPARE(chunks.loopIds.size(), 1);
    QCOMPARE(chunks.labels.value(2), QByteArray("Loop End"));
    QCOMPARE(readBack(result).loops, (QList<QList<int>>{{SF_LOOP_FORWARD, 100, 800}}));
}

// A result past 4 GiB is an RF64 file: the chunks go after its sound as in any WAV file, and
// its whole size goes into its "ds64" chunk. FFmpeg writes a small one when asked to.
void SamplerChunksTest::largeResultsKeepTheirChunks()
{
    Aiff aiff = tone();
    aiff.extraChunks =
        Aiff::markerChunk(kMarkers) + instrument({1, 1, 2}, {2, 2, 3}) + bascChunk(8, 60, 4, 4, 0);
    const FfmpegResult files(aiff, "pcm_s16le", {"-rf64", "always"});
    QVERIFY(files.converted);
    const QString &source = files.source;
    const QString &result = files.result;
    const WavChunks before = readChunks(result);
    QCOMPARE(before.riffSize, QByteArray("\xff\xff\xff\xff"));
    QCOMPARE(checkWholeResult(result).reason(), QString());

    const SamplerChunksWriter::Added added =
        SamplerChunksWriter::writeInto(SamplerChunks::read(source), result);
    QVERIFY(added.usable.isDone());
    QCOMPARE(added.notes, QStringList());
    const WavChunks after = readChunks(result);
    QCOMPARE(after.riffSize, QByteArray("\xff\xff\xff\xff"));
    QCOMPARE(qFromLittleEndian<quint64>(after.ds64.constData()),
             quint64(QFileInfo(result).size() - 8));
    QCOMPARE(after.data, before.data);
    QCOMPARE(after.loopIds.size(), 2);
    QCOMPARE(after.labels.value(2), QByteArray("Loop End"));
    // The Apple Loop's tempo: 8 beats in 1000 frames at 44.1 kHz.
    QCOMPARE(after.acid.size(), 24);
    QCOMPARE(qFromLittleEndian<float>(after.acid.constData() + 20), 8 * 60 * 44100 / 1000.0f);
    QCOMPARE(checkWholeResult(result).reason(), QString());
    // libsndfile reads the sound of an RF64 file but not its sampler chunks; ExifTool reads
    // both.
    QCOMPARE(readBack(result).frames, 1000);
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"),
                   {"-n", "-T", "-RIFFSize64", "-NumberOfSamples64", "-MIDIUnityNote",
                    "-MIDIPitchFraction", "-NumSampleLoops", "-UnshiftedNote", "-FineTune",
                    result});
    QVERIFY(exiftool.waitForFinished());
    QCOMPARE(exiftool.readAllStandardOutput().trimmed().split('\t'),
             QList<QByteArray>({QByteArray::number(QFileInfo(result).size() - 8), "1000", "61",
                                "3865470566", "2", "60", "-10"}));
}

void SamplerChunksTest::failedAppendLeavesTheConvertersFile_data()
{
    QTest::addColumn<int>("room");
    QTest::newRow("no room at all") << 0;
    QTest::newRow("room for part of a chunk") << 10;
    QTest::newRow("room for all but the last bytes") << 150;
}

// A disk that fills up while the chunks are added: the file size limit makes the system refuse
// the writes as a full disk does, for any user.
void SamplerChunksTest::failedAppendLeavesTheConvertersFile()
{
    QFETCH(int, room);
    Aiff aiff = tone();
    aiff.extraChunks = Aiff::markerChunk(kMarkers) + instrument({1, 1, 2}, {2, 2, 3});
    const FfmpegResult files(aiff, "pcm_s16le");
    QVERIFY(files.converted);
    const QString &source = files.source;
    const QString &result = files.result;
    QFile file(result);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray converters = file.readAll();
    file.close();
    const SamplerChunks chunks = SamplerChunks::read(source);

    struct rlimit saved {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = rlim_t(converters.size() + room);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const SamplerChunksWriter::Added added = SamplerChunksWriter::writeInto(chunks, result);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);

    QVERIFY2(added.usable.isDone(), qPrintable(added.usable.reason()));
    QCOMPARE(added.notes,
             QStringList{QStringLiteral("the markers and loops could not be added (%1)")
                             .arg(QString::fromLocal8Bit(std::strerror(EFBIG)))});
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), converters);
}

void SamplerChunksTest::declaredSizesNeverSizeMemory_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("notes");
    const auto declaring = [](const char *id, quint32 size, const QByteArray &body) {
        QByteArray out(id, 4);
        be32(out, size);
        return out + body;
    };
    QByteArray common;
    be16(common, 1);
    be32(common, 1000);
    be16(common, 16);
    common.append("\x40\x0e\xac\x44\0\0\0\0\0\0", 10);
    const auto form = [&](const QByteArray &chunks) {
        const QByteArray body = "AIFF" + Aiff::chunk("COMM", common) + chunks;
        QByteArray out("FORM");
        be32(out, quint32(body.size()));
        return out + body;
    };
    const QString markersDamaged =
        QStringLiteral("the marker chunk's size does not match its markers, so the markers were "
                       "left out");
    const QString instrumentDamaged = QStringLiteral(
        "the instrument chunk is cut short, so the note and the loops were left out");
    QTest::newRow("marker chunk declaring 4 GiB")
        << form(declaring("MARK", 0xFFFFFFF0u, QByteArray("\0\1\0\1\0\0\0\x10\3abc", 11)))
        << QStringList{markersDamaged};
    QTest::newRow("instrument chunk declaring 4 GiB")
        << form(declaring("INST", 0xFFFFFFFFu, QByteArray(20, '\1')))
        << QStringList{instrumentDamaged};
    QTest::newRow("marker chunk declaring more than markers can need")
        << form(declaring("MARK", 20000000u, QByteArray(20000000, '\0')))
        << QStringList{markersDamaged};
    QTest::newRow("common chunk cut short") << form(declaring("COMM", 6, "\0\1")) << QStringList();
}

// The chunk sizes are the file's own numbers: neither a damaged nor a hostile one may decide how
// much memory is asked for. The address space is limited while the file is read, so a request
// of gigabytes fails the test.
void SamplerChunksTest::declaredSizesNeverSizeMemory()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, notes);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("damaged.aif"));
    QFile written(path);
    QVERIFY(written.open(QIODevice::WriteOnly) && written.write(file) == file.size());
    written.close();

    QFile status(QStringLiteral("/proc/self/statm"));
    QVERIFY(status.open(QIODevice::ReadOnly));
    const qint64 pages = status.readAll().split(' ').first().toLongLong();
    struct rlimit saved {};
    QCOMPARE(::getrlimit(RLIMIT_AS, &saved), 0);
    struct rlimit limited = saved;
    limited.rlim_cur = rlim_t(pages * ::sysconf(_SC_PAGESIZE) + file.size() * 4 + (512 << 20));
    QCOMPARE(::setrlimit(RLIMIT_AS, &limited), 0);
    const SamplerChunks read = SamplerChunks::read(path);
    ::setrlimit(RLIMIT_AS, &saved);

    QCOMPARE(read.notes(), notes);
    QVERIFY(read.markers().isEmpty());
}

void SamplerChunksTest::appleLoopsKeepTheirTempo_data()
{
    QTest::addColumn<QByteArray>("basc");
    QTest::addColumn<double>("tempo");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("note");
    // Two seconds of sound at 44.1 kHz.
    QTest::newRow("a loop: 8 beats of 4/4")
        << bascChunk(8, 60, 4, 4, 0) << 240.0 << int(SF_LOOP_FORWARD) << QString();
    QTest::newRow("a one-shot") << bascChunk(4, 67, 4, 4, 1) << 120.0 << int(SF_LOOP_NONE)
                                << QString();
    QTest::newRow("6 eighths of 6/8")
        << bascChunk(6, 57, 6, 8, 0) << 90.0 << int(SF_LOOP_FORWARD) << QString();
    QTest::newRow("no beats") << bascChunk(0, 60, 4, 4, 0) << 0.0 << -1
                              << "the Apple Loops chunk is damaged (0 beats in 4/4, root note 60), "
                                 "so its tempo and key were left out";
    QTest::newRow("a meter of thirds") << bascChunk(8, 60, 4, 3, 0) << 0.0 << -1
                                       << "the Apple Loops chunk is damaged (8 beats in 4/3, root "
                                          "note 60), so its tempo and key were left out";
    QTest::newRow("cut short") << bascChunk(8, 60, 4, 4, 0, 12) << 0.0 << -1
                               << "the Apple Loops chunk is cut short, so its tempo and key were "
                                  "left out";
}

// A loop dropped into another program plays at its tempo and in its key: libsndfile reads the
// "acid" chunk made from "basc" back. A damaged "basc" is left out and noted.
void SamplerChunksTest::appleLoopsKeepTheirTempo()
{
    QFETCH(QByteArray, basc);
    QFETCH(double, tempo);
    QFETCH(int, mode);
    QFETCH(QString, note);
    Aiff aiff = Aiff::tone(Aiff::Encoding::Pcm16, 1, 44100, 88200);
    aiff.extraChunks = basc;
    Converted out;
    convert(aiff, out);
    QCOMPARE(out.wav.samples, aiff.samples);
    const QString source = out.folder.filePath(QStringLiteral("take.aif"));
    QCOMPARE(out.message,
             note.isEmpty()
                 ? QStringLiteral("Done.")
                 : QStringLiteral("Done.\n\nConverted, with a note:\n%1: %2").arg(source, note));

    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(out.wavPath).constData(), SFM_READ, &info);
    QVERIFY(file);
    SF_LOOP_INFO loop{};
    const bool found = sf_command(file, SFC_GET_LOOP_INFO, &loop, sizeof loop) == SF_TRUE;
    sf_close(file);
    QCOMPARE(found, mode >= 0);
    if (found) {
        const quint32 beats = qFromBigEndian<quint32>(basc.constData() + 12);
        QCOMPARE(loop.num_beats, int(beats));
        QCOMPARE(loop.time_sig_num, int(qFromBigEndian<quint16>(basc.constData() + 20)));
        QCOMPARE(loop.time_sig_den, int(qFromBigEndian<quint16>(basc.constData() + 22)));
        QCOMPARE(loop.root_key, int(qFromBigEndian<quint16>(basc.constData() + 16)));
        QCOMPARE(loop.loop_mode, mode);
        QVERIFY2(qAbs(loop.bpm - tempo) < 0.01, qPrintable(QString::number(loop.bpm)));
    }
}

// A compressed AIFF-C file (IMA ADPCM) counts packets of 64 frames in its header: its markers
// and loops are judged against the sound as decoded, and kept at their frames.
void SamplerChunksTest::compressedSourceKeepsItsMarkers()
{
    Converted out;
    const QString source = out.folder.filePath(QStringLiteral("take.aifc"));
    QCOMPARE(QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                               {"-loglevel", "error", "-f", "lavfi", "-i",
                                "sine=frequency=440:sample_rate=8000:duration=0.5", "-c:a",
                                "adpcm_ima_qt", source}),
             0);
    QFile file(source);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    bytes += Aiff::markerChunk({{1, 100, "Start"}, {2, 2000, "Middle"}, {3, 3000, "Late"}}) +
             instrument({1, 1, 2}, {1, 2, 3});
    qToBigEndian(quint32(bytes.size() - 8), bytes.data() + 4);
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    convertFile(source, out);
    QCOMPARE(out.message, QStringLiteral("Done."));
    QCOMPARE(out.wav.samples.size(), 4032);
    const Instrument read = readBack(out.wavPath);
    QCOMPARE(read.loops,
             (QList<QList<int>>{{SF_LOOP_FORWARD, 100, 2000}, {SF_LOOP_FORWARD, 2000, 3000}}));
    QCOMPARE(read.cues, (QList<QPair<quint32, QByteArray>>{{100, "Start"},
                                                           {2000, "Middle"},
                                                           {3000, "Late"},
                                                           {100, "Sustain loop"},
                                                           {2000, "Release loop"}}));
}

namespace {

QByteArray be32Bytes(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// An ID3v2.3 frame, and a tag of such frames.
QByteArray id3Frame(const char *id, const QByteArray &body)
{
    return QByteArray(id) + be32Bytes(quint32(body.size())) + QByteArray(2, '\0') + body;
}

QByteArray id3Tag(const QByteArray &frames)
{
    const auto size = quint32(frames.size());
    QByteArray synchsafe;
    for (const int shift : {21, 14, 7, 0}) {
        synchsafe.append(char((size >> shift) & 0x7f));
    }
    return QByteArray("ID3\x03\0\0", 6) + synchsafe + frames;
}

// A small PNG picture's bytes, as a tag's picture frame holds them.
QByteArray tagPicture()
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'p');
}

} // namespace

// The text a file carries, read back by ExifTool: the title, the author as the artist, the
// annotation and the file's comment, the ID3 tag's own text and its picture; a comment on a
// marker becomes that marker's note.
void SamplerChunksTest::textAndPicturesReachTheWav()
{
    const QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'p');
    // A tag whose title, artist and copyright differ from the file's own: each reader finds both.
    const QByteArray talb = id3Frame("TALB", QByteArray(1, '\0') + "Seaside");
    const QByteArray tit2 = id3Frame("TIT2", QByteArray(1, '\0') + "AIFF");
    const QByteArray apic =
        id3Frame("APIC", QByteArray(1, '\0') + QByteArray("image/png\0\x03\0", 12) + picture);
    const QByteArray tag =
        id3Tag(talb + tit2 + id3Frame("TPE1", QByteArray(1, '\0') + "The Tagger") +
               id3Frame("TCOP", QByteArray(1, '\0') + "Tag Records") + apic);
    Aiff aiff = tone();
    aiff.extraChunks = Aiff::chunk("NAME", "Morning Take") + Aiff::chunk("AUTH", "Ada Lovelace") +
                       Aiff::chunk("(c) ", "Ada's own") + Aiff::chunk("ANNO", "Recorded at home") +
                       commentsChunk({{0, "On the whole take"}, {1, "Hit here"}}) +
                       Aiff::chunk("ANNO", "Second annotation") +
                       Aiff::markerChunk({{1, 100, "Start"}}) + Aiff::chunk("ID3 ", tag);
    Converted out;
    convert(aiff, out);
    QCOMPARE(out.message, QStringLiteral("Done."));
    QCOMPARE(out.wav.samples, aiff.samples);

    // The tag keeps every frame it had, its picture byte for byte, and gains the comment it
    // lacked.
    const WavChunks chunks = readChunks(out.wavPath);
    for (const QByteArray &frame : {talb, tit2, apic}) {
        QVERIFY2(chunks.id3.contains(frame), frame.left(4).constData());
    }
    QCOMPARE(chunks.notes, (QMap<quint32, QByteArray>{{1, "Hit here"}}));
    QCOMPARE(chunks.labels, (QMap<quint32, QByteArray>{{1, "Start"}}));

    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"), {"-j", "-G1", out.wavPath});
    QVERIFY(exiftool.waitForFinished());
    const QJsonObject read =
        QJsonDocument::fromJson(exiftool.readAllStandardOutput()).array().first().toObject();
    QCOMPARE(read.value("RIFF:Title").toString(), QStringLiteral("Morning Take"));
    QCOMPARE(read.value("RIFF:Artist").toString(), QStringLiteral("Ada Lovelace"));
    QCOMPARE(read.value("RIFF:Copyright").toString(), QStringLiteral("Ada's own"));
    QCOMPARE(read.value("RIFF:Comment").toString(),
             QStringLiteral("Recorded at home\nOn the whole take\nSecond annotation"));
    QCOMPARE(read.value("ID3v2_3:Title").toString(), QStringLiteral("AIFF"));
    QCOMPARE(read.value("ID3v2_3:Artist").toString(), QStringLiteral("The Tagger"));
    QCOMPARE(read.value("ID3v2_3:Album").toString(), QStringLiteral("Seaside"));
    QCOMPARE(read.value("ID3v2_3:PictureMIMEType").toString(), QStringLiteral("image/png"));
    QVERIFY2(read.value("ID3v2_3:Picture").toString().contains(QLatin1String("48 bytes")),
             qPrintable(QJsonDocument(read).toJson()));
}

// A tag in a lower-case "id3 " chunk, which the converter does not read: its text reaches the
// WAV's own tags all the same, and the tag itself its own chunk.
void SamplerChunksTest::lowerCaseTagReachesTheWav()
{
    const QByteArray tag = id3Tag(id3Frame("TIT2", QByteArray(1, '\0') + "Tagged") +
                                  id3Frame("TPE1", QByteArray(1, '\3') + "Bo") +
                                  id3Frame("TALB", QByteArray(1, '\0') + "Seaside"));
    Aiff aiff = tone();
    aiff.extraChunks = Aiff::chunk("id3 ", tag);
    Converted out;
    convert(aiff, out);
    QCOMPARE(out.message, QStringLiteral("Done."));
    QCOMPARE(readChunks(out.wavPath).id3, tag);

    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"), {"-j", "-G1", out.wavPath});
    QVERIFY(exiftool.waitForFinished());
    const QJsonObject read =
        QJsonDocument::fromJson(exiftool.readAllStandardOutput()).array().first().toObject();
    QCOMPARE(read.value("RIFF:Title").toString(), QStringLiteral("Tagged"));
    QCOMPARE(read.value("RIFF:Artist").toString(), QStringLiteral("Bo"));
    QCOMPARE(read.value("RIFF:Product").toString(), QStringLiteral("Seaside"));
}

void SamplerChunksTest::olderAndDamagedTags_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QByteArray>("carried");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("note");
    // Version 2.2 names its frames in three letters; TagLib cannot write it, so it is carried as
    // it is, and the converter reads it.
    QByteArray older("ID3\x02\0\0\0\0\0\x09TP1\0\0\x03\0Bo", 19);
    const QByteArray name = Aiff::chunk("NAME", "Own");
    QTest::newRow("version 2.2") << name + Aiff::chunk("ID3 ", older) << older << "Bo" << QString();
    QTest::newRow("a lower-case chunk of version 2.2")
        << name + Aiff::chunk("id3 ", older) << older << "Bo" << QString();
    // A tag whose chunk claims more than the file holds: left out of the carried chunks, and
    // said; the converter still reads what there is of it.
    QByteArray cutShort = Aiff::chunk("ID3 ", id3Tag(id3Frame("TPE1", QByteArray(1, '\0') + "Bo")));
    qToBigEndian(quint32(1 << 20), cutShort.data() + 4);
    QTest::newRow("cut short") << QByteArray("after") + cutShort << QByteArray() << "Bo"
                               << "the ID3 tag is cut short or larger than 16 MB, so it was left "
                                  "out";
}

void SamplerChunksTest::olderAndDamagedTags()
{
    QFETCH(QByteArray, chunk);
    QFETCH(QByteArray, carried);
    QFETCH(QString, artist);
    QFETCH(QString, note);
    Aiff aiff = tone();
    if (chunk.startsWith("after")) {
        aiff.trailingChunks = chunk.mid(5);
    } else {
        aiff.extraChunks = chunk;
    }
    Converted out;
    convert(aiff, out);
    QVERIFY2(note.isEmpty() ? out.message == QStringLiteral("Done.") : out.message.contains(note),
             qPrintable(out.message));
    QCOMPARE(out.wav.samples, aiff.samples);
    QCOMPARE(readChunks(out.wavPath).id3, carried);
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"), {"-j", "-G1", out.wavPath});
    QVERIFY(exiftool.waitForFinished());
    const QJsonObject read =
        QJsonDocument::fromJson(exiftool.readAllStandardOutput()).array().first().toObject();
    QCOMPARE(read.value("RIFF:Artist").toString(), artist);
}

void SamplerChunksTest::tagLibSeesTheFilesOwnTexts_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("frames");
    QTest::addColumn<QStringList>("read"); // title, artist, comment, copyright as TagLib reads them
    const QByteArray album =
        id3Frame("TALB", QByteArray(1, '\0') + "Seaside") +
        id3Frame("APIC", QByteArray(1, '\0') + QByteArray("image/png\0\x03\0", 12) + tagPicture());
    QTest::newRow("version 2.3, a tag of an album alone")
        << 3 << album << QStringList{"Own Name", "Ada", "One\nTwo", "Ada's"};
    QTest::newRow("version 2.4, a tag of an album alone")
        << 4 << album << QStringList{"Own Name", "Ada", "One\nTwo", "Ada's"};
    QTest::newRow("a tag with its own artist keeps it")
        << 3 << album + id3Frame("TPE1", QByteArray(1, '\0') + "Bo")
        << QStringList{"Own Name", "Bo", "One\nTwo", "Ada's"};
}

// Readers built on TagLib (kid3, many players) show a WAV file's ID3 tag alone: the tag gains
// what it lacks of the file's own texts, in its own version, keeping every frame it had.
void SamplerChunksTest::tagLibSeesTheFilesOwnTexts()
{
    QFETCH(int, version);
    QFETCH(QByteArray, frames);
    QFETCH(QStringList, read);
    QByteArray tag = id3Tag(frames);
    tag[3] = char(version);
    Aiff aiff = tone();
    aiff.extraChunks = Aiff::chunk("NAME", "Own Name") + Aiff::chunk("AUTH", "Ada") +
                       Aiff::chunk("(c) ", "Ada's") + Aiff::chunk("ANNO", "One") +
                       Aiff::chunk("ANNO", "Two") + Aiff::chunk("ID3 ", tag);
    Converted out;
    convert(aiff, out);
    QCOMPARE(out.message, QStringLiteral("Done."));
    const QByteArray carried = readChunks(out.wavPath).id3;
    QCOMPARE(int(carried.at(3)), version);
    QVERIFY(carried.contains(frames));

    TagLib::RIFF::WAV::File file(QFile::encodeName(out.wavPath).constData());
    QVERIFY(file.isValid() && file.hasID3v2Tag());
    const TagLib::ID3v2::Tag *tagLib = file.ID3v2Tag();
    const auto text = [](const TagLib::String &value) {
        return QString::fromStdString(value.to8Bit(true));
    };
    const TagLib::ID3v2::FrameList copyright = tagLib->frameListMap()["TCOP"];
    QCOMPARE((QStringList{text(tagLib->title()), text(tagLib->artist()), text(tagLib->comment()),
                          copyright.isEmpty() ? QString() : text(copyright.front()->toString())}),
             read);
    QCOMPARE(text(tagLib->album()), QStringLiteral("Seaside"));
    const TagLib::ID3v2::FrameList pictures = tagLib->frameListMap()["APIC"];
    QCOMPARE(pictures.size(), 1U);
    const TagLib::ByteVector picture =
        static_cast<const TagLib::ID3v2::AttachedPictureFrame *>(pictures.front())->picture();
    QCOMPARE(QByteArray(picture.data(), qsizetype(picture.size())), tagPicture());
}

void SamplerChunksTest::tagsForTheConverter_data()
{
    QTest::addColumn<QByteArray>("chunks");
    QTest::addColumn<QStringList>("tags");
    const QByteArray author = Aiff::chunk("AUTH", "Ada");
    const QByteArray tag =
        Aiff::chunk("ID3 ", id3Tag(id3Frame("TIT2", QByteArray(1, '\0') + "Tagged") +
                                   id3Frame("TPE1", QByteArray(1, '\0') + "Bo")));
    QTest::newRow("the author, no ID3 tag") << author << QStringList{"artist=Ada"};
    // The file's own texts win over a tag's, which is carried whole beside them.
    QTest::newRow("name, author and copyright beside an ID3 tag")
        << Aiff::chunk("NAME", "take22kMono") + author + Aiff::chunk("(c) ", "\xa9 1994") + tag
        << QStringList{"title=take22kMono", "artist=Ada", QStringLiteral("copyright=\u00a9 1994")};
    QTest::newRow("an ID3 tag alone is the converter's") << tag << QStringList();
    // The converter reads no lower-case chunk: its text is given, after the file's own.
    QTest::newRow("a lower-case id3 chunk beside a name")
        << Aiff::chunk("NAME", "Own") +
               Aiff::chunk("id3 ", id3Tag(id3Frame("TIT2", QByteArray(1, '\0') + "Tagged") +
                                          id3Frame("TPE1", QByteArray("\x01\xff\xfe"
                                                                      "B\0o\0",
                                                                      7)) +
                                          id3Frame("COMM", QByteArray("\0eng\0Said", 9))))
        << QStringList{"title=Own", "artist=Bo", "comment=Said"};
    QTest::newRow("every annotation") << Aiff::chunk("ANNO", "One") + Aiff::chunk("ANNO", "Two")
                                      << QStringList{"comment=One\nTwo"};
    QTest::newRow("annotations and comments in file order")
        << Aiff::chunk("ANNO", "One") +
               commentsChunk({{0, "Two"}, {5, "On no marker that is there"}}) +
               Aiff::chunk("ANNO", "Three")
        << QStringList{"comment=One\nTwo\nOn no marker that is there\nThree"};
    QTest::newRow("a comment on a marker is its note")
        << commentsChunk({{1, "Here"}}) + Aiff::markerChunk({{1, 10, "M"}}) << QStringList();
}

// What the converter is told to write into the result's own tags: nothing it writes itself.
void SamplerChunksTest::tagsForTheConverter()
{
    QFETCH(QByteArray, chunks);
    QFETCH(QStringList, tags);
    Aiff aiff = tone();
    aiff.extraChunks = chunks;
    QByteArray bytes = aiff.bytes();
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(SamplerChunks::read(buffer).metadataArguments(), tags);
}

QTEST_MAIN(SamplerChunksTest)
#include "tst_samplerchunks.moc"
