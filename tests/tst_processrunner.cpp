#include "common/childprocesswatch.h"
#include "convert/processrunner.h"
#include "convert/waitingbar.h"
#include "shell/progressbar.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

class ProcessRunnerTest : public QObject {
    Q_OBJECT

private slots:
    void waitingBar_data();
    void waitingBar();
    void noBarNothingShown();
    void barFillsFromTheLeft();
    void waitsWithWindowAliveAndRestoresCaption();
    void quickProcessKeepsBarAndReturnsExitCode();
    void startFailure();
    void childOfAnEndedParentEndsAtOnce();
    void childIsKilledWithItsParent();
};

void ProcessRunnerTest::waitingBar_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("polls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    const QString caption = QStringLiteral("Processing: a.aif");
    const int missing = -1;
    QTest::newRow("49 polls: nothing yet") << caption << 25 << 4 << 49 << caption << 7;
    QTest::newRow("50 polls") << caption << 25 << 4 << 50
                              << caption + QStringLiteral(", Please wait.. 0") << 25;
    QTest::newRow("51 polls") << caption << 25 << 4 << 51
                              << caption + QStringLiteral(", Please wait.. 1") << 25;
    QTest::newRow("4 files, 200 polls: step 2 (2.5 to even)")
        << caption << 25 << 4 << 200 << caption + QStringLiteral(", Please wait.. 150") << 27;
    QTest::newRow("4 files, 350 polls")
        << caption << 25 << 4 << 350 << caption + QStringLiteral(", Please wait.. 300") << 29;
    QTest::newRow("4 files, limit start + 23")
        << caption << 25 << 4 << 50 + 150 * 30 << caption + QStringLiteral(", Please wait.. 4500")
        << 48;
    QTest::newRow("3 files, step 3")
        << caption << 33 << 3 << 200 << caption + QStringLiteral(", Please wait.. 150") << 36;
    QTest::newRow("1 file passes 100")
        << caption << 100 << 1 << 200 << caption + QStringLiteral(", Please wait.. 150") << 110;
    QTest::newRow("20 files do not creep")
        << caption << 5 << 20 << 350 << caption + QStringLiteral(", Please wait.. 300") << 5;
    QTest::newRow("count missing, 200")
        << caption << 40 << missing << 200 << caption + QStringLiteral(", Please wait.. 150") << 46;
    QTest::newRow("count missing, 350")
        << caption << 40 << missing << 350 << caption + QStringLiteral(", Please wait.. 300") << 52;
    QTest::newRow("start missing: value untouched")
        << caption << missing << 4 << 350 << caption + QStringLiteral(", Please wait.. 300") << 7;
    QTest::newRow("empty caption")
        << QString() << 25 << 4 << 51 << QStringLiteral("Please wait.. 1") << 25;
}

void ProcessRunnerTest::waitingBar()
{
    QFETCH(QString, caption);
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(int, polls);
    QFETCH(QString, text);
    QFETCH(int, value);

    ProgressBar bar;
    bar.setText(caption);
    bar.setValue(7);
    const auto given = [](int n) { return n < 0 ? std::nullopt : std::optional<int>(n); };
    WaitingBar waiting(&bar, caption, given(start), given(count));
    for (int i = 0; i < polls; ++i) {
        waiting.poll();
    }
    QCOMPARE(bar.text(), text);
    QCOMPARE(bar.value(), value);

    waiting.finish();
    QCOMPARE(bar.text(), caption.isEmpty() ? QStringLiteral("Progress Bar") : caption);
}

// Without a bar the wait counts on unseen, past the point where a bar would show the waiting
// text, and the process's end is still seen.
void ProcessRunnerTest::noBarNothingShown()
{
    ProcessRunner runner(1ms);
    const ProcessOutcome outcome = runner.runAndWait(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.2; exit 7")},
        nullptr, QStringLiteral("x"), 1, 1);
    QVERIFY(outcome.started);
    QCOMPARE(outcome.exitCode, 7);
    QVERIFY(!outcome.crashed);
}

void ProcessRunnerTest::barFillsFromTheLeft()
{
    ProgressBar bar;
    bar.resize(200, 24);
    // Far from the text in the middle: a point in the first quarter and one in the last.
    const auto leftAndRight = [&bar] {
        const QImage image = bar.grab().toImage();
        return qMakePair(image.pixel(20, 12), image.pixel(180, 12));
    };
    bar.setText(QStringLiteral("Processing: a.aif"));
    const auto empty = leftAndRight();
    QCOMPARE(empty.first, empty.second);

    bar.setValue(50);
    const auto half = leftAndRight();
    QVERIFY(half.first != half.second);
    QCOMPARE(half.second, empty.second);

    bar.setValue(110);
    const auto beyond = leftAndRight();
    QCOMPARE(beyond.second, half.first);
}

void ProcessRunnerTest::waitsWithWindowAliveAndRestoresCaption()
{
    // The stand-in converter sleeps until the test has seen the bar pass its 350th tick.
    QTemporaryDir folder;
    const QString release = folder.filePath(QStringLiteral("release"));
    ProgressBar bar;
    bar.setText(QStringLiteral("Processing: a.aif"));
    bar.setValue(40);
    QStringList texts;
    QList<int> values;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        if (texts.isEmpty() || texts.last() != bar.text()) {
            texts << bar.text();
        }
        if (values.isEmpty() || values.last() != bar.value()) {
            values << bar.value();
        }
        if (bar.text().endsWith(QStringLiteral("Please wait.. 301"))) {
            QFile(release).open(QIODevice::WriteOnly);
        }
    });
    watcher.start(0);

    ProcessRunner runner(1ms);
    const QString script =
        QStringLiteral("while [ ! -e '%1' ]; do sleep 0.01; done; echo oops >&2; exit 3")
            .arg(release);
    const ProcessOutcome outcome =
        runner.runAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, &bar,
                          bar.text(), 40, std::nullopt);
    watcher.stop();

    QCOMPARE(outcome.exitCode, 3);
    QVERIFY(outcome.started);
    QVERIFY(!outcome.crashed);
    QCOMPARE(outcome.lastErrorLine, QStringLiteral("oops"));
    QCOMPARE(texts.value(1), QStringLiteral("Processing: a.aif, Please wait.. 0"));
    QVERIFY(texts.contains(QStringLiteral("Processing: a.aif, Please wait.. 150")));
    QCOMPARE(values, QList<int>({40, 46, 52}));
    QCOMPARE(bar.text(), QStringLiteral("Processing: a.aif"));
}

void ProcessRunnerTest::quickProcessKeepsBarAndReturnsExitCode()
{
    ProgressBar bar;
    bar.setText(QStringLiteral("Processing: b.aif"));
    bar.setValue(50);
    ProcessRunner runner;
    QElapsedTimer timer;
    timer.start();
    const ProcessOutcome outcome = runner.runAndWait(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")}, &bar,
        bar.text(), 50, 2);
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(bar.text(), QStringLiteral("Processing: b.aif"));
    QCOMPARE(bar.value(), 50);
    qInfo("a process that ends at once was waited for in %lld ms", timer.elapsed());
}

void ProcessRunnerTest::startFailure()
{
    ProgressBar bar;
    bar.setText(QStringLiteral("before"));
    ProcessRunner runner;
    const ProcessOutcome outcome = runner.runAndWait(QStringLiteral("/nonexistent/converter"), {},
                                                     &bar, QStringLiteral("caption"), 10, 1);
    QVERIFY(!outcome.started);
    // The start failures' base, -2147221504, plus "File not found", 53.
    QCOMPARE(outcome.exitCode, -2147221451);
    QCOMPARE(bar.text(), QStringLiteral("before"));
}

// A child whose parent ended before the child asked to end with it would run its program with
// nobody to end it: it ends at once instead. Here the parent it names is not its parent at all.
void ProcessRunnerTest::childOfAnEndedParentEndsAtOnce()
{
    ChildProcessWatch watch;
    const std::function<void()> setup = watch.childSetup();
    const pid_t middle = ::fork();
    if (middle == 0) {
        const pid_t child = ::fork();
        if (child == 0) {
            setup();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
    }
    int status = 0;
    QCOMPARE(::waitpid(middle, &status, 0), middle);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 1);
}

// However Corvane ends, even killed outright, the converter is killed with it: the child asks for
// that before its program starts.
void ProcessRunnerTest::childIsKilledWithItsParent()
{
    ChildProcessWatch watch;
    const std::function<void()> setup = watch.childSetup();
    const pid_t child = ::fork();
    if (child == 0) {
        setup();
        int signal = 0;
        ::prctl(PR_GET_PDEATHSIG, &signal);
        ::_exit(signal);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), SIGKILL);
}

QTEST_MAIN(ProcessRunnerTest)
#include "tst_processrunner.moc"
