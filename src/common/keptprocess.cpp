/*
 * Starts one program with fork and execv, with its input and output on /dev/null and its error
 * output on a pipe, then watches it from the Qt event loop. A second pipe is closed by a
 * successful exec, so start() learns whether the program began or gets back the error that stopped
 * it. After a start, a notifier on the error pipe feeds readErrorOutput(). A process descriptor,
 * or a 20 ms timer where there is none, calls seeEnd(), which reaps the child, drains and closes
 * everything and emits finished(). m_pid above zero marks a running program, and only seeEnd()
 * sets it back to 0.
 */
#include "keptprocess.h"

#include "processfamily.h"

#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How often a kernel without process descriptors is asked whether the program has ended.
constexpr int kEndPollMilliseconds = 20;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void closeBoth(const int (&ends)[2])
{
    ::close(ends[0]);
    ::close(ends[1]);
}

} // namespace

KeptProcess::KeptProcess(QObject *parent)
    : QObject(parent)
{
}

KeptProcess::~KeptProcess()
{
    // Ending alone would leave the child unreaped, so waitForFinished() blocks in waitpid until it
    // is gone and its descriptors are released.
    if (isRunning()) {
        end();
        waitForFinished();
    }
}

bool KeptProcess::start(const QString &program, const QStringList &arguments,
                        const std::function<void()> &confine)
{
    // A name with a '/' is used as given, relative to the working folder; otherwise PATH is
    // searched, and an empty result is reported as ENOENT.
    const QString path =
        program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        m_errorString = errorText(ENOENT);
        return false;
    }
    // Everything the child needs is made here: between its start and its program it may not
    // allocate.
    std::vector<QByteArray> words{QFile::encodeName(path)};
    for (const QString &argument : arguments) {
        words.push_back(QFile::encodeName(argument));
    }
    // argv points into the QByteArrays held by words, so words must neither grow nor go away
    // before execv.
    std::vector<char *> argv;
    for (QByteArray &word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    int errorOutput[2];
    int startReport[2];
    // Both pipes are close-on-exec, so the child's extra copies vanish when its program starts;
    // that is what lets the parent see end of file on startReport.
    if (::pipe2(errorOutput, O_CLOEXEC) != 0) {
        m_errorString = errorText(errno);
        return false;
    }
    if (::pipe2(startReport, O_CLOEXEC) != 0) {
        m_errorString = errorText(errno);
        closeBoth(errorOutput);
        return false;
    }
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const std::function<void()> keep = ProcessFamily::childSetup(confine);

    // When /dev/null could not be opened, no child is made and the start fails the way a failed
    // fork does.
    const pid_t pid = nothing < 0 ? -1 : ::fork();
    // dup2 clears close-on-exec on the copies it makes, so stdin and stdout reach /dev/null, and
    // stderr reaches the error pipe, across execv.
    if (pid == 0) {
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(nothing, STDOUT_FILENO);
        ::dup2(errorOutput[1], STDERR_FILENO);
        // An ignored SIGPIPE would carry over through execv, so the default is put back for the
        // program.
        struct sigaction standard = {};
        standard.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &standard, nullptr);
        keep();
        ::execv(argv[0], argv.data());
        // Reached only when execv failed: its errno goes to the parent through startReport, and
        // 127 is the exit status of the child that start() then reaps.
        const int error = errno;
        [[maybe_unused]] const ssize_t told = ::write(startReport[1], &error, sizeof error);
        ::_exit(127);
    }
    const int forkError = errno;
    if (nothing >= 0) {
        ::close(nothing);
    }
    ::close(errorOutput[1]);
    ::close(startReport[1]);
    if (pid < 0) {
        m_errorString = errorText(forkError);
        ::close(errorOutput[0]);
        ::close(startReport[0]);
        return false;
    }
    // The report's end closes when the program has started: every other copy is closed by then.
    int error = 0;
    ssize_t told = 0;
    // Retried on EINTR. Any result other than a whole error number, end of file included, is taken
    // as a started program.
    do {
        told = ::read(startReport[0], &error, sizeof error);
    } while (told < 0 && errno == EINTR);
    ::close(startReport[0]);
    // This waitpid blocks only until the failed child's _exit(127), so no zombie is left.
    if (told == sizeof error) {
        ::waitpid(pid, nullptr, 0);
        ::close(errorOutput[0]);
        m_errorString = errorText(error);
        return false;
    }

    m_pid = pid;
    // The read end is made non-blocking so that readErrorOutput() can read until EAGAIN without
    // stalling the event loop.
    m_errorOutput = errorOutput[0];
    ::fcntl(m_errorOutput, F_SETFL, O_NONBLOCK);
    m_outputNotifier = new QSocketNotifier(m_errorOutput, QSocketNotifier::Read, this);
    connect(m_outputNotifier, &QSocketNotifier::activated, this, &KeptProcess::readErrorOutput);
    // A pidfd becomes readable when the process ends; without one, the timer polls with WNOHANG
    // instead.
    m_endNotice = int(::syscall(SYS_pidfd_open, pid, 0));
    if (m_endNotice >= 0) {
        m_endNotifier = new QSocketNotifier(m_endNotice, QSocketNotifier::Read, this);
        connect(m_endNotifier, &QSocketNotifier::activated, this, [this] { seeEnd(WNOHANG); });
    } else {
        m_endPoll = new QTimer(this);
        connect(m_endPoll, &QTimer::timeout, this, [this] { seeEnd(WNOHANG); });
        m_endPoll->start(kEndPollMilliseconds);
    }
    return true;
}

QByteArray KeptProcess::readAllStandardError()
{
    return std::exchange(m_errorBytes, QByteArray());
}

int KeptProcess::exitCode() const
{
    // This is 0 when a signal ended the program; crashed() tells that case apart.
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 0;
}

bool KeptProcess::crashed() const
{
    // After a child reaped elsewhere, m_status holds the plain value SIGKILL, which the wait
    // macros read as an end by that signal, so this returns true.
    return WIFSIGNALED(m_status);
}

void KeptProcess::end()
{
    if (isRunning()) {
        ProcessFamily::end(m_pid);
    }
}

void KeptProcess::waitForFinished()
{
    // With no options, waitpid returns only once the child has ended, and the clean-up and
    // finished() follow as they do from the notifiers.
    seeEnd(0);
}

void KeptProcess::readErrorOutput()
{
    if (m_errorOutput < 0) {
        return;
    }
    const qsizetype before = m_errorBytes.size();
    char chunk[4096];
    // Reads until the pipe is empty (EAGAIN) or closed. For example, 5000 waiting bytes are read
    // as 4096 and then 904, followed by one readyReadStandardError().
    for (;;) {
        const ssize_t got = ::read(m_errorOutput, chunk, sizeof chunk);
        if (got > 0) {
            m_errorBytes.append(chunk, got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            // At its end, or nothing more for now.
            if (got == 0) {
                // At end of file the pipe stays readable, so a live notifier would keep firing.
                m_outputNotifier->setEnabled(false);
            }
            break;
        }
    }
    if (m_errorBytes.size() > before) {
        emit readyReadStandardError();
    }
}

void KeptProcess::seeEnd(int waitOptions)
{
    if (!isRunning()) {
        return;
    }
    int status = 0;
    pid_t ended = 0;
    do {
        // With WNOHANG, 0 means the program is still running. -1 with EINTR is retried; any other
        // -1 means the child was reaped elsewhere.
        ended = ::waitpid(pid_t(m_pid), &status, waitOptions);
    } while (ended < 0 && errno == EINTR);
    if (ended == 0) {
        return;
    }
    // Reaped elsewhere, its end is unknown: it is not taken for a success.
    m_status = ended < 0 ? SIGKILL : status;
    // m_pid is cleared before the clean-up, so isRunning() is false for finished()'s receivers,
    // and any later seeEnd() returns at once.
    m_pid = 0;
    // Drains the last output before the pipe closes, so readAllStandardError() gets all of it.
    readErrorOutput();
    delete m_outputNotifier;
    m_outputNotifier = nullptr;
    ::close(m_errorOutput);
    m_errorOutput = -1;
    delete m_endNotifier;
    m_endNotifier = nullptr;
    delete m_endPoll;
    m_endPoll = nullptr;
    if (m_endNotice >= 0) {
        ::close(m_endNotice);
        m_endNotice = -1;
    }
    emit finished();
}
