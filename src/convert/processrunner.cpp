/*
 * Runs one converter process and waits for it on a local event loop, so the window keeps handling
 * events. A timer moves the WaitingBar, and stderr is gathered as it comes, keeping only its last
 * 8192 bytes. The outcome carries the exit code, whether the process started and whether it
 * crashed, the last non-empty error line and all of them. abort() reaches the running process
 * through m_process, which is set only while the loop runs.
 */
#include "processrunner.h"

#include "waitingbar.h"

#include "common/failure.h"
#include "common/keptprocess.h"

#include <QEventLoop>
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
    KeptProcess process;
    if (!process.start(program, arguments, confine)) {
        // A process that never started is reported with its error string as both the reason and
        // the only line, and with its second field false.
        return {kStartFailureBase + FailureNumber::FileNotFound,
                false,
                false,
                process.errorString(),
                {process.errorString()}};
    }
    // Points at a local object, so it is cleared below before the process goes out of scope, and
    // abort() then does nothing.
    m_process = &process;

    QByteArray errorOutput;
    WaitingBar waiting(bar, caption, start, count);
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(m_tickInterval);
    // The ticks only drive the waiting text; the end of the process is seen the moment it comes.
    connect(&tick, &QTimer::timeout, &loop, [&] { waiting.poll(); });
    connect(&process, &KeptProcess::readyReadStandardError, &loop, [&] {
        errorOutput.append(process.readAllStandardError());
        // Only the tail is kept: after 9000 bytes, the last 8192 remain.
        if (errorOutput.size() > kKeptErrorOutput) {
            errorOutput = errorOutput.right(kKeptErrorOutput);
        }
    });
    connect(&process, &KeptProcess::finished, &loop, &QEventLoop::quit);
    tick.start();
    // A process that has already ended will send no more finished signal, and the loop would
    // otherwise wait forever.
    if (process.isRunning()) {
        loop.exec();
    }
    tick.stop();
    m_process = nullptr;

    // Output written just before the end may not have been read yet, so it is read once more. It
    // is not trimmed to 8192 here.
    errorOutput.append(process.readAllStandardError());
    waiting.finish();
    // With no error output the last line is "".
    const QStringList lines = linesOf(errorOutput);
    return {process.exitCode(), true, process.crashed(), lines.isEmpty() ? QString() : lines.last(),
            lines};
}

void ProcessRunner::abort()
{
    if (m_process) {
        m_process->end();
        // Waiting here lets finished reach the loop, which then returns from runAndWait.
        m_process->waitForFinished();
    }
}
