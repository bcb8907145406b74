#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// Names a stand-in converter in CORVANE_FFMPEG for as long as it lives: a shell script whose body
// the test gives, or, with an empty body, a converter that is not there. $IN is the source's path (the script
// is given the descriptor it reads through, as FFmpeg is) and $OUT the output path it was given;
// `log words...` appends a line to the log, from the script and from anything it starts. The
// converter's sandbox lets it write no file but its result, so the log is a descriptor that the
// test opened for it and that it inherits through the program. The log's path is in
// $CORVANE_FAKE_LOG, which marks the converter and all it starts.
class FakeConverter final {
public:
    // The log is logPath when given, else a file of its own.
    explicit FakeConverter(const QString &scriptBody, const QString &logPath = QString());
    ~FakeConverter();
    FakeConverter(const FakeConverter &) = delete;
    FakeConverter &operator=(const FakeConverter &) = delete;

    // A command that prints the bytes the file holds now. The sandbox lets a converter read
    // nothing of the test's folders but its source, so what a stand-in writes is in its script.
    static QString printing(const QString &path);

    // The stand-in's own folder, which the converter's sandbox lets it read.
    QString folder() const { return m_folder.path(); }
    QString path() const { return m_folder.filePath(QStringLiteral("ffmpeg")); }
    QString logPath() const { return m_logPath; }
    QStringList logLines() const;
    // The processes, as this test numbers them, of the converter that logs to logPath and of
    // everything it started, wherever they run: found by the mark they inherit.
    static QList<qint64> running(const QString &logPath);
    QList<qint64> running() const { return running(m_logPath); }

private:
    QTemporaryDir m_folder;
    QString m_logPath;
    int m_logFd = -1;
};
