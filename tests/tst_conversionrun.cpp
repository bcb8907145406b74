// The run itself, with a stand-in converter so that timing and order are in the test's hands.
#include "aiff.h"
#include "common/terminationsignals.h"
#include "conversionwindow.h"
#include "fakeconverter.h"
#include "filelist/filelistview.h"
#include "shell/progressbar.h"
#include "startedform.h"
#include "syncseam.h"
#include "testsettings.h"
#include "wav.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A converter that logs its input, takes a moment, and writes a small valid WAV.
QString slowCopyingConverter(const QString &wav, double seconds)
{
    // Builds the body of a shell-script converter. The script logs its input, so logLines() lists
    // the inputs in order, then sleeps, then prints the given WAV into "$OUT". The first .arg
    // fills %1 with the delay and the second fills %2 with FakeConverter::printing(wav); for
    // example, 0.2 yields "sleep 0.2". A delay of 0 keeps each row quick, while longer delays
    // leave room for timers to act during a row.
    return QStringLiteral("log \"$IN\"\nsleep %1\n%2 > \"$OUT\"")
        .arg(seconds)
        .arg(FakeConverter::printing(wav));
}

// The unfinished results in a folder: the converter's temporary files.
QStringList unfinished(const QString &folder)
{
    // The names start with a dot, so QDir::Hidden is needed to list them. QDir::System adds broken
    // symlinks on Unix. QDir::Files leaves folders out, so a directory with a matching name is
    // never counted. Tests compare the result with an empty list to show the run left no temporary
    // file behind.
    return QDir(folder).entryList({QStringLiteral(".corvane-*.part")},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

// Reads a whole file for byte comparisons of results before and after a run.
QByteArray contents(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, so a missing file and an empty file
    // compare equal; assertions that must tell them apart use QFile::exists as well.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A converter as some systems install it: a script that starts the real one in a session of its
// own and waits for it. It writes a part and never finishes.
const QString kWrapperConverter =
    QStringLiteral("setsid sh -c 'log started; exec sleep 60' &\nprintf 'RIFF partial' > \"$OUT\"\n"
                   "wait");

} // namespace

// QtTest runs each private slot as a test function. Each slot with a _data twin is run once per
// row of that table.
class ConversionRunTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function, so settings stored by one test, such as a format or radio
    // choice, cannot change the next one's window.
    void init() { TestSettings::clear(); }

    void progressPerRowAndResetAfter();
    // Each *_data slot fills a table through QTest::addColumn and newRow. The matching slot reads
    // one row at a time with QFETCH.
    void notARegularFileFailsItsRow_data();
    void overLongFolderTypedMidRunFailsOnlyItsRows();
    void notARegularFileFailsItsRow();
    void secondClickReturnsAtOnce();
    void rowsReorderedDuringRunAreConvertedInNewOrder();
    void closingDuringRunStopsConverterAndRemovesOutput();
    void finishedConverterLeavesNothingRunning();
    void leftoversOfKilledRunsRemovedOthersUntouched();
    void preconditions_data();
    void preconditions();
    void failuresNamedAndCapped_data();
    void failuresNamedAndCapped();
    void reasonsAreTrue_data();
    void reasonsAreTrue();
    void listedFileNeverReplaced_data();
    void listedFileNeverReplaced();
    void destinationLinkedToListedFile();
    void listChangesDuringTheRunAreSeen_data();
    void listChangesDuringTheRunAreSeen();
    void resultReplacedOnlyWhenWhole();
    void killedConverterLeavesNoResult();
    void endedProgramLeavesNoConverter_data();
    void endedProgramLeavesNoConverter();
    void waitingCountsTenthsOfASecond();
    void noFormatSaidOnce();
    void sourceChangedDuringItsConversion_data();
    void sourceChangedDuringItsConversion();
    void unconfirmedResultIsNamed();
    void outputFolderMovedDuringTheRun();
    void noDestinationChosen();
    void converterThatWritesElsewhereFails();
    void nameThatIsNotUtf8IsNamedWithItsReason();
};

// Four rows at 0.2 s each. The test samples the bar's value and text while the run is under way,
// then checks the bar, cursor and message after it ends.
void ConversionRunTest::progressPerRowAndResetAfter()
{
    ConversionWindow run;
    Wav::writeSmall(run.path(QStringLiteral("small.wav.src")));
    FakeConverter converter(slowCopyingConverter(run.path(QStringLiteral("small.wav.src")), 0.2));
    run.addRows({"a.aif", "b.aif", "c.aif", "d.aif"});

    QList<QPair<int, QString>> shown;
    bool busyThroughout = true;
    // Samples every 10 ms and records a pair only when it differs from the last one recorded, so
    // repeated readings of one state collapse into a single entry.
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        const QPair<int, QString> now{run.bar->value(), run.bar->text()};
        if (shown.isEmpty() || shown.last() != now) {
            shown << now;
        }
        // A single sample without the wait cursor makes the flag false for good, so it tells
        // whether the form stayed busy at every sample.
        busyThroughout = busyThroughout && run.started.form->cursor().shape() == Qt::WaitCursor;
    });
    // The zero-delay shot fires only once events are processed, that is, from inside run.start().
    // The timer therefore samples the run itself and stops as soon as start() returns.
    QTimer::singleShot(0, &watcher, [&] { watcher.start(10); });
    run.start();
    watcher.stop();

    // One step per row, at 100 * (row + 1) / 4. For the third of four rows this gives 300 / 4 =
    // 75, so c.aif shows 75. The text names the row being processed.
    QCOMPARE(shown, (QList<QPair<int, QString>>{{25, "Processing: a.aif"},
                                                {50, "Processing: b.aif"},
                                                {75, "Processing: c.aif"},
                                                {100, "Processing: d.aif"}}));
    QVERIFY(busyThroughout);
    // After the run, the bar goes back to 0 with its placeholder text and the cursor to the arrow,
    // so a later run starts from the same state.
    QCOMPARE(run.bar->value(), 0);
    QCOMPARE(run.bar->text(), QStringLiteral("Progress Bar"));
    QCOMPARE(run.started.form->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(run.messages(), QStringList{"Done."});
    // The completion message carries the application's title.
    QCOMPARE(run.started.dialogs.messages.first().title, QStringLiteral("Corvane"));
    for (const char *name : {"a.wav", "b.wav", "c.wav", "d.wav"}) {
        QVERIFY(QFile::exists(run.path(QString::fromLatin1(name))));
    }
}

// Two rows at 0.3 s each. A second press arrives 100 ms in, while the first row converts.
void ConversionRunTest::secondClickReturnsAtOnce()
{
    ConversionWindow run;
    Wav::writeSmall(run.path(QStringLiteral("small.wav.src")));
    FakeConverter converter(slowCopyingConverter(run.path(QStringLiteral("small.wav.src")), 0.3));
    run.addRows({"a.aif", "b.aif"});

    bool secondClickReturned = false;
    // If the window ran a nested second run, this lambda would not finish until that run ended;
    // the flag shows it came back.
    QTimer::singleShot(100, this, [&] {
        run.start();
        secondClickReturned = true;
    });
    run.start();

    QVERIFY(secondClickReturned);
    // Each row is converted exactly once: two log lines, not four. A single "Done." shows the
    // second press raised no second run or message.
    QCOMPARE(converter.logLines().size(), 2);
    QCOMPARE(run.messages(), QStringList{"Done."});
}

// While a.aif converts (0.6 s per row), row b is dragged onto c's position. The Delete key and
// PushButton4 are also pressed mid-run.
void ConversionRunTest::rowsReorderedDuringRunAreConvertedInNewOrder()
{
    ConversionWindow run;
    Wav::writeSmall(run.path(QStringLiteral("small.wav.src")));
    FakeConverter converter(slowCopyingConverter(run.path(QStringLiteral("small.wav.src")), 0.6));
    run.addRows({"a.aif", "b.aif", "c.aif"});

    QTimer::singleShot(100, this, [&] {
        auto *viewport = run.list->viewport();
        // Centre of a row's rectangle in viewport coordinates, where the mouse events are aimed.
        const auto centre = [&](int row) {
            return run.list->visualItemRect(run.list->topLevelItem(row)).center();
        };
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, centre(1));
        // A plain event built by hand so that the motion carries the left button as held, as a
        // drag needs. It is sent straight to the viewport between press and release.
        QMouseEvent move(QEvent::MouseMove, centre(2), viewport->mapToGlobal(centre(2)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, centre(2));
        // Removal waits for the run to end.
        QTest::keyClick(run.list, Qt::Key_Delete);
        QTest::mouseClick(run.started.find<QPushButton>("PushButton4"), Qt::LeftButton);
    });
    run.start();

    // All three rows remain after the run, so nothing pressed mid-run removed a row.
    QCOMPARE(run.list->rowCount(), 3);
    // The log records inputs in the order they were converted. b is converted last, after c, so
    // the remaining rows are read in the list's current order rather than in the order the run
    // began with.
    QCOMPARE(converter.logLines(),
             QStringList({run.path("a.aif"), run.path("c.aif"), run.path("b.aif")}));
}

// Uses the wrapper converter, which starts a sleeper in its own session, writes a part and never
// exits. The form is closed mid-run.
void ConversionRunTest::closingDuringRunStopsConverterAndRemovesOutput()
{
    ConversionWindow run;
    FakeConverter converter(kWrapperConverter);
    run.addRows({"a.aif", "b.aif"});

    QTimer::singleShot(400, this, [&] {
        // Waits until the part exists and the session-detached child has logged, so the close
        // happens while both the part and the escaped process are live.
        QTRY_COMPARE(unfinished(run.folder.path()).size(), 1);
        QTRY_COMPARE(converter.logLines(), QStringList{"started"});
        run.started.form->close();
    });
    run.start();

    // QTRY polls; running() must become empty, which includes the process that left the
    // converter's session.
    QTRY_COMPARE(converter.running(), QList<qint64>());
    QVERIFY(!QFile::exists(run.path(QStringLiteral("a.wav"))));
    QCOMPARE(unfinished(run.folder.path()), QStringList());
    // The second row is never started after a close.
    QVERIFY(!QFile::exists(run.path(QStringLiteral("b.wav"))));
    // Closing is not a completed run, so no completion message is shown.
    QVERIFY(run.messages().isEmpty());
}

// Seeds the folder with a stale part file and with three entries whose names match the same
// pattern but are not plain files: a folder, a link to a file elsewhere, and a dangling link.
void ConversionRunTest::leftoversOfKilledRunsRemovedOthersUntouched()
{
    ConversionWindow run;
    Wav::writeSmall(run.path(QStringLiteral("small.wav.src")));
    FakeConverter converter(slowCopyingConverter(run.path(QStringLiteral("small.wav.src")), 0));
    run.addRows({"a.aif"});
    // Left by a killed run; and names of the same pattern that are not its files: a folder, a
    // link to a file elsewhere, a link to nowhere.
    const QString stale = run.path(QStringLiteral(".corvane-abcd1234.part"));
    // An empty regular file with the pattern's name, as a run killed before its converter wrote
    // would leave.
    QFile(stale).open(QIODevice::WriteOnly);
    QVERIFY(QDir(run.folder.path()).mkpath(QStringLiteral(".corvane-folder00.part/inside")));
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("precious"));
    {
        QFile precious(target);
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.write("precious");
    }
    // A link whose target lies outside the run's folder. Its target's bytes are checked afterwards
    // to show nothing was followed and deleted or truncated.
    QVERIFY(QFile::link(target, run.path(QStringLiteral(".corvane-link0000.part"))));
    QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("nothing")),
                        run.path(QStringLiteral(".corvane-nowhere0.part"))));

    run.start();

    QCOMPARE(run.messages(), QStringList{"Done."});
    // Only the regular file is removed; the folder, both links and the linked file's contents
    // remain as they were.
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(QFileInfo(run.path(QStringLiteral(".corvane-folder00.part/inside"))).isDir());
    QCOMPARE(QFileInfo(run.path(QStringLiteral(".corvane-link0000.part"))).symLinkTarget(), target);
    QVERIFY(QFileInfo(run.path(QStringLiteral(".corvane-nowhere0.part"))).isSymLink());
    QFile precious(target);
    QVERIFY(precious.open(QIODevice::ReadOnly));
    QCOMPARE(precious.readAll(), QByteArray("precious"));
    QFile result(run.path(QStringLiteral("a.wav")));
    QVERIFY(result.open(QIODevice::ReadOnly));
    QFile expected(run.path(QStringLiteral("small.wav.src")));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    // The new result is byte-for-byte the source the fake converter printed, so the cleanup did
    // not disturb the real conversion.
    QCOMPARE(result.readAll(), expected.readAll());
}

// Columns: the rows to add, the folder box text, whether the beside-source option is clicked,
// whether a converter exists, the expected start of each message, and how many conversions one
// press makes.
void ConversionRunTest::preconditions_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("outputFolder");
    QTest::addColumn<bool>("besideSource");
    QTest::addColumn<bool>("converterPresent");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("conversions");

    QTest::newRow("empty list") << QStringList() << "" << false << true << "No files added." << 0;
    QTest::newRow("missing folder") << QStringList{"a.aif"} << "/nonexistent/out" << false << true
                                    << "Folder does not exist. Please select another folder." << 0;
    // The folder box is left empty, yet the run succeeds because beside-source output does not
    // read it.
    QTest::newRow("beside source ignores the box")
        << QStringList{"a.aif"} << "" << true << true << "Done." << 1;
    QTest::newRow("no converter") << QStringList{"a.aif"} << "" << true << false
                                  << "FFmpeg was not found" << 0;
}

// Each case is pressed twice. Both presses must be answered the same way, and the form must be
// left idle.
void ConversionRunTest::preconditions()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, outputFolder);
    QFETCH(bool, besideSource);
    QFETCH(bool, converterPresent);
    QFETCH(QString, message);
    QFETCH(int, conversions);

    ConversionWindow run;
    Wav::writeSmall(run.path(QStringLiteral("small.wav.src")));
    FakeConverter converter(converterPresent
                                ? slowCopyingConverter(run.path(QStringLiteral("small.wav.src")), 0)
                                : QString());
    run.addRows(rows);
    run.started.find<QLineEdit>("Text1")->setText(outputFolder);
    if (besideSource) {
        QTest::mouseClick(run.started.find<QRadioButton>("Option2"), Qt::LeftButton);
    }
    // Snapshot of the folder's files, to show that a refused run creates nothing.
    const QStringList before = QDir(run.folder.path()).entryList(QDir::Files);

    // A second press after the first has ended is answered again: the run always clears its
    // running state.
    run.start();
    run.start();

    // Exactly one dialog per press: two in all, each with the application title and no icon.
    QCOMPARE(run.started.dialogs.messages.size(), 2);
    for (const auto &shown : run.started.dialogs.messages) {
        // Only the start is compared, so longer explanations after the key sentence still pass;
        // the full text is printed on failure.
        QVERIFY2(shown.text.startsWith(message), qPrintable(shown.text));
        QCOMPARE(shown.title, QStringLiteral("Corvane"));
        QCOMPARE(shown.icon, Dialogs::Icon::None);
    }
    // Two presses, so twice the conversions of one press: 0 for every refused case, 2 for the
    // beside-source case.
    QCOMPARE(converter.logLines().size(), 2 * conversions);
    if (conversions == 0) {
        QCOMPARE(QDir(run.folder.path()).entryList(QDir::Files), before);
    }
    QCOMPARE(run.bar->value(), 0);
    QCOMPARE(run.bar->text(), QStringLiteral("Progress Bar"));
    QCOMPARE(run.started.form->cursor().shape(), Qt::ArrowCursor);
}

// Each script follows a definition of small(), which prints the small WAV. DESTINATION in a reason
// stands for the a.wav path and is replaced in the test function.
void ConversionRunTest::reasonsAreTrue_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("reason");
    // 46 bytes of the small WAV: something past a header, but not the whole result.
    QTest::newRow("result cut short") << "small | head -c 46 > \"$OUT\""
                                      << "the converter's result was incomplete";
    QTest::newRow("header only, its own words")
        << "small | head -c 44 > \"$OUT\"\necho 'Output file is empty' >&2"
        << "the converter's result was incomplete (Output file is empty)";
    // The converter names $OUT with a file: prefix; the user is shown the a.wav path in its place,
    // so the message names a file the user knows.
    QTest::newRow("the result named as the user knows it")
        << "echo \"file:$OUT: No space left on device\" >&2\nexit 1"
        << "the result could not be written (DESTINATION: No space left on device)";
    // What the converter says of its output fails the file though it ends well.
    QTest::newRow("its header not rewritten, exit 0")
        << "small > \"$OUT\"\n"
           "echo \"Error writing trailer of file:$OUT: Input/output error\" >&2"
        << "the result could not be written (Error writing trailer of DESTINATION: Input/output "
           "error)";
    // The output error is the first stderr line, followed by 400 unrelated ones. The reason must
    // still quote the output error, not whatever comes last.
    QTest::newRow("an output error, then 16 KiB of other messages")
        << "small > \"$OUT\"\n"
           "echo \"Error writing trailer of file:$OUT: No space left on device\" >&2\n"
           "i=0; while [ $i -lt 400 ]; do echo \"another message, number $i of 400\" >&2; "
           "i=$((i+1)); done"
        << "the result could not be written (Error writing trailer of DESTINATION: No space left "
           "on device)";
    QTest::newRow("its file not closed, exit 0")
        << "small > \"$OUT\"\necho \"Error closing file file:$OUT: Input/output error\" >&2"
        << "the result could not be written (Error closing file DESTINATION: Input/output error)";
    // A short file together with an output error: the error's own words win over the generic
    // incomplete reason.
    QTest::newRow("a full disk, exit 0")
        << "small | head -c 46 > \"$OUT\"\n"
           "echo \"Error writing trailer of file:$OUT: No space left on device\" >&2"
        << "the result could not be written (Error writing trailer of DESTINATION: No space left "
           "on device)";
    // Every byte of sound there, the header never finished, nothing said.
    QTest::newRow("its RIFF size left unset")
        << "small > \"$OUT\"\n"
           "printf '\\377\\377\\377\\377' | dd of=\"$OUT\" bs=1 seek=4 conv=notrunc 2>/dev/null"
        << "the converter did not finish its result (its sizes do not match its length)";
    // Appends four bytes past the final chunk. The RIFF size then falls short of the length,
    // giving the same mismatch as the row above.
    QTest::newRow("bytes after its last chunk")
        << "small > \"$OUT\"\nprintf 'more' >> \"$OUT\""
        << "the converter did not finish its result (its sizes do not match its length)";
    // FFmpeg's words for a damaged file, which the details keep.
    QTest::newRow("damage in plain words")
        << "echo \"file:$IN: Invalid data found when processing input\" >&2\nexit 1"
        << "the file is damaged: FFmpeg cannot read its sound";
    // Memory refusal names the limit and keeps the converter's line in parentheses.
    QTest::newRow("memory refused by the sandbox's limit")
        << "echo 'Error while decoding stream #0:0: Cannot allocate memory' >&2\nexit 1"
        << "the converter used more memory than a file of this size needs (Error while decoding "
           "stream #0:0: Cannot allocate memory)";
    // No stderr at all, so the reason falls back to the exit status.
    QTest::newRow("an error without words") << "exit 3"
                                            << "the converter failed with exit code 3";
}

// Runs one row with each script over an existing a.wav. The row must fail with the expected reason
// and leave the older result as it was.
void ConversionRunTest::reasonsAreTrue()
{
    QFETCH(QString, script);
    QFETCH(QString, reason);
    ConversionWindow run;
    Wav::writeSmall(run.path(QStringLiteral("small.wav.src")));
    Wav::writeSmall(run.path(QStringLiteral("a.wav")), 2);
    // The older result's bytes, to show a failed row never replaces it.
    const QByteArray older = contents(run.path(QStringLiteral("a.wav")));
    FakeConverter converter(
        QStringLiteral("small() { %1; }\n")
            .arg(FakeConverter::printing(run.path(QStringLiteral("small.wav.src")))) +
        script);
    run.addRows({"a.aif"});
    run.start();
    // Single-failure layout: "Done.", a blank line, the count line, then source path, colon and
    // reason. For "exit 3" that is ".../a.aif: the converter failed with exit code 3".
    QCOMPARE(run.messages(),
             QStringList{
                 QStringLiteral("Done.\n\n1 file was not converted:\n%1: %2")
                     .arg(run.path("a.aif"), QString(reason).replace(QStringLiteral("DESTINATION"),
                                                                     run.path("a.wav")))});
    // A reason in plain words keeps FFmpeg's own line for the details.
    const QString details = run.started.dialogs.messages.first().details;
    // A comparison of booleans, so it checks both ways: the FFmpeg line appears in the details for
    // the damaged-file row and for no other row.
    QCOMPARE(details.contains(
                 QStringLiteral("\n    FFmpeg said: Invalid data found when processing input")),
             reason.startsWith(QLatin1String("the file is damaged")));
    QCOMPARE(contents(run.path("a.wav")), older);
    // Neither a failed nor a refused result may leave a part file behind.
    QCOMPARE(unfinished(run.folder.path()), QStringList());
}

// Three kinds of non-regular file, keyed by their stat type bits.
void ConversionRunTest::notARegularFileFailsItsRow_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("a named pipe") << int(S_IFIFO);
    QTest::newRow("a socket") << int(S_IFSOCK);
    QTest::newRow("a device") << int(S_IFCHR);
}

// What is given as a file but is none (on the command line, by a drop, typed in the dialog)
// fails its row before any converter reads it, and the run goes on: a named pipe would
// otherwise hold the run at that row for ever.
void ConversionRunTest::notARegularFileFailsItsRow()
{
    QFETCH(int, kind);
    ConversionWindow run;
    Wav::writeSmall(run.path(QStringLiteral("small.wav.src")));
    FakeConverter converter(slowCopyingConverter(run.path(QStringLiteral("small.wav.src")), 0));
    // The device case uses the existing /dev/null, since creating a character device needs
    // privilege. The other two are made in the run's folder.
    const QString odd = kind == S_IFCHR ? QStringLiteral("/dev/null") : run.path("odd.aif");
    const QByteArray oddPath = QFile::encodeName(odd);
    if (kind == S_IFIFO) {
        QVERIFY(::mkfifo(oddPath.constData(), 0600) == 0);
    } else if (kind == S_IFSOCK) {
        // mknod with S_IFSOCK makes a socket node on the filesystem without binding or listening
        // on it.
        QVERIFY(::mknod(oddPath.constData(), S_IFSOCK | 0600, 0) == 0);
    }
    // Listed first so that it is reached before b.aif. The run must get past it instead of
    // blocking.
    run.list->addListRow(odd);
    run.addRows({"b.aif"});
    run.saveTo(run.path(QStringLiteral("out")));
    run.start();

    QCOMPARE(run.messages(),
             QStringList{QStringLiteral("Done.\n\n1 file was not converted:\n%1: it is not a "
                                        "regular file")
                             .arg(odd)});
    // The converter is never started for the odd entry: only b.aif appears in the log.
    QCOMPARE(converter.logLines(), QStringList{run.path(QStringLiteral("b.aif"))});
    // The good row still produces its result in the chosen folder.
    QVERIFY(QFileInfo::exists(run.path(QStringLiteral("out/b.wav"))));
}

// A folder of 40,000 characters pasted into the folder box while the first row converts: the
// first result still takes its name, the rows after it fail with the reason, the run ends well.
void ConversionRunTest::overLongFolderTypedMidRunFailsOnlyItsRows()
{
    ConversionWindow run;
    Wav::writeSmall(run.path(QStringLiteral("small.wav.src")));
    FakeConverter converter(slowCopyingConverter(run.path(QStringLiteral("small.wav.src")), 0.3));
    run.addRows({"a.aif", "b.aif"});
    run.saveTo(run.path(QStringLiteral("out")));
    QTimer typist;
    // Polls every 10 ms until the converter has logged a.aif, then types the folder once and
    // stops, so the text changes while row a converts.
    connect(&typist, &QTimer::timeout, this, [&] {
        if (converter.logLines().isEmpty()) {
            return;
        }
        typist.stop();
        // A slash and 40,000 x characters: a 40,001-character absolute path.
        run.started.find<QLineEdit>("Text1")->setText(QLatin1Char('/') +
                                                      QString(40000, QLatin1Char('x')));
    });
    typist.start(10);
    run.start();

    // Only b fails. Row a's destination was settled before the box changed, so the folder box is
    // evidently read for each row when it starts, not once per run.
    QCOMPARE(run.messages(),
             QStringList{QStringLiteral("Done.\n\n1 file was not converted:\n%1: its "
                                        "destination could not be worked out (Overflow)")
                             .arg(run.path(QStringLiteral("b.aif")))});
    QVERIFY(Wav::read(run.path(QStringLiteral("out/a.wav"))).valid);
}

// The text names at most 20 failures. For 21 and 25 the rest are summarised in one line.
void ConversionRunTest::failuresNamedAndCapped_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("namedInText");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("twenty") << 20 << 20;
    QTest::newRow("twenty-one") << 21 << 20;
    QTest::newRow("twenty-five") << 25 << 20;
}

// Runs a list of failing rows plus one good row, checks the text and details of the first dialog,
// then runs again to show failures are not carried over.
void ConversionRunTest::failuresNamedAndCapped()
{
    QFETCH(int, failures);
    QFETCH(int, namedInText);
    ConversionWindow run;
    Wav::writeSmall(run.path(QStringLiteral("small.wav.src")));
    // Files whose names begin with "bad" fail, each with its own reason.
    FakeConverter converter(
        QStringLiteral("case \"$IN\" in */bad*) echo \"cannot read $(basename \"$IN\")\" >&2; "
                       "exit 1;; esac\n%1 > \"$OUT\"")
            .arg(FakeConverter::printing(run.path(QStringLiteral("small.wav.src")))));
    QStringList names;
    for (int i = 0; i < failures; ++i) {
        // Two-digit zero-padded names, so 7 gives bad07.aif and the list stays in name order.
        names << QStringLiteral("bad%1.aif").arg(i, 2, 10, QLatin1Char('0'));
    }
    run.addRows(names + QStringList{"good.aif"});
    run.start();

    // A second run starts with a clean slate: its own failures only.
    const FakeDialogs::Shown first = run.started.dialogs.messages.first();
    // Only good.aif remains for the second run, whose dialog must be plain "Done." even after 25
    // failures.
    run.list->clear();
    run.addRows({"good.aif"});
    run.start();
    QCOMPARE(run.started.dialogs.messages.size(), 2);
    QCOMPARE(run.started.dialogs.messages.at(1).text, QStringLiteral("Done."));

    if (failures == 0) {
        QCOMPARE(first.text, QStringLiteral("Done."));
        return;
    }
    // The text names the one folder once, and each file by its name; the details keep the paths.
    QStringList expected;
    QStringList inDetails;
    for (const QString &name : std::as_const(names)) {
        // A single failure is named by its full path. With several, the folder is stated once
        // above and each file by its bare name. The reason echoes the name, for example
        // "bad03.aif: cannot read bad03.aif".
        expected << (failures == 1 ? run.path(name) : name) + QStringLiteral(": cannot read ") +
                        name;
        inDetails << run.path(name) + QStringLiteral(": cannot read ") + name;
    }
    QStringList lines = first.text.split(QLatin1Char('\n'));
    if (failures > 1) {
        QCOMPARE(
            lines.mid(0, 4),
            (QStringList{"Done.", "",
                         QStringLiteral("Every file below is in %1").arg(run.folder.path()), ""}));
        // Drops the folder line and the blank after it, so the checks below share one layout. For
        // 25 failures, lines become "Done.", "", "25 files were not converted:", 20 names, then
        // the "... and 5 more" line.
        lines.remove(1, 2);
    }
    QCOMPARE(lines.mid(0, 3),
             QStringList({"Done.", "",
                          failures == 1
                              ? QStringLiteral("1 file was not converted:")
                              : QStringLiteral("%1 files were not converted:").arg(failures)}));
    QCOMPARE(lines.mid(3, namedInText), expected.mid(0, namedInText));
    if (failures > namedInText) {
        // The overflow line holds the remainder: 25 - 20 = 5, or 1 for 21.
        QCOMPARE(lines.mid(3 + namedInText),
                 QStringList{QStringLiteral("... and %1 more (all of them are under Show Details).")
                                 .arg(failures - namedInText)});
    } else {
        QCOMPARE(lines.size(), 3 + namedInText);
    }
    // The details always list every failure, beyond the cap, by full path, one per line.
    QCOMPARE(first.details, inDetails.join(QLatin1Char('\n')));
    QVERIFY(QFile::exists(run.path(QStringLiteral("good.wav"))));
}

// Each row arranges for take.aif's result to be songs/take.wav, a file also in the list. The
// folder is spelt plainly, with ./, with .., through a link, or chosen beside the source; the list
// order varies too.
void ConversionRunTest::listedFileNeverReplaced_data()
{
    QTest::addColumn<bool>("wavFirst");
    QTest::addColumn<bool>("besideSource");
    QTest::addColumn<QString>("outputFolder");
    QTest::newRow("wav first, to folder") << true << false << "songs";
    QTest::newRow("aiff first, to folder") << false << false << "songs";
    QTest::newRow("wav first, beside source") << true << true << "";
    QTest::newRow("aiff first, beside source") << false << true << "";
    QTest::newRow("folder typed with ./") << true << false << "songs/./";
    QTest::newRow("folder typed with ..") << false << false << "songs/../songs";
    QTest::newRow("folder reached through a link") << true << false << "link";
}

// Lists both songs/take.wav and songs/take.aif. Neither row may write: one would overwrite the
// other listed file and the other would overwrite itself.
void ConversionRunTest::listedFileNeverReplaced()
{
    QFETCH(bool, wavFirst);
    QFETCH(bool, besideSource);
    QFETCH(QString, outputFolder);
    ConversionWindow run;
    Wav::writeSmall(run.path(QStringLiteral("small.wav.src")));
    FakeConverter converter(slowCopyingConverter(run.path(QStringLiteral("small.wav.src")), 0));
    QDir(run.folder.path()).mkpath(QStringLiteral("songs"));
    // A link named link pointing at songs, for the "folder reached through a link" row, which must
    // resolve to the same place.
    QFile::link(run.path(QStringLiteral("songs")), run.path(QStringLiteral("link")));
    const QString wav = run.path(QStringLiteral("songs/take.wav"));
    const QString aiff = run.path(QStringLiteral("songs/take.aif"));
    {
        QFile file(wav);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the user's own recording");
        // The AIFF only needs to exist; the fake converter is never run.
        QFile(aiff).open(QIODevice::WriteOnly);
    }
    run.list->addListRow(wavFirst ? wav : aiff);
    run.list->addListRow(wavFirst ? aiff : wav);
    if (besideSource) {
        QTest::mouseClick(run.started.find<QRadioButton>("Option2"), Qt::LeftButton);
    } else {
        run.started.find<QLineEdit>("Text1")->setText(run.path(outputFolder));
    }
    run.start();

    QFile file(wav);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("the user's own recording"));
    // The details name each file by its whole path.
    const QString message = run.started.dialogs.messages.value(0).details;
    QVERIFY2(message.contains(aiff + QStringLiteral(": the result would replace ") + wav +
                              QStringLiteral(", which is in the list, so it was left alone")),
             qPrintable(message));
    QVERIFY2(message.contains(wav + QStringLiteral(": the result would replace the file itself")),
             qPrintable(message));
    // Both refusals happen before any converter starts.
    QVERIFY(converter.logLines().isEmpty());
}

void ConversionRunTest::listChangesDuringTheRunAreSeen_data()
{
    QTest::addColumn<bool>("listedBeforeItExisted");
    QTest::newRow("a file added to the list during the run") << false;
    QTest::newRow("a listed file made during the run") << true;
}

// While the first row converts, the file that the second row's result would replace joins the
// list, or comes into being: either way it is left alone.
void ConversionRunTest::listChangesDuringTheRunAreSeen()
{
    // Two rows at 0.5 s each into out. b's result, out/b.wav, is made protected during the run, in
    // one of two orders.
    QFETCH(bool, listedBeforeItExisted);
    ConversionWindow run;
    Wav::writeSmall(run.path(QStringLiteral("small.wav.src")));
    FakeConverter converter(slowCopyingConverter(run.path(QStringLiteral("small.wav.src")), 0.5));
    QDir(run.folder.path()).mkpath(QStringLiteral("out"));
    const QString precious = run.path(QStringLiteral("out/b.wav"));
    // Writes the user's bytes to out/b.wav. A failed open stops only this lambda, with the failure
    // recorded.
    const auto writePrecious = [&precious] {
        QFile file(precious);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the user's own recording");
    };
    run.addRows({"a.aif", "b.aif"});
    // An older result of the first row: the list's files are looked at before it is replaced.
    QFile(run.path(QStringLiteral("out/a.wav"))).open(QIODevice::WriteOnly);
    // One case lists the path now and creates the file later; the other creates it now and lists
    // it later.
    if (listedBeforeItExisted) {
        run.list->addListRow(precious);
    } else {
        writePrecious();
    }
    run.started.find<QLineEdit>("Text1")->setText(run.path(QStringLiteral("out")));
    // 200 ms in, row a is still converting, so the second half of the change comes before row b is
    // considered.
    QTimer::singleShot(200, this, [&] {
        if (listedBeforeItExisted) {
            writePrecious();
        } else {
            run.list->addListRow(precious);
        }
    });
    run.start();

    QFile file(precious);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("the user's own recording"));
    // b's row must be refused with the replacement reason, and the file keeps its bytes, whichever
    // half came during the run.
    QVERIFY2(run.messages().value(0).contains(run.path(QStringLiteral("b.aif")) +
                                              QStringLiteral(": the result would replace ") +
                                              precious),
             qPrintable(run.messages().value(0)));
}

// A destination that is a link to a file of the list names that file: it is left alone, and so
// is the link.
void ConversionRunTest::destinationLinkedToListedFile()
{
    // out/take.wav is a symlink to a listed recording. take.aif's result would land on it and so
    // overwrite the recording.
    ConversionWindow run;
    Wav::writeSmall(run.path(QStringLiteral("small.wav.src")));
    FakeConverter converter(slowCopyingConverter(run.path(QStringLiteral("small.wav.src")), 0));
    QDir(run.folder.path()).mkpath(QStringLiteral("songs"));
    QDir(run.folder.path()).mkpath(QStringLiteral("out"));
    const QString recording = run.path(QStringLiteral("songs/recording.wav"));
    {
        QFile file(recording);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the user's own recording");
    }
    const QString link = run.path(QStringLiteral("out/take.wav"));
    // The link must survive with the same target, not be replaced by a regular file.
    QVERIFY(QFile::link(recording, link));
    run.addRows({"take.aif"});
    run.list->addListRow(recording);
    run.started.find<QLineEdit>("Text1")->setText(run.path(QStringLiteral("out")));
    run.start();

    // The reason names the recording, the link's target, rather than the link's own path.
    QVERIFY2(run.messages().value(0).contains(
                 run.path(QStringLiteral("take.aif")) +
                 QStringLiteral(": the result would replace ") + recording +
                 QStringLiteral(", which is in the list, so it was left alone")),
             qPrintable(run.messages().value(0)));
    QCOMPARE(QFileInfo(link).symLinkTarget(), recording);
    QFile file(recording);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("the user's own recording"));
}

// Four runs over one a.aif. The first makes a.wav; two failing converters must not touch it; a
// fourth, good converter must replace it.
void ConversionRunTest::resultReplacedOnlyWhenWhole()
{
    ConversionWindow run;
    const QString result = run.path(QStringLiteral("a.wav"));
    Wav::writeSmall(run.path(QStringLiteral("first.src")));
    run.addRows({"a.aif"});
    {
        // Each FakeConverter lives only inside its braces, so it is destroyed before the next one
        // is made and each run uses one script.
        FakeConverter converter(slowCopyingConverter(run.path(QStringLiteral("first.src")), 0));
        run.start();
    }
    // The first result is made owner-read-only. The last run must still be able to replace it.
    QFile::setPermissions(result, QFileDevice::ReadOwner);
    QFile first(result);
    QVERIFY(first.open(QIODevice::ReadOnly));
    const QByteArray firstBytes = first.readAll();
    first.close();

    // Fails half way: a part written, then an error.
    {
        // Writes four bytes to $OUT, prints a reason and exits 1: a partial result from a failed
        // run.
        FakeConverter converter(
            QStringLiteral("printf 'RIFF' > \"$OUT\"\necho 'disk trouble' >&2\nexit 1"));
        run.start();
    }
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), firstBytes);
    first.close();
    // The converter's own stderr words become the row's reason.
    QVERIFY2(run.messages().last().contains(QStringLiteral(": disk trouble")),
             qPrintable(run.messages().last()));
    QCOMPARE(unfinished(run.folder.path()), QStringList());

    // Exits well but leaves only a header: not a result either.
    {
        // Exits 0 after writing only the first 44 bytes of the WAV, which must not count as a
        // result either.
        FakeConverter converter(
            QStringLiteral("%1 | head -c 44 > \"$OUT\"")
                .arg(FakeConverter::printing(run.path(QStringLiteral("first.src")))));
        run.start();
    }
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), firstBytes);
    first.close();

    // A whole new result replaces the older, read-only one.
    Wav::writeSmall(run.path(QStringLiteral("second.src")), 1);
    {
        FakeConverter converter(slowCopyingConverter(run.path(QStringLiteral("second.src")), 0));
        run.start();
    }
    QCOMPARE(run.messages().last(), QStringLiteral("Done."));
    QVERIFY(first.open(QIODevice::ReadOnly));
    // Sizes are compared instead of bytes: the new result is expected to be exactly four bytes
    // longer than the first.
    QCOMPARE(first.readAll().size(), firstBytes.size() + 4);
}

// A script converter that finishes its work but leaves something of its own running: that goes
// with it, even though the program goes on.
void ConversionRunTest::finishedConverterLeavesNothingRunning()
{
    // The converter leaves a sleeper in its own session and waits until that sleeper has logged
    // before doing the normal copy, so the stray process is already running when the converter
    // exits.
    ConversionWindow run;
    Wav::writeSmall(run.path(QStringLiteral("small.wav.src")));
    FakeConverter converter(
        QStringLiteral("setsid sh -c 'log started; exec sleep 60' &\n"
                       "until [ -s \"$CORVANE_FAKE_LOG\" ]; do sleep 0.01; done\n") +
        slowCopyingConverter(run.path(QStringLiteral("small.wav.src")), 0));
    run.addRows({"a.aif"});
    run.start();

    // The row itself succeeds; only the leftover process is at issue.
    QCOMPARE(run.messages(), QStringList{"Done."});
    QCOMPARE(converter.logLines().first(), QStringLiteral("started"));
    // Polls until no tracked process remains, even though the window stays open.
    QTRY_COMPARE(converter.running(), QList<qint64>());
}

// The converter writes a part, logs, then execs into a long sleep. The test kills it with SIGKILL
// mid-row.
void ConversionRunTest::killedConverterLeavesNoResult()
{
    ConversionWindow run;
    // exec makes the sleep take the script's process, so killing the tracked process ends the
    // converter without a shell left to tidy up.
    FakeConverter converter(
        QStringLiteral("printf 'RIFF partial' > \"$OUT\"\nlog ready\nexec sleep 60"));
    run.addRows({"a.aif"});
    QTimer::singleShot(200, this, [&] {
        // Waits for the "ready" line, so the part is on disk before the kill.
        QTRY_COMPARE(converter.logLines().size(), 1);
        // SIGKILL to every process the fake converter still reports.
        for (const qint64 pid : converter.running()) {
            ::kill(pid_t(pid), SIGKILL);
        }
    });
    run.start();
    QVERIFY(!QFile::exists(run.path(QStringLiteral("a.wav"))));
    QCOMPARE(unfinished(run.folder.path()), QStringList());
    // Reported as the converter stopping, with no result or part left behind.
    QVERIFY2(run.messages().value(0).contains(run.path(QStringLiteral("a.aif")) +
                                              QStringLiteral(": the converter stopped")),
             qPrintable(run.messages().value(0)));
}

// Columns: the signal sent to the child program, whether it should exit normally and remove its
// part, and whether namespaces are left available.
void ConversionRunTest::endedProgramLeavesNoConverter_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("cleansUp");
    QTest::addColumn<bool>("namespaces");
    QTest::newRow("SIGTERM") << int(SIGTERM) << true << true;
    QTest::newRow("SIGINT") << int(SIGINT) << true << true;
    QTest::newRow("SIGHUP") << int(SIGHUP) << true << true;
    // SIGKILL cannot be caught, so no cleanup is expected. The converter must still not outlive
    // the program.
    QTest::newRow("SIGKILL") << int(SIGKILL) << false << true;
    QTest::newRow("SIGTERM, no namespaces") << int(SIGTERM) << true << false;
    QTest::newRow("SIGKILL, no namespaces") << int(SIGKILL) << false << false;
}

// However Corvane ends, nothing of its converter runs on, even what the converter started in a
// session of its own; on a system without unprivileged namespaces too.
void ConversionRunTest::endedProgramLeavesNoConverter()
{
    // Runs this test binary again as a child program that converts one file with the never-ending
    // wrapper converter. The test sends it a signal, then checks that no converter process
    // survives.
    QFETCH(int, signal);
    QFETCH(bool, cleansUp);
    QFETCH(bool, namespaces);
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("out"));
    QDir(folder.path()).mkpath(QStringLiteral("out"));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variable makes main() run childRun in the temporary folder instead of the tests.
    environment.insert(QStringLiteral("CORVANE_CHILD_RUN"), folder.path());
    if (!namespaces) {
        // Preloads a seam library, named by a build-time macro, into the child for the
        // no-namespaces rows.
        environment.insert(QStringLiteral("LD_PRELOAD"),
                           QStringLiteral(CORVANE_NO_NAMESPACES_SEAM));
    }
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child's stdout is discarded; stderr is forwarded so its failures show in this test's
    // output.
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(QCoreApplication::applicationFilePath());
    QVERIFY(program.waitForStarted());

    // Up to 20 s for the child to start, show its window and have the converter write its part.
    QTRY_VERIFY_WITH_TIMEOUT(unfinished(out).size() == 1, 20000);
    const QString log = folder.filePath(QStringLiteral("converter.log"));
    QTRY_VERIFY(QFile::exists(log) && QFileInfo(log).size() > 0);
    // The converter and its session-detached sleeper are alive before the signal.
    QVERIFY(!FakeConverter::running(log).isEmpty());

    ::kill(program.processId(), signal);
    QVERIFY(program.waitForFinished(10000));
    // Within 5 s after the child ends, none of the logged converter processes may remain, however
    // the child ended.
    QTRY_COMPARE_WITH_TIMEOUT(FakeConverter::running(log), QList<qint64>(), 5000);
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("out/a.wav"))));
    // Only the catchable signals promise an orderly exit and a removed part; after SIGKILL a part
    // may stay.
    if (cleansUp) {
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(unfinished(out), QStringList());
    }
}

// A converter taken over by its input writes beside its result: the sandbox refuses it, its own
// words fail the row, and neither the file it aimed at nor the older result changes.
void ConversionRunTest::converterThatWritesElsewhereFails()
{
    // The script writes a good result, then tries to write victim.txt beside it. Under set -e the
    // refused write ends the script with a failure status.
    ConversionWindow run;
    const QString victim = run.path(QStringLiteral("victim.txt"));
    // Both the file aimed at and an older a.wav hold "kept", so any write to either would show.
    for (const QString &path : {victim, run.path(QStringLiteral("a.wav"))}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    Wav::writeSmall(run.path(QStringLiteral("small.wav.src")));
    // The victim path is put inside single quotes in the script; the %2 argument fills it.
    FakeConverter converter(
        QStringLiteral("set -e\n%1 > \"$OUT\"\necho taken > '%2'")
            .arg(FakeConverter::printing(run.path(QStringLiteral("small.wav.src"))), victim));
    run.addRows({"a.aif"});
    run.start();

    QCOMPARE(run.messages().size(), 1);
    QVERIFY2(
        run.messages().first().startsWith(QStringLiteral("Done.\n\n1 file was not converted:\n%1: ")
                                              .arg(run.path(QStringLiteral("a.aif")))),
        qPrintable(run.messages().first()));
    // The reason ends with the shell's own "Permission denied", so the refusal comes from outside
    // the script.
    QVERIFY2(run.messages().first().endsWith(QStringLiteral("Permission denied")),
             qPrintable(run.messages().first()));
    QCOMPARE(contents(victim), QByteArray("kept"));
    QCOMPARE(contents(run.path(QStringLiteral("a.wav"))), QByteArray("kept"));
    // The refused row leaves no part in the folder.
    QCOMPARE(unfinished(run.folder.path()), QStringList());
}

// A Latin-1 name from an old archive reaches the list with its odd byte replaced: the file is
// there, so the run says why it cannot open it, not that it does not exist.
void ConversionRunTest::nameThatIsNotUtf8IsNamedWithItsReason()
{
    // Creates a file whose name contains one byte that is not valid UTF-8, using the byte-level C
    // API, and lists the name as Qt decodes it.
    ConversionWindow run;
    Wav::writeSmall(run.path(QStringLiteral("small.wav.src")));
    FakeConverter converter(slowCopyingConverter(run.path(QStringLiteral("small.wav.src")), 0));
    const QByteArray latin1 = QFile::encodeName(run.folder.path()) + "/caf\xe9.aif";
    std::FILE *made = std::fopen(latin1.constData(), "w");
    QVERIFY(made);
    std::fclose(made);
    const QString listed = QFile::decodeName(latin1);
    // Decoding replaces the odd byte, so the listed text no longer names the real file on disk.
    QVERIFY(listed.contains(QChar::ReplacementCharacter));
    run.list->addListRow(listed);
    // A normal row after it, to show the run goes on past the failed one.
    run.addRows({"plain.aif"});
    run.start();

    QCOMPARE(run.messages(),
             QStringList{QStringLiteral("Done.\n\n1 file was not converted:\n%1: its name is not "
                                        "valid UTF-8 text, and Corvane can open files only by such "
                                        "names; rename the file and add it again")
                             .arg(listed)});
    QVERIFY(Wav::read(run.path("plain.wav")).valid);
    // Removing by the raw bytes succeeds, so the file was still there under its original name: the
    // run neither renamed nor deleted it.
    QCOMPARE(std::remove(latin1.constData()), 0);
}

namespace {

// The program that endedProgramLeavesNoConverter ends: a window converting one file with a
// converter that never finishes.
int childRun(int argc, char *argv[], const QString &folder)
{
    // The child's own application object; it runs only when main() sees CORVANE_CHILD_RUN.
    QApplication application(argc, argv);
    // The log goes to the folder the parent watches, so the parent can read which processes the
    // converter started.
    FakeConverter converter(kWrapperConverter, folder + QStringLiteral("/converter.log"));
    StartedForm started;
    TerminationSignals termination;
    // A termination request closes the form and asks the application to exit with status 0. The
    // parent checks this as a normal exit for catchable signals.
    QObject::connect(&termination, &TerminationSignals::terminationRequested, started.form.get(),
                     [&] {
                         started.form->close();
                         QCoreApplication::exit(0);
                     });
    // An empty a.aif to list; the fake converter never reads it.
    QFile(folder + QStringLiteral("/a.aif")).open(QIODevice::WriteOnly);
    started.find<FileListView>("ListView1")->addListRow(folder + QStringLiteral("/a.aif"));
    started.find<QLineEdit>("Text1")->setText(folder + QStringLiteral("/out"));
    started.form->show();
    // Starts the run. The parent meanwhile waits for a part in out, then sends its signal.
    started.find<QPushButton>("PushButton2")->click();
    return 0;
}

} // namespace

// A converter that only sleeps for 8 s. The bar text is sampled at 7 s, while the run is still
// inside start().
void ConversionRunTest::waitingCountsTenthsOfASecond()
{
    // The window's own tick, as the program uses it: the waiting text shows after about five
    // seconds and counts about ten a second.
    ConversionWindow run;
    FakeConverter converter(QStringLiteral("exec sleep 8"));
    run.addRows({"a.aif"});
    QString seen;
    QTimer::singleShot(7000, this, [&] { seen = run.bar->text(); });
    run.start();
    QVERIFY2(seen.startsWith(QStringLiteral("Processing: a.aif, Please wait.. ")),
             qPrintable(seen));
    // The last space-separated field is the count. For example, "Processing: a.aif, Please wait..
    // 20" gives 20.
    const int count = seen.section(QLatin1Char(' '), -1).toInt();
    // About 20 after seven seconds; a busy machine delays ticks, never adds them.
    QVERIFY2(count >= 5 && count <= 25, qPrintable(seen));
}

// A non-numeric stored format leaves no format chosen at start-up.
void ConversionRunTest::noFormatSaidOnce()
{
    // A stored format that is not a number leaves the list without a choice at start-up.
    TestSettings::write({{"Combo1", "sixteen"}});
    ConversionWindow run;
    // The start-up problem is reported once, at construction, under its own title.
    QCOMPARE(run.started.dialogs.messages.size(), 1);
    QCOMPARE(run.started.dialogs.messages.first().title, QStringLiteral("Application Error"));
    FakeConverter converter(QStringLiteral("log ran"));
    run.addRows({"a.aif", "b.aif", "c.aif"});
    run.start();

    // mid(1) skips the start-up dialog. The press adds exactly one message, with carriage-return
    // line breaks, and the run refuses to start.
    QCOMPARE(run.messages().mid(1),
             QStringList{"No output format is chosen, so nothing was converted.\r\rPlease pick "
                         "one under \"Output WAV Format\" and try again."});
    QVERIFY(converter.logLines().isEmpty());
    QCOMPARE(run.started.form->cursor().shape(), Qt::ArrowCursor);
}

// Codes 0 to 5 name the change made to the source mid-row. The flag says whether the row must
// fail.
void ConversionRunTest::sourceChangedDuringItsConversion_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("contentMayHaveChanged");
    QTest::newRow("replaced by another file") << 0 << true;
    QTest::newRow("written over in place") << 1 << true;
    QTest::newRow("deleted") << 2 << true;
    // Each alone: what a comparison without the nanoseconds, or without the size, would miss.
    QTest::newRow("same size rewritten within its second") << 3 << true;
    QTest::newRow("size changed, times put back") << 4 << true;
    // A new mode and a new link move the change time and nothing a converter reads.
    QTest::newRow("its mode changed and a link made") << 5 << false;
}

// The loops and markers of the result must be those of the sound it holds: a source that is not
// the file it was when its chunks were read fails, and the older result stays. Another program
// changes it while the converter runs.
void ConversionRunTest::sourceChangedDuringItsConversion()
{
    // Writes an AIFF with one marker and a second AIFF with different markers. Then, while the
    // converter sleeps, the source is changed as the row says.
    QFETCH(int, change);
    QFETCH(bool, contentMayHaveChanged);
    ConversionWindow run;
    const QString source = run.path(QStringLiteral("a.aif"));
    Aiff aiff = Aiff::tone(Aiff::Encoding::Pcm16, 1, 8000, 1000);
    aiff.extraChunks = Aiff::markerChunk({{1, 100, "Start"}});
    aiff.write(source);
    const QByteArray sourcePath = QFile::encodeName(source);
    struct stat original {};
    QVERIFY(::stat(sourcePath.constData(), &original) == 0);
    // Within the second it was written in, as a quick second write would be.
    timespec withinItsSecond = original.st_mtim;
    // One nanosecond later, capped at 999999999 so it never rolls into the next second. A
    // comparison of whole seconds would see no change.
    withinItsSecond.tv_nsec = std::min(withinItsSecond.tv_nsec + 1, 999999999L);
    aiff.extraChunks = Aiff::markerChunk({{1, 700, "Elsewhere"}, {2, 900, "More"}});
    aiff.write(run.path(QStringLiteral("other.aif")));
    Wav::writeSmall(run.path(QStringLiteral("small.wav.src")));
    Wav::writeSmall(run.path(QStringLiteral("a.wav")), 2);
    const QByteArray older = contents(run.path(QStringLiteral("a.wav")));
    // Logs first, then sleeps 1 s before writing. The log line tells the timer that the converter
    // has started and the source may now be changed.
    FakeConverter converter(
        QStringLiteral("log started\nsleep 1\n%1 > \"$OUT\"")
            .arg(FakeConverter::printing(run.path(QStringLiteral("small.wav.src")))));
    const QString other = run.path(QStringLiteral("other.aif"));
    QTimer changer;
    // Polls every 10 ms and acts once, after the converter's first log line, so each change comes
    // after the run has opened the source.
    connect(&changer, &QTimer::timeout, this, [&] {
        if (converter.logLines().isEmpty()) {
            return;
        }
        changer.stop();
        if (change == 0) {
            // Replaces the source with the other file by rename: a new file with different markers
            // at the same path.
            QVERIFY(::rename(QFile::encodeName(other).constData(),
                             QFile::encodeName(source).constData()) == 0);
        } else if (change == 1) {
            QFile file(source);
            // Truncates the same file and writes the other file's bytes into it.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(contents(other));
        } else if (change == 2) {
            QVERIFY(QFile::remove(source));
        } else if (change == 3 || change == 4) {
            QByteArray bytes = contents(source);
            if (change == 3) {
                // Flips the last byte with XOR 0x55, which always changes it and keeps the size.
                // Only the nanosecond part of the time is then left to show a change.
                bytes[bytes.size() - 1] = char(bytes.back() ^ 0x55);
            } else {
                // Appends two zero bytes, then puts both times back exactly, so only the size
                // shows the change.
                bytes.append(2, '\0');
            }
            QFile file(source);
            // ReadWrite without truncation; the bytes written are as long as or longer than the
            // old ones, so nothing old remains past them.
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.write(bytes);
            file.close();
            // utimensat takes access time first and modification time second.
            const timespec times[2] = {original.st_atim,
                                       change == 3 ? withinItsSecond : original.st_mtim};
            QVERIFY(::utimensat(AT_FDCWD, sourcePath.constData(), times, 0) == 0);
        } else {
            // A new mode and a hard link change only the inode's change time; the content is the
            // same.
            QVERIFY(::chmod(sourcePath.constData(), 0600) == 0);
            QVERIFY(::link(sourcePath.constData(), (sourcePath + ".link").constData()) == 0);
        }
    });
    changer.start(10);
    run.list->addListRow(source);
    run.start();

    if (!contentMayHaveChanged) {
        QVERIFY2(!run.messages().join(QLatin1Char('\n')).contains(QLatin1String("changed")),
                 qPrintable(run.messages().join(QLatin1Char('\n'))));
        // With the content unchanged, the row succeeds and replaces the older a.wav.
        QVERIFY(contents(run.path(QStringLiteral("a.wav"))) != older);
        return;
    }
    QCOMPARE(run.messages(),
             QStringList{QStringLiteral("Done.\n\n1 file was not converted:\n%1: the source "
                                        "changed while it was converted")
                             .arg(source)});
    // A changed source fails its row and the older result stays, with no part left.
    QCOMPARE(contents(run.path(QStringLiteral("a.wav"))), older);
    QCOMPARE(unfinished(run.folder.path()), QStringList());
}

// The folder's own flush fails after the rename: the result is there, and the user is told
// that the system could not confirm it is on the disk.
void ConversionRunTest::unconfirmedResultIsNamed()
{
    // The sync seam makes flushing a folder fail with EIO during the run, after the result has
    // been renamed into place.
    ConversionWindow run;
    Wav::writeSmall(run.path(QStringLiteral("small.wav.src")));
    FakeConverter converter(slowCopyingConverter(run.path(QStringLiteral("small.wav.src")), 0));
    run.addRows({"a.aif"});
    SyncSeam::fail(SyncSeam::Failing::Folders, EIO);
    run.start();
    // Resets the seam at once, so later tests sync normally.
    SyncSeam::fail(SyncSeam::Failing::Nothing, 0);

    // A separate heading, "Converted, with a note", not a failure. The reason carries the error's
    // text for EIO.
    QCOMPARE(run.messages(),
             QStringList{QStringLiteral("Done.\n\nConverted, with a note:\n%1: the result is in "
                                        "place, but the system could not confirm that it is on "
                                        "the disk (Input/output error)")
                             .arg(run.path("a.aif"))});
    // The result is in place and complete despite the note.
    QCOMPARE(contents(run.path(QStringLiteral("a.wav"))),
             contents(run.path(QStringLiteral("small.wav.src"))));
}

// The output folder is moved away while the converter writes: nothing of the run stays in it.
void ConversionRunTest::outputFolderMovedDuringTheRun()
{
    // The converter writes its result, logs, then sleeps 1 s. Meanwhile the output folder is
    // renamed away.
    ConversionWindow run;
    const QString output = run.path(QStringLiteral("out"));
    const QString moved = run.path(QStringLiteral("moved"));
    QVERIFY(QDir().mkpath(output));
    run.started.find<QLineEdit>("Text1")->setText(output);
    Wav::writeSmall(run.path(QStringLiteral("small.wav.src")));
    FakeConverter converter(
        QStringLiteral("%1 > \"$OUT\"\nlog written\nsleep 1")
            .arg(FakeConverter::printing(run.path(QStringLiteral("small.wav.src")))));
    // Another program moves the folder once the converter has written its result.
    QTimer mover;
    // Renames out to moved as soon as "written" is logged, while the converter is still sleeping.
    connect(&mover, &QTimer::timeout, this, [&] {
        if (!converter.logLines().isEmpty()) {
            mover.stop();
            QVERIFY(QDir().rename(output, moved));
        }
    });
    mover.start(10);
    run.addRows({"a.aif"});
    run.start();
    // The folder really moved, so the check below reads the moved directory.
    QVERIFY(QFileInfo(moved).isDir());

    QCOMPARE(run.messages().size(), 1);
    // The row fails and the reason after the colon is not checked; only the layout and the row's
    // source are fixed.
    QVERIFY2(run.messages().first().startsWith(
                 QStringLiteral("Done.\n\n1 file was not converted:\n%1: ").arg(run.path("a.aif"))),
             qPrintable(run.messages().first()));
    // Hidden and system entries included, so neither a result nor a part left under the moved
    // folder would go unnoticed.
    QCOMPARE(QDir(moved).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

// Both save options off, as a stored pair of "False" leaves them: no file is made anywhere.
void ConversionRunTest::noDestinationChosen()
{
    // Both radio options stored as "False", so neither is checked when the window starts.
    TestSettings::write({{"Option1", "False"}, {"Option2", "False"}});
    ConversionWindow run;
    QVERIFY(!run.started.find<QRadioButton>("Option1")->isChecked());
    QVERIFY(!run.started.find<QRadioButton>("Option2")->isChecked());
    FakeConverter converter(QStringLiteral("log ran"));
    run.addRows({"a.aif", "b.aif"});
    // A listing of the working directory, since a run with no destination must not write results
    // there either.
    const QStringList here = QDir::current().entryList(QDir::AllEntries | QDir::Hidden);
    run.start();

    // Both rows fail with the same reason. Being several, they are named by bare name under the
    // folder line.
    QCOMPARE(run.messages(),
             QStringList{QStringLiteral("Done.\n\nEvery file below is in %1\n\n2 files were not "
                                        "converted:\na.aif: no destination folder is chosen\n"
                                        "b.aif: no destination folder is chosen")
                             .arg(run.folder.path())});
    QVERIFY(converter.logLines().isEmpty());
    // The converter never ran and the working directory is unchanged.
    QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::Hidden), here);
}

// A single binary serves as both the test runner and the child program of
// endedProgramLeavesNoConverter.
int main(int argc, char *argv[])
{
    const QString childFolder = qEnvironmentVariable("CORVANE_CHILD_RUN");
    // The child branch returns before the test object is made, so the child runs no tests.
    if (!childFolder.isEmpty()) {
        return childRun(argc, argv, childFolder);
    }
    QApplication application(argc, argv);
    ConversionRunTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_conversionrun.moc"
