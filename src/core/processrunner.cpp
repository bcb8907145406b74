#include "processrunner.h"

#include "common/convertersandbox.h"
#include "common/processfamily.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>

namespace {

// Enough of the converter's messages to hold its last lines, which say why it failed.
constexpr qsizetype kKeptErrorOutput = 8192;
// How long a process asked to end may take before it is killed.
constexpr int kEndGraceMs = 5000;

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

Outcome<ProcessOutcome> ProcessRunner::runAndWait(const QString &program,
                                                  const QStringList &arguments,
                                                  const ConverterSandbox *sandbox,
                                                  const std::function<void()> &tick)
{
    // Looked for here, so that a program that cannot be started is said so before the keeper runs,
    // and a keeper that is missing is named as itself.
    const QString found =
        program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    const QString keeper = ProcessFamily::keeperPath(QCoreApplication::applicationDirPath());
    for (const QString &needed : {found, keeper}) {
        const QFileInfo file(needed);
        if (needed.isEmpty() || !file.isFile() || !file.isExecutable()) {
            const Reason system = Reason::system(file.exists() ? EACCES : ENOENT);
            return Outcome<ProcessOutcome>::failed(Reason(
                QStringLiteral("%1: %2").arg(needed.isEmpty() ? program : needed, system.words()),
                system.systemError()));
        }
    }
    QProcess process;
    // An open input would let the converter stop at a question nobody can answer.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    const std::function<void()> kept = ProcessFamily::childSetup();
    const std::function<void()> confined =
        sandbox ? sandbox->childSetup() : std::function<void()>();
    process.setChildProcessModifier([kept, confined] {
        kept();
        if (confined) {
            confined();
        }
    });
    process.start(keeper, (sandbox ? sandbox->keeperArguments() : QStringList{"-", "-", "-"})
                              << found << arguments);
    if (!process.waitForStarted()) {
        return Outcome<ProcessOutcome>::failed(process.errorString());
    }
    m_process = &process;

    QByteArray errorOutput;
    QByteArray unjudged;
    QStringList outputLines;
    const QByteArray output = sandbox ? QFile::encodeName(sandbox->writableFile()) : QByteArray();
    // Each line is judged as it arrives: a line naming the output is kept, however much follows.
    const auto judge = [&](const QByteArray &arrived, bool ended) {
        unjudged.append(arrived);
        qsizetype end = 0;
        while ((end = unjudged.indexOf('\n')) >= 0 || (ended && !unjudged.isEmpty())) {
            const QByteArray line = end >= 0 ? unjudged.left(end) : unjudged;
            unjudged.remove(0, end >= 0 ? end + 1 : unjudged.size());
            if (!output.isEmpty() && line.contains(output)) {
                outputLines << QString::fromLocal8Bit(line.trimmed());
            }
        }
    };
    QEventLoop loop;
    QTimer ticks;
    ticks.setInterval(m_tickInterval);
    // The ticks only drive what is shown while waiting; the end of the process is seen the moment
    // it comes.
    if (tick) {
        connect(&ticks, &QTimer::timeout, &loop, tick);
    }
    connect(&process, &QProcess::readyReadStandardError, &loop, [&] {
        const QByteArray arrived = process.readAllStandardError();
        judge(arrived, false);
        errorOutput.append(arrived);
        if (errorOutput.size() > kKeptErrorOutput) {
            errorOutput = errorOutput.right(kKeptErrorOutput);
        }
    });
    QString unreadMessages;
    connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::ReadError) {
            unreadMessages = process.errorString();
        }
    });
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    ticks.start();
    if (process.state() != QProcess::NotRunning) {
        loop.exec();
    }
    ticks.stop();
    m_process = nullptr;

    const QByteArray last = process.readAllStandardError();
    judge(last, true);
    errorOutput.append(last);
    const QStringList lines = linesOf(errorOutput);
    return Outcome<ProcessOutcome>::of(
        {process.exitCode(), process.exitStatus() == QProcess::CrashExit,
         lines.isEmpty() ? QString() : lines.last(), lines, outputLines, unreadMessages});
}

void ProcessRunner::abort()
{
    if (m_process) {
        // The keeper ends the converter with everything it started.
        m_process->terminate();
        if (!m_process->waitForFinished(kEndGraceMs)) {
            qWarning("Corvane: the converter did not end within %d ms of being asked to (%s), so "
                     "it was killed",
                     kEndGraceMs, qPrintable(m_process->errorString()));
            m_process->kill();
            m_process->waitForFinished();
        }
    }
}
