// The sample files: their record in the settings, the "Load Sample/Example Files" button, and
// real conversions of every sample.
#include "core/wavformat.h"
#include "filelist/filelistview.h"
#include "filelist/scrambler.h"
#include "startedform.h"
#include "testsettings.h"
#include "wav.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// Key that recordedSamples passes to unscrambleText to read the stored Snapshot setting.
const QString kKey = QStringLiteral("lanterns");
// Exact text that loadButton expects in the question the load button asks.
const QString kQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?");

// One built sample, with the channel count and sample rate that everySampleConverts expects in its
// converted WAV.
struct Sample {
    QString name;
    int channels;
    int sampleRate;
};

// What the build synthesizes, in the order the folder lists it.
const QList<Sample> kSamples{
    {QStringLiteral("Arpeggio in C.aif"), 2, 44100}, {QStringLiteral("Bell Chord.aiff"), 1, 48000},
    {QStringLiteral("Music Box.aif"), 1, 22050},     {QStringLiteral("Soft Pad.aifc"), 2, 44100},
    {QStringLiteral("Wind Chimes.aifc"), 2, 44100},
};

// A program folder of the test's own, with a copy of the built samples that the test may
// change.
struct ProgramFolder {
    // QTemporaryDir deletes itself when destroyed, so each ProgramFolder and its samples are gone
    // once it leaves scope.
    QTemporaryDir folder;

    // With withSamples false, the folder has no Samples subfolder at all, which noSamplesFolder
    // and samplesOpenedOnYes rely on.
    explicit ProgramFolder(bool withSamples = true)
    {
        if (!withSamples) {
            return;
        }
        // QFile::copy does not create the target directory, so the Samples folder is made first.
        QDir().mkpath(samples());
        for (const Sample &sample : kSamples) {
            QFile::copy(QStringLiteral(CORVANE_PROGRAM_FOLDER "/Samples/") + sample.name,
                        samples() + QLatin1Char('/') + sample.name);
        }
    }
    QString path() const { return folder.path(); }
    QString samples() const { return folder.path() + QStringLiteral("/Samples"); }
    // Built from kSamples rather than from the disk, so it keeps kSamples order and still lists
    // files the test has since deleted.
    QStringList samplePaths() const
    {
        QStringList paths;
        for (const Sample &sample : kSamples) {
            paths << samples() + QLatin1Char('/') + sample.name;
        }
        return paths;
    }
};

// The recorded value is the sample paths joined by '|', which is why the tests compare it with
// samplePaths().join('|').
QString recordedSamples()
{
    return unscrambleText(TestSettings::read(QStringLiteral("Snapshot")), kKey);
}

} // namespace

class SamplesTest : public QObject {
    Q_OBJECT

private slots:
    // Clearing the settings before each test makes every test's first StartedForm a first start.
    void init() { TestSettings::clear(); }

    void recordedOnceAtFirstStart();
    void noSamplesFolder();
    void recordFollowsTheSamples();
    void loadButton();
    void samplesOpenedOnYes();
    void everySampleConverts_data();
    void everySampleConverts();
};

void SamplesTest::recordedOnceAtFirstStart()
{
    const ProgramFolder program;
    {
        // The inner block destroys the form before the settings are read.
        StartedForm started(program.path());
    }
    QCOMPARE(recordedSamples(), program.samplePaths().join(QLatin1Char('|')));
    // The raw stored value is kept so the second start can be checked against it exactly.
    const QString stored = TestSettings::read(QStringLiteral("Snapshot"));

    // Later changes to the folder are not recorded.
    QFile::remove(program.samplePaths().first());
    QFile extra(program.samples() + QStringLiteral("/Extra.aif"));
    QVERIFY(extra.open(QIODevice::WriteOnly));
    extra.close();
    {
        StartedForm started(program.path());
    }
    QCOMPARE(TestSettings::read(QStringLiteral("Snapshot")), stored);
}

// The program's folder moves (installed elsewhere, a build folder renamed): the next start
// records the files where they are now, and the button adds them.
void SamplesTest::recordFollowsTheSamples()
{
    QStringList moved;
    {
        const ProgramFolder before;
        {
            StartedForm started(before.path());
        }
        QCOMPARE(recordedSamples(), before.samplePaths().join(QLatin1Char('|')));
        const ProgramFolder after;
        moved = after.samplePaths();
        // The old recording now points at files that no longer exist, yet the next start must
        // replace it with the new folder's paths.
        QVERIFY(QDir(before.path()).removeRecursively());

        StartedForm started(after.path());
        QCOMPARE(recordedSamples(), moved.join(QLatin1Char('|')));
        // Queues the answer to the button's question, so the click does not wait for a reply.
        started.dialogs.questionAnswers << false;
        started.find<QPushButton>("PushButton5")->click();
        QCOMPARE(rows(*started.find<FileListView>("ListView1")), moved);
    }
}

void SamplesTest::noSamplesFolder()
{
    const ProgramFolder program(false);
    StartedForm started(program.path());
    // A start with no Samples folder still writes the setting, as an empty string.
    QVERIFY(TestSettings::contains(QStringLiteral("Snapshot")));
    QCOMPARE(TestSettings::read(QStringLiteral("Snapshot")), QString());
    started.find<QPushButton>("PushButton5")->click();
    QCOMPARE(started.find<FileListView>("ListView1")->rowCount(), 0);
    QCOMPARE(started.dialogs.questions.size(), 1);
    QCOMPARE(started.dialogs.messages.size(), 0);

    // The next start looks again, and finds the folder that has appeared since.
    QDir().mkpath(program.samples());
    QFile sample(program.samples() + QStringLiteral("/Late.aif"));
    QVERIFY(sample.open(QIODevice::WriteOnly));
    sample.close();
    {
        StartedForm again(program.path());
    }
    // One file gives a single path with no '|' separator.
    QCOMPARE(recordedSamples(), program.samples() + QStringLiteral("/Late.aif"));
}

void SamplesTest::loadButton()
{
    const ProgramFolder program;
    StartedForm started(program.path());
    auto &list = *started.find<FileListView>("ListView1");
    auto *button = started.find<QPushButton>("PushButton5");
    list.addListRow(QStringLiteral("/mine.aif"));

    button->click();
    // The second click adds nothing, because every sample is already listed, but it still asks the
    // question, hence two questions.
    button->click();
    QCOMPARE(rows(list), QStringList{"/mine.aif"} + program.samplePaths());
    QCOMPARE(started.dialogs.questions.size(), 2);
    QCOMPARE(started.dialogs.questions.first().title, QStringLiteral("Corvane"));
    QCOMPARE(started.dialogs.questions.first().text, kQuestion);

    // A sample taken off the list comes back; a sample deleted since the recording does not.
    list.setCurrentItem(list.topLevelItem(1));
    list.removeSelectedRow();
    // Wind Chimes is deleted from disk but stays listed. The next click then adds back only the
    // removed Arpeggio, at the end, which gives the expected order.
    QFile::remove(program.samplePaths().at(4));
    button->click();
    const QStringList paths = program.samplePaths();
    QCOMPARE(rows(list), (QStringList{"/mine.aif", paths.at(1), paths.at(2), paths.at(3),
                                      paths.at(4), paths.at(0)}));
    QCOMPARE(started.dialogs.messages.size(), 0);
    QVERIFY(started.openedFolders.isEmpty());
}

void SamplesTest::samplesOpenedOnYes()
{
    // Even with no Samples folder, a yes answer opens the samples path as a file URL ending in
    // '/'.
    const ProgramFolder program(false);
    StartedForm started(program.path());
    started.dialogs.questionAnswers << true;
    started.find<QPushButton>("PushButton5")->click();
    QCOMPARE(started.openedFolders,
             QList<QUrl>{QUrl::fromLocalFile(program.samples() + QLatin1Char('/'))});
}

void SamplesTest::everySampleConverts_data()
{
    // Each row supplies the entry, format and bits columns fetched by everySampleConverts.
    Wav::addFormatRows();
}

void SamplesTest::everySampleConverts()
{
    QFETCH(int, entry);
    QFETCH(int, format);
    QFETCH(int, bits);
    QTemporaryDir out;
    // Uses the build's own program folder, not a copy, so all five built samples are loaded.
    StartedForm started(QStringLiteral(CORVANE_PROGRAM_FOLDER));
    started.find<QPushButton>("PushButton5")->click();
    QCOMPARE(started.find<FileListView>("ListView1")->rowCount(), kSamples.size());
    started.find<QComboBox>("Combo1")->setCurrentIndex(entry);
    // The codec name derived from the combo text is reused as ffmpeg's -acodec, so both
    // conversions target the same encoding.
    const QString codec = getWAVFormat(started.find<QComboBox>("Combo1")->itemText(entry));
    started.find<QLineEdit>("Text1")->setText(out.path());
    // Starts the conversion into out; a single "Done." message is the only dialog expected.
    started.find<QPushButton>("PushButton2")->click();
    QCOMPARE(started.dialogs.messages.size(), 1);
    QCOMPARE(started.dialogs.messages.first().text, QStringLiteral("Done."));

    for (const Sample &sample : kSamples) {
        // section(0, -2) drops only the last extension: "Soft Pad.aifc" becomes "Soft Pad.wav".
        const QString name = sample.name.section(QLatin1Char('.'), 0, -2) + QStringLiteral(".wav");
        const Wav wav = Wav::read(out.filePath(name));
        QVERIFY2(wav.valid, qPrintable(name));
        QCOMPARE(wav.effectiveFormat, format);
        QCOMPARE(wav.bitsPerSample, bits);
        QCOMPARE(wav.channels, sample.channels);
        QCOMPARE(wav.sampleRate, sample.sampleRate);
        // Three seconds of sound that is neither silent nor clipped.
        QCOMPARE(wav.samples.size(), 3 * sample.sampleRate * sample.channels);
        // The peak is the largest absolute sample value across all channels.
        double peak = 0;
        for (const double value : wav.samples) {
            peak = std::max(peak, std::abs(value));
        }
        QVERIFY2(peak > 0.1 && peak < 0.99, qPrintable(name));
        // Sample for sample what the system's ffmpeg makes of the same file.
        const QString plain = out.filePath(QStringLiteral("plain.wav"));
        // ffmpeg's exit code must be 0. The -y flag lets plain.wav be overwritten on each loop
        // pass, since every sample reuses that name.
        QCOMPARE(QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                                   {QStringLiteral("-loglevel"), QStringLiteral("error"),
                                    QStringLiteral("-y"), QStringLiteral("-i"),
                                    QStringLiteral(CORVANE_PROGRAM_FOLDER "/Samples/") + sample.name,
                                    QStringLiteral("-acodec"), codec, plain}),
                 0);
        // The decoded sample arrays must match exactly, value for value.
        QCOMPARE(wav.samples, Wav::read(plain).samples);
    }
}

// Creates the application and runs each private slot, calling init before every test.
QTEST_MAIN(SamplesTest)
#include "tst_samples.moc"
