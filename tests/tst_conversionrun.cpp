// The run itself, with a stand-in converter so that timing and order are in the test's hands.
#include "app/progressbar.h"
#include "fakeconverter.h"
#include "filelist/filelistview.h"
#include "startedform.h"
#include "testsettings.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

// A converter that logs its input, takes a moment, and writes a small valid WAV.
QString slowCopyingConverter(const QString &wav, double seconds)
{
    return QStringLiteral("printf '%s\\n' \"$5\" >> \"$LOG\"\nsleep %1\ncp '%2' \"${10#file:}\"")
        .arg(seconds)
        .arg(wav);
}

void writeSmallWav(const QString &path)
{
    QByteArray wav("RIFF");
    const auto le = [&wav](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            wav.append(char((value >> (8 * i)) & 0xFF));
        }
    };
    le(36 + 4, 4);
    wav.append("WAVEfmt ");
    le(16, 4);
    le(1, 2);
    le(1, 2);
    le(8000, 4);
    le(16000, 4);
    le(2, 2);
    le(16, 2);
    wav.append("data");
    le(4, 4);
    le(0x7FFF8000, 4);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(wav);
}

struct Run {
    QTemporaryDir folder;
    StartedForm started;
    FileListView *list;
    ProgressBar *bar;

    Run()
        : list(started.find<FileListView>("ListView1"))
        , bar(started.find<ProgressBar>("ProgressBar1"))
    {
        started.find<QLineEdit>("Text1")->setText(folder.path());
        started.form->show();
    }

    QString file(const QString &name) const { return folder.filePath(name); }
    void addRows(const QStringList &names)
    {
        for (const QString &name : names) {
            QFile(file(name)).open(QIODevice::WriteOnly);
            list->addListRow(file(name));
        }
    }
    void start() { QTest::mouseClick(started.find<QPushButton>("PushButton2"), Qt::LeftButton); }
    QStringList messages() const
    {
        QStringList texts;
        for (const auto &shown : started.dialogs.messages) {
            texts << shown.text;
        }
        return texts;
    }
};

} // namespace

class ConversionRunTest : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSettings::clear(); }

    void progressPerRowAndResetAfter();
    void secondClickReturnsAtOnce();
    void rowsReorderedDuringRunAreConvertedInNewOrder();
    void closingDuringRunStopsConverterAndRemovesOutput();
    void closingBeforeFirstConverterStartsNone();
    void preconditions_data();
    void preconditions();
};

void ConversionRunTest::progressPerRowAndResetAfter()
{
    Run run;
    writeSmallWav(run.file(QStringLiteral("small.wav.src")));
    FakeConverter converter(slowCopyingConverter(run.file(QStringLiteral("small.wav.src")), 0.2));
    run.addRows({"a.aif", "b.aif", "c.aif", "d.aif"});

    QList<QPair<int, QString>> shown;
    bool busyThroughout = true;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        const QPair<int, QString> now{run.bar->value(), run.bar->text()};
        if (shown.isEmpty() || shown.last() != now) {
            shown << now;
        }
        busyThroughout = busyThroughout && run.started.form->cursor().shape() == Qt::WaitCursor;
    });
    QTimer::singleShot(0, &watcher, [&] { watcher.start(10); });
    run.start();
    watcher.stop();

    QCOMPARE(shown, (QList<QPair<int, QString>>{{25, "Processing: a.aif"},
                                                {50, "Processing: b.aif"},
                                                {75, "Processing: c.aif"},
                                                {100, "Processing: d.aif"}}));
    QVERIFY(busyThroughout);
    QCOMPARE(run.bar->value(), 0);
    QCOMPARE(run.bar->text(), QStringLiteral("Progress Bar"));
    QCOMPARE(run.started.form->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(run.messages(), QStringList{"Done."});
    QCOMPARE(run.started.dialogs.messages.first().title, QStringLiteral("Corvane"));
    for (const char *name : {"a.wav", "b.wav", "c.wav", "d.wav"}) {
        QVERIFY(QFile::exists(run.file(QString::fromLatin1(name))));
    }
}

void ConversionRunTest::secondClickReturnsAtOnce()
{
    Run run;
    writeSmallWav(run.file(QStringLiteral("small.wav.src")));
    FakeConverter converter(slowCopyingConverter(run.file(QStringLiteral("small.wav.src")), 0.3));
    run.addRows({"a.aif", "b.aif"});

    bool secondClickReturned = false;
    QTimer::singleShot(100, this, [&] {
        run.start();
        secondClickReturned = true;
    });
    run.start();

    QVERIFY(secondClickReturned);
    QCOMPARE(converter.logLines().size(), 2);
    QCOMPARE(run.messages(), QStringList{"Done."});
}

void ConversionRunTest::rowsReorderedDuringRunAreConvertedInNewOrder()
{
    Run run;
    writeSmallWav(run.file(QStringLiteral("small.wav.src")));
    FakeConverter converter(slowCopyingConverter(run.file(QStringLiteral("small.wav.src")), 0.6));
    run.addRows({"a.aif", "b.aif", "c.aif"});

    QTimer::singleShot(100, this, [&] {
        auto *viewport = run.list->viewport();
        const auto centre = [&](int row) {
            return run.list->visualItemRect(run.list->topLevelItem(row)).center();
        };
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, centre(1));
        QMouseEvent move(QEvent::MouseMove, centre(2), viewport->mapToGlobal(centre(2)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, centre(2));
        // Removal waits for the run to end.
        QTest::keyClick(run.list, Qt::Key_Delete);
        QTest::mouseClick(run.started.find<QPushButton>("PushButton4"), Qt::LeftButton);
    });
    run.start();

    QCOMPARE(run.list->rowCount(), 3);
    QCOMPARE(converter.logLines(),
             QStringList({"file:" + run.file("a.aif"), "file:" + run.file("c.aif"),
                          "file:" + run.file("b.aif")}));
}

void ConversionRunTest::closingDuringRunStopsConverterAndRemovesOutput()
{
    Run run;
    FakeConverter converter(QStringLiteral(
        "echo $$ > \"$LOG\"\nprintf 'RIFF partial' > \"${10#file:}\"\nexec sleep 60"));
    run.addRows({"a.aif", "b.aif"});

    QElapsedTimer sinceClose;
    QTimer::singleShot(400, this, [&] {
        QTRY_VERIFY(QFile::exists(run.file(QStringLiteral("a.wav"))));
        sinceClose.start();
        run.started.form->close();
    });
    run.start();
    qInfo("the run ended %lld ms after the window was closed", sinceClose.elapsed());

    const QStringList pids = converter.logLines();
    QCOMPARE(pids.size(), 1);
    QVERIFY2(::kill(pids.first().toInt(), 0) != 0, "the converter process is gone");
    QVERIFY(!QFile::exists(run.file(QStringLiteral("a.wav"))));
    QVERIFY(!QFile::exists(run.file(QStringLiteral("b.wav"))));
    QVERIFY(run.messages().isEmpty());
}

void ConversionRunTest::closingBeforeFirstConverterStartsNone()
{
    Run run;
    FakeConverter converter(QStringLiteral("echo $$ > \"$LOG\"\nexec sleep 60"));
    run.addRows({"a.aif", "b.aif"});

    // The run lets events through twice before it starts the first converter: as the row
    // begins, and as an older result is deleted. The window closes at the second.
    QTimer everyPass;
    int passes = 0;
    connect(&everyPass, &QTimer::timeout, this, [&] {
        if (++passes == 2) {
            everyPass.stop();
            run.started.form->close();
        }
    });
    everyPass.start(0);
    run.start();

    QVERIFY(converter.logLines().isEmpty());
    QVERIFY(run.messages().isEmpty());
}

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
    QTest::newRow("beside source ignores the box")
        << QStringList{"a.aif"} << "" << true << true << "Done." << 1;
    QTest::newRow("no converter") << QStringList{"a.aif"} << "" << true << false
                                  << "FFmpeg was not found" << 0;
}

void ConversionRunTest::preconditions()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, outputFolder);
    QFETCH(bool, besideSource);
    QFETCH(bool, converterPresent);
    QFETCH(QString, message);
    QFETCH(int, conversions);

    Run run;
    writeSmallWav(run.file(QStringLiteral("small.wav.src")));
    FakeConverter converter(converterPresent
                                ? slowCopyingConverter(run.file(QStringLiteral("small.wav.src")), 0)
                                : QString());
    run.addRows(rows);
    run.started.find<QLineEdit>("Text1")->setText(outputFolder);
    if (besideSource) {
        QTest::mouseClick(run.started.find<QRadioButton>("Option2"), Qt::LeftButton);
    }
    const QStringList before = QDir(run.folder.path()).entryList(QDir::Files);

    // A second press after the first has ended is answered again: the run always clears its
    // running state.
    run.start();
    run.start();

    QCOMPARE(run.started.dialogs.messages.size(), 2);
    for (const auto &shown : run.started.dialogs.messages) {
        QVERIFY2(shown.text.startsWith(message), qPrintable(shown.text));
        QCOMPARE(shown.title, QStringLiteral("Corvane"));
        QCOMPARE(shown.icon, Dialogs::Icon::None);
    }
    QCOMPARE(converter.logLines().size(), 2 * conversions);
    if (conversions == 0) {
        QCOMPARE(QDir(run.folder.path()).entryList(QDir::Files), before);
    }
    QCOMPARE(run.bar->value(), 0);
    QCOMPARE(run.bar->text(), QStringLiteral("Progress Bar"));
    QCOMPARE(run.started.form->cursor().shape(), Qt::ArrowCursor);
}

QTEST_MAIN(ConversionRunTest)
#include "tst_conversionrun.moc"
