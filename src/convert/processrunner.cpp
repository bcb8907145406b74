#include "processrunner.h"

#include "waitingbar.h"

#include "common/childprocesswatch.h"
#include "common/failure.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace {

// Enough of the converter's messages to hold its last lines, which say why it failed.
constexpr qsizetype kKeptErrorOutput = 8192;

QStringList linesOf(const QByteArray &output)
{
    QStringList lines;
    for (const QByteArray &line : output.split('\n')) {
        if (!line.trimmed().isEmpty()) {
            lines << QString::fromLocal8Bit(line.trimmed());
        }
    }
    return lines;
}

} // namespace

ProcessRunner::ProcessRunner(std::chrono::milliseconds tickInterval, QObject *parent)
    : QObject(parent)
    , m_tickInterval(tickInterval)
{
}

ProcessRunner::~ProcessRunner() = default;

ProcessOutcome ProcessRunner::runAndWait(const QString &program, const QStringList &arguments,
                                         ProgressBar *bar, const QString &caption,
                                         std::optional<int> start, std::optional<int> count,
                                         const std::function<void()> &confine)
{
    QProcess process;
    // An open input would let the converter stop at a question nobody can answer.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    if (!m_watch) {
        m_watch = std::make_unique<ChildProcessWatch>();
    }
    const std::function<void()> watched = m_watch->childSetup();
    process.setChildProcessModifier([watched, confine] {
        watched();
        if (confine) {
            confine();
        }
    });
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        return {kStartFailureBase + FailureNumber::FileNotFound,
                false,
                false,
                process.errorString(),
                {process.errorString()}};
    }
    m_process = &process;
    m_pid = process.processId();

    QByteArray errorOutput;
    WaitingBar waiting(bar, caption, start, count);
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(m_tickInterval);
    // The ticks only drive the waiting text; the end of the process is seen the moment it comes.
    connect(&tick, &QTimer::timeout, &loop, [&] { waiting.poll(); });
    connect(&process, &QProcess::readyReadStandardError, &loop, [&] {
        errorOutput.append(process.readAllStandardError());
        if (errorOutput.size() > kKeptErrorOutput) {
            errorOutput = errorOutput.right(kKeptErrorOutput);
        }
    });
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    tick.start();
    if (process.state() != QProcess::NotRunning) {
        loop.exec();
    }
    tick.stop();
    m_process = nullptr;
    // What a script converter started and left behind goes with it.
    m_watch->endFamily(m_pid);

    errorOutput.append(process.readAllStandardError());
    waiting.finish();
    const QStringList lines = linesOf(errorOutput);
    return {process.exitCode(), true, process.exitStatus() == QProcess::CrashExit,
            lines.isEmpty() ? QString() : lines.last(), lines};
}

void ProcessRunner::abort()
{
    if (m_process) {
        // The whole group is killed, which nothing in it can refuse.
        m_watch->endFamily(m_pid);
        m_process->waitForFinished();
    }
}
