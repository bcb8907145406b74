#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// Puts a stand-in "ffmpeg" first on PATH for as long as it lives: a shell script whose body the
// test gives, or, with an empty body, no converter at all. $IN and $OUT are the input and output
// paths it was given; `log words...` appends a line to the log, from the script and from anything
// it starts. The converter's sandbox lets it write no file but its result, so the log is a
// descriptor that the test opened for it and that it inherits through the program. The log's
// path is in $CORVANE_FAKE_LOG, which marks the converter and all it starts.
class FakeConverter final {
public:
    // The log is logPath when given, else a file of its own.
    explicit FakeConverter(const QString &scriptBody, const QString &logPath = QString());
    ~FakeConverter();
    FakeConverter(const FakeConverter &) = delete;
    FakeConverter &operator=(const FakeConverter &) = delete;

    QString logPath() const { return m_logPath; }
    QStringList logLines() const;
    // The processes, as this test numbers them, of the converter that logs to logPath and of
    // everything it started, wherever they run: found by the mark they inherit.
    static QList<qint64> running(const QString &logPath);
    QList<qint64> running() const { return running(m_logPath); }

private:
    QTemporaryDir m_folder;
    QByteArray m_savedPath;
    QString m_logPath;
    int m_logFd = -1;
};
