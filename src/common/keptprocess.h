#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QSocketNotifier;
class QTimer;

// One program started with its family kept together (see ProcessFamily): its input and output
// empty, its error output read as it comes, its end seen the moment it comes. It stands where a
// QProcess would: this system's QProcess starts its child with vfork, which lets the parent go
// on only once the child has started its program, so the child cannot stay behind as the
// program's keeper.
class KeptProcess final : public QObject {
    Q_OBJECT

public:
    explicit KeptProcess(QObject *parent = nullptr);
    // A program still running is ended with its family and waited for.
    ~KeptProcess() override;
    KeptProcess(const KeptProcess &) = delete;
    KeptProcess &operator=(const KeptProcess &) = delete;

    // A program without a folder is looked for on PATH. False, with errorString(), when it could
    // not be started; confine runs in its process just before its program starts.
    bool start(const QString &program, const QStringList &arguments,
               const std::function<void()> &confine = {});
    QString errorString() const { return m_errorString; }
    bool isRunning() const { return m_pid > 0; }
    // What it wrote to its error output since the last call, all of it once it has finished.
    QByteArray readAllStandardError();
    // How it ended: its exit code, or the signal that ended it.
    int exitCode() const;
    bool crashed() const;
    // Asks its keeper to end it and everything it started; finished() follows.
    void end();
    void waitForFinished();

signals:
    void readyReadStandardError();
    void finished();

private:
    void readErrorOutput();
    void seeEnd(int waitOptions);

    qint64 m_pid = 0;
    int m_status = 0;
    int m_errorOutput = -1;
    int m_endNotice = -1;
    QByteArray m_errorBytes;
    QString m_errorString;
    QSocketNotifier *m_outputNotifier = nullptr;
    QSocketNotifier *m_endNotifier = nullptr;
    QTimer *m_endPoll = nullptr;
};
