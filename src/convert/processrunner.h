#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class ConverterSandbox;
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
    // Every message that named its output (the one file its sandbox lets it write), however many
    // messages came after it.
    QStringList outputLines;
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

    // The program runs under corvane-keeper (see ProcessFamily), which ends it with everything
    // it started; confined by sandbox, when given, from before it starts. A program without a
    // folder is looked for on PATH.
    ProcessOutcome runAndWait(const QString &program, const QStringList &arguments,
                              ProgressBar *bar, const QString &caption,
                              std::optional<int> start = std::nullopt,
                              std::optional<int> count = std::nullopt,
                              const ConverterSandbox *sandbox = nullptr);
    void abort();

private:
    std::chrono::milliseconds m_tickInterval;
    QPointer<QProcess> m_process;
};
