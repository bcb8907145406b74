// Markers and loops of instrument samples, carried from AIFF into the WAV results by real runs,
// and read back by libsndfile.
#include "aiff.h"
#include "convert/converterarguments.h"
#include "convert/samplerchunks.h"
#include "filelist/filelistview.h"
#include "startedform.h"
#include "testsettings.h"
#include "wav.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

namespace {

struct MarkerData {
    int id;
    quint32 frame;
    QByteArray name;
};

void be16(QByteArray &out, int value)
{
    out.append(char((value >> 8) & 0xFF)).append(char(value & 0xFF));
}

void be32(QByteArray &out, quint32 value)
{
    be16(out, int(value >> 16));
    be16(out, int(value & 0xFFFF));
}

QByteArray chunk(const char *id, const QByteArray &body, int sizeError = 0)
{
    QByteArray out(id, 4);
    be32(out, quint32(body.size() + sizeError));
    out.append(body);
    if (body.size() % 2) {
        out.append('\0');
    }
    return out;
}

QByteArray markers(const QList<MarkerData> &given, int sizeError = 0)
{
    QByteArray body;
    be16(body, int(given.size()));
    for (const MarkerData &marker : given) {
        be16(body, marker.id);
        be32(body, marker.frame);
        body.append(char(marker.name.size())).append(marker.name);
        if ((1 + marker.name.size()) % 2) {
            body.append('\0');
        }
    }
    return chunk("MARK", body, sizeError);
}

// Base note 60 detuned by -10 cents; the loops as play mode, begin and end marker.
QByteArray instrument(QList<int> sustain, QList<int> release, int size = 20)
{
    QByteArray body;
    body.append(char(60)).append(char(-10)).append(char(40)).append(char(80));
    body.append(char(1)).append(char(127));
    be16(body, -3);
    for (const int value : sustain + release) {
        be16(body, value);
    }
    return chunk("INST", body.left(size));
}

const QList<MarkerData> kMarkers{
    {1, 100, "Start"}, {2, 800, "Loop End"}, {3, 900, "Rel"}, {4, 0, "A"}};

struct Instrument {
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

struct Converted {
    QTemporaryDir folder;
    QString message;
    QString details;
    Wav wav;
    QString wavPath;
};

// Converts one AIFF to 16-bit WAV through the main window.
void convert(const Aiff &aiff, Converted &out)
{
    const QString source = out.folder.filePath(QStringLiteral("take.aif"));
    aiff.write(source);
    StartedForm started;
    started.find<FileListView>("ListView1")->addListRow(source);
    started.find<QComboBox>("Combo1")->setCurrentIndex(1);
    started.find<QLineEdit>("Text1")->setText(out.folder.path());
    started.find<QPushButton>("PushButton2")->click();
    QCOMPARE(started.dialogs.messages.size(), 1);
    out.message = started.dialogs.messages.first().text;
    out.details = started.dialogs.messages.first().details;
    out.wavPath = out.folder.filePath(QStringLiteral("take.wav"));
    out.wav = Wav::read(out.wavPath);
}

Aiff tone()
{
    return Aiff::tone(Aiff::Encoding::Pcm16, 1, 44100, 1000);
}

} // namespace

class SamplerChunksTest : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSettings::clear(); }

    void loopsAndMarkersKept();
    void withoutChunksTheConvertersOwnFile();
    void damagedChunksLeftOutAndNoted_data();
    void damagedChunksLeftOutAndNoted();
    void largeResultsNoted();
};

void SamplerChunksTest::loopsAndMarkersKept()
{
    Aiff aiff = tone();
    aiff.extraChunks = markers(kMarkers) + instrument({1, 1, 2}, {2, 2, 3});
    Converted out;
    convert(aiff, out);
    QCOMPARE(out.message, QStringLiteral("Done."));
    QVERIFY(out.wav.valid);
    QCOMPARE(out.wav.samples, aiff.samples);

    const Instrument read = readBack(out.wavPath);
    // 60 lowered by 10 cents is 59 raised by 90.
    QCOMPARE(read.baseNote, 59);
    QCOMPARE(read.detune, 90);
    QCOMPARE(read.loops,
             (QList<QList<int>>{{SF_LOOP_FORWARD, 100, 800}, {SF_LOOP_ALTERNATING, 800, 900}}));
    QCOMPARE(read.cues, (QList<QPair<quint32, QByteArray>>{
                            {100, "Start"}, {800, "Loop End"}, {900, "Rel"}, {0, "A"}}));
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
                 converterArguments(out.folder.filePath(QStringLiteral("take.aif")),
                                    QStringLiteral("pcm_s16le"), direct));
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
    QTest::addColumn<int>("cues");

    QTest::newRow("marker past the end")
        << markers({{1, 100, "Start"}, {2, 5000, "Far"}, {3, 900, "Rel"}}) +
               instrument({1, 1, 3}, {1, 2, 3})
        << "the marker \"Far\" points past the end of the sound" << 1 << 2;
    QTest::newRow("loop with a missing marker")
        << markers(kMarkers) + instrument({1, 1, 7}, {2, 2, 3})
        << "the sustain loop names a marker that is not there" << 1 << 4;
    // After the sound, where many programs put them, so that the sound itself stays readable.
    QTest::newRow("marker chunk size past the end")
        << QByteArray("after") + instrument({1, 1, 2}, {0, 0, 0}) + markers(kMarkers, 6)
        << "the marker chunk's size does not match its markers" << 0 << 0;
    QTest::newRow("marker chunk size too short")
        << QByteArray("after") + markers(kMarkers, -4) + instrument({1, 1, 2}, {0, 0, 0})
        << "the marker chunk's size does not match its markers" << 0 << 0;
    QTest::newRow("two markers with one number")
        << markers({{1, 100, "One"}, {1, 800, "Other"}, {3, 900, "Rel"}}) +
               instrument({1, 1, 3}, {0, 0, 0})
        << "the marker \"One\" shares its number 1 with another" << 0 << 1;
    QTest::newRow("unknown loop kind") << markers(kMarkers) + instrument({5, 1, 2}, {1, 2, 3})
                                       << "the sustain loop has an unknown kind (5)" << 1 << 4;
    QTest::newRow("loop that ends before it starts")
        << markers(kMarkers) + instrument({1, 2, 1}, {0, 0, 0})
        << "the sustain loop ends before it starts" << 0 << 4;
    QTest::newRow("instrument cut short")
        << markers(kMarkers) + instrument({1, 1, 2}, {0, 0, 0}, 12)
        << "the instrument chunk is cut short" << 0 << 4;
}

void SamplerChunksTest::damagedChunksLeftOutAndNoted()
{
    QFETCH(QByteArray, chunks);
    QFETCH(QString, note);
    QFETCH(int, loops);
    QFETCH(int, cues);
    Aiff aiff = tone();
    if (chunks.startsWith("after")) {
        aiff.trailingChunks = chunks.mid(5);
    } else {
        aiff.extraChunks = chunks;
    }
    Converted out;
    convert(aiff, out);

    const QString source = out.folder.filePath(QStringLiteral("take.aif"));
    QVERIFY2(out.message.startsWith(QStringLiteral("Done.\n\nConverted, with ")),
             qPrintable(out.message));
    QVERIFY2(out.message.contains(source + QStringLiteral(": ") + note), qPrintable(out.message));
    QVERIFY(!out.message.contains(QStringLiteral("not converted")));
    QVERIFY(out.details.contains(note));
    QVERIFY(out.wav.valid);
    QCOMPARE(out.wav.samples, aiff.samples);
    const Instrument read = readBack(out.wavPath);
    QCOMPARE(read.loops.size(), loops);
    QCOMPARE(read.cues.size(), cues);
}

void SamplerChunksTest::largeResultsNoted()
{
    QTemporaryDir folder;
    Aiff aiff = tone();
    aiff.extraChunks = markers(kMarkers);
    aiff.write(folder.filePath(QStringLiteral("take.aif")));
    // The start of an RF64 file is all that is looked at.
    const QByteArray rf64("RF64\xff\xff\xff\xffWAVEds64", 16);
    QFile result(folder.filePath(QStringLiteral("big.wav")));
    QVERIFY(result.open(QIODevice::WriteOnly));
    result.write(rf64);
    result.close();

    const QStringList notes = SamplerChunks::read(folder.filePath(QStringLiteral("take.aif")))
                                  .writeInto(folder.filePath(QStringLiteral("big.wav")));
    QCOMPARE(notes, QStringList{"the result is larger than 4 GiB, where WAV files keep no markers "
                                "or loops, so they were left out"});
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), rf64);
}

QTEST_MAIN(SamplerChunksTest)
#include "tst_samplerchunks.moc"
