#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ChildProcessWatch;
class ProgressBar;
class QEventLoop;
class QProcess;

// How one converter process ended.
struct ProcessOutcome {
    int exitCode = 0;
    bool started = true;
    bool crashed = false;
    QString lastErrorLine;
    // Its last messages, one a line, the last of them lastErrorLine.
    QStringList errorLines;
};

// Starts one process and waits for its end on the user-interface thread, keeping the window
// alive and the progress bar counting. It never times the process out; only abort() stops it.
class ProcessRunner final : public QObject {
    Q_OBJECT

public:
    // The result of a process that could not be started: this base plus the error number.
    static constexpr int kStartFailureBase = -2147221504;

    explicit ProcessRunner(std::chrono::milliseconds tickInterval = std::chrono::milliseconds(100),
                           QObject *parent = nullptr);
    ~ProcessRunner() override;

    // confine, when given, runs in the process before its program starts, after it was put in
    // a group of its own.
    ProcessOutcome runAndWait(const QString &program, const QStringList &arguments,
                              ProgressBar *bar, const QString &caption,
                              std::optional<int> start = std::nullopt,
                              std::optional<int> count = std::nullopt,
                              const std::function<void()> &confine = {});
    void abort();

private:
    std::chrono::milliseconds m_tickInterval;
    QPointer<QProcess> m_process;
    qint64 m_pid = 0;
    // Made at the first run: a program that never converts starts no watcher.
    std::unique_ptr<ChildProcessWatch> m_watch;
};
