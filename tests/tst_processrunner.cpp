#include "common/processfamily.h"
#include "convert/waitingbar.h"
#include "core/processrunner.h"
#include "fakeconverter.h"
#include "shell/progressbar.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <functional>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Runs the program as a row of the window does, the bar counting while it waits.
Outcome<ProcessOutcome> runWithBar(ProcessRunner &runner, const QString &script, ProgressBar *bar,
                                   std::optional<int> start, std::optional<int> count)
{
    WaitingBar waiting(bar, bar ? bar->text() : QStringLiteral("x"), start, count);
    Outcome<ProcessOutcome> outcome =
        runner.runAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, nullptr,
                          [&] { waiting.poll(); });
    waiting.finish();
    return outcome;
}

} // namespace

class ProcessRunnerTest : public QObject {
    Q_OBJECT

private slots:
    void noBarNothingShown();
    void waitsWithWindowAliveAndRestoresCaption();
    void quickProcessKeepsBarAndReturnsExitCode();
    void startFailure();
    void childOfAnEndedParentEndsAtOnce();
    void familyEndsWithItsProgram_data();
    void familyEndsWithItsProgram();
    void killedKeeperTakesItsNamespaceAlong();
    void keeperFoundBesideOrInstalled();
};

// Without a bar the wait counts on unseen, past the point where a bar would show the waiting
// text, and the process's end is still seen.
void ProcessRunnerTest::noBarNothingShown()
{
    ProcessRunner runner(1ms);
    const ProcessOutcome outcome =
        runWithBar(runner, QStringLiteral("sleep 0.2; exit 7"), nullptr, 1, 1).value();
    QCOMPARE(outcome.exitCode, 7);
    QVERIFY(!outcome.crashed);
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
    const ProcessOutcome outcome = runWithBar(runner, script, &bar, 40, std::nullopt).value();
    watcher.stop();

    QCOMPARE(outcome.exitCode, 3);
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
    const ProcessOutcome outcome =
        runWithBar(runner, QStringLiteral("exit 0"), &bar, 50, 2).value();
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
    WaitingBar waiting(&bar, QStringLiteral("caption"), 10, 1);
    const Outcome<ProcessOutcome> outcome = runner.runAndWait(
        QStringLiteral("/nonexistent/converter"), {}, nullptr, [&] { waiting.poll(); });
    QVERIFY(!outcome.isDone());
    QCOMPARE(outcome.why().systemError(), ENOENT);
    QCOMPARE(outcome.reason(), QStringLiteral("/nonexistent/converter: No such file or directory"));
    QCOMPARE(bar.text(), QStringLiteral("before"));
}

// A child whose parent ended before the child asked to end with it would run its program with
// nobody to end it: it ends at once instead. Here the parent it names is not its parent at all.
void ProcessRunnerTest::childOfAnEndedParentEndsAtOnce()
{
    const std::function<void()> setup = ProcessFamily::childSetup();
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

void ProcessRunnerTest::familyEndsWithItsProgram_data()
{
    QTest::addColumn<bool>("namespaces");
    QTest::addColumn<bool>("aborted");
    QTest::newRow("ends, in a namespace of its own") << true << false;
    QTest::newRow("ends, adopted by its keeper") << false << false;
    QTest::newRow("stopped, in a namespace of its own") << true << true;
    QTest::newRow("stopped, adopted by its keeper") << false << true;
}

// A converter that is a script starting the real one in a session of its own: nothing of it runs
// once the script has ended, or once it was stopped.
void ProcessRunnerTest::familyEndsWithItsProgram()
{
    QFETCH(bool, namespaces);
    QFETCH(bool, aborted);
    if (!namespaces) {
        qputenv("LD_PRELOAD", CORVANE_NO_NAMESPACES_SEAM);
    }
    // Ending, the script waits until what it started has started; stopped, it waits for it.
    FakeConverter converter(
        QStringLiteral("setsid sh -c 'log started; exec sleep 60' &\n%1")
            .arg(aborted
                     ? QStringLiteral("wait")
                     : QStringLiteral("until [ -s \"$CORVANE_FAKE_LOG\" ]; do sleep 0.01; done")));
    ProcessRunner runner;
    if (aborted) {
        QTimer::singleShot(0, this, [&] {
            QTRY_COMPARE_WITH_TIMEOUT(converter.logLines(), QStringList{"started"}, 20000);
            runner.abort();
        });
    }
    const ProcessOutcome outcome = runner.runAndWait(converter.path(), {}).value();
    qunsetenv("LD_PRELOAD");

    QCOMPARE(converter.logLines(), QStringList{"started"});
    QCOMPARE(outcome.crashed, aborted);
    if (!aborted) {
        QCOMPARE(outcome.exitCode, 0);
    }
    QTRY_COMPARE(converter.running(), QList<qint64>());
}

namespace {

bool systemAllowsNamespaces()
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(::unshare(CLONE_NEWUSER | CLONE_NEWPID) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QString pidNamespaceOf(qint64 pid)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/ns/pid").arg(pid));
}

} // namespace

// Where the system allows it, the program is the first process of a PID namespace of its own:
// even its keeper killed outright takes everything the program started along.
void ProcessRunnerTest::killedKeeperTakesItsNamespaceAlong()
{
    if (!systemAllowsNamespaces()) {
        QSKIP("this system refuses unprivileged user and PID namespaces: the keeper's adoption "
              "stands in for them, as the rows \"adopted by its keeper\" show");
    }
    FakeConverter converter(QStringLiteral("setsid sh -c 'log started; exec sleep 60' &\nwait"));
    QProcess keeper;
    keeper.setChildProcessModifier(ProcessFamily::childSetup());
    keeper.start(ProcessFamily::keeperPath(QCoreApplication::applicationDirPath()),
                 {QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"), converter.path()});
    QVERIFY(keeper.waitForStarted());
    QTRY_COMPARE(converter.logLines(), QStringList{"started"});
    const QList<qint64> family = converter.running();
    QVERIFY(!family.isEmpty());
    for (const qint64 pid : family) {
        QVERIFY(pidNamespaceOf(pid) != pidNamespaceOf(::getpid()));
    }
    keeper.kill();
    QVERIFY(keeper.waitForFinished());
    QTRY_COMPARE(converter.running(), QList<qint64>());
}

// Beside the program in a build tree or a portable copy; else in the installed libexec/corvane.
void ProcessRunnerTest::keeperFoundBesideOrInstalled()
{
    QTemporaryDir prefix;
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    QCOMPARE(ProcessFamily::keeperPath(bin),
             prefix.filePath(QStringLiteral("libexec/corvane/corvane-keeper")));
    QVERIFY(QFile::copy(ProcessFamily::keeperPath(QCoreApplication::applicationDirPath()),
                        bin + QStringLiteral("/corvane-keeper")));
    QCOMPARE(ProcessFamily::keeperPath(bin), bin + QStringLiteral("/corvane-keeper"));
}

QTEST_MAIN(ProcessRunnerTest)
#include "tst_processrunner.moc"
