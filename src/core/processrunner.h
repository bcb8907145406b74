#pragma once

#include "common/outcome.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class ConverterSandbox;
class QEventLoop;
class QProcess;

// How one converter process that started ended.
struct ProcessOutcome {
    int exitCode = 0;
    bool crashed = false;
    QString lastErrorLine;
    // Its last messages, one a line, the last of them lastErrorLine.
    QStringList errorLines;
    // Every message that named its output (the one file its sandbox lets it write), however many
    // messages came after it.
    QStringList outputLines;
    // Why its messages could not be read whole, when they could not: the lines above may then
    // miss the one that says what went wrong.
    QString unreadMessages;
};

// Starts one process and waits for its end on the thread it lives in, whose events go on being
// handled meanwhile (a window stays alive), and calls a tick at a steady pace while it waits. It
// never times the process out; only abort() stops it.
class ProcessRunner final : public QObject {
    Q_OBJECT

public:
    explicit ProcessRunner(std::chrono::milliseconds tickInterval = std::chrono::milliseconds(100),
                           QObject *parent = nullptr);
    ~ProcessRunner() override;

    // The program runs under corvane-keeper (see ProcessFamily), which ends it with everything
    // it started; confined by sandbox, when given, from before it starts. A program without a
    // folder is looked for on PATH. Fails when the program could not be started, with the
    // system's reason.
    Outcome<ProcessOutcome> runAndWait(const QString &program, const QStringList &arguments,
                                       const ConverterSandbox *sandbox = nullptr,
                                       const std::function<void()> &tick = {});
    // Ends the process and waits for its end; one that outlives its grace is killed, and the
    // keeper's namespace takes everything it started along.
    void abort();

private:
    std::chrono::milliseconds m_tickInterval;
    QPointer<QProcess> m_process;
};
