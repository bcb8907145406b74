#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Puts a stand-in "ffmpeg" first on PATH for as long as it lives: a shell script whose body the
// test gives, or, with an empty body, no converter at all. $LOG names a file the script may
// append to; $IN and $OUT are the input and output paths it was given.
class FakeConverter final {
public:
    explicit FakeConverter(const QString &scriptBody);
    ~FakeConverter();

    QString logPath() const;
    QStringList logLines() const;

private:
    QTemporaryDir m_folder;
    QByteArray m_savedPath;
};
