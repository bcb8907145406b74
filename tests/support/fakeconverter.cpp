#include "fakeconverter.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

void writeScript(const QString &path, const QByteArray &body)
{
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\n" + body + "\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
}

} // namespace

FakeConverter::FakeConverter(const QString &scriptBody, const QString &logPath)
    : m_logPath(logPath.isEmpty() ? m_folder.filePath(QStringLiteral("converter.log")) : logPath)
{
    qputenv("CORVANE_FFMPEG", QFile::encodeName(path()));
    if (scriptBody.isEmpty()) {
        return;
    }
    // Not closed on exec: every program started from here on holds it.
    m_logFd = ::open(QFile::encodeName(m_logPath).constData(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    writeScript(m_folder.filePath(QStringLiteral("log")),
                "printf '%s\\n' \"$*\" >&" + QByteArray::number(m_logFd));
    // The script runs with its mark in its own environment, where running() finds it, and with
    // its own folder on PATH, where "log" is. It finds
    // its input and output by what they are: IN follows "-i", OUT is the last
    // argument, both without their "file:".
    writeScript(m_folder.filePath(QStringLiteral("ffmpeg")),
                "mark='" + QFile::encodeName(m_logPath) +
                    "'\n[ \"$CORVANE_FAKE_LOG\" = \"$mark\" ] || CORVANE_FAKE_LOG=$mark exec "
                    "\"$0\" \"$@\"\n"
                    "PATH=\"${0%/*}:$PATH\"\n"
                    "IN=\nprev=\nfor a; do [ \"$prev\" = -i ] && IN=$a; prev=$a; OUT=$a; done\n"
                    "IN=${IN#file:}\nOUT=${OUT#file:}\n"
                    "case $IN in /proc/self/fd/*) IN=$(readlink \"$IN\");; esac\n" +
                    scriptBody.toLocal8Bit());
}

FakeConverter::~FakeConverter()
{
    qunsetenv("CORVANE_FFMPEG");
    if (m_logFd >= 0) {
        ::close(m_logFd);
    }
}

QString FakeConverter::printing(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QString octal;
    for (const char byte : file.readAll()) {
        octal += QStringLiteral("\\%1").arg(uint(uchar(byte)), 3, 8, QLatin1Char('0'));
    }
    return QStringLiteral("printf '%1'").arg(octal);
}

QStringList FakeConverter::logLines() const
{
    QFile log(m_logPath);
    if (!log.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QList<qint64> FakeConverter::running(const QString &logPath)
{
    const QByteArray mark = "CORVANE_FAKE_LOG=" + QFile::encodeName(logPath);
    QList<qint64> found;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &process : processes) {
        bool isNumber = false;
        const qint64 pid = process.toLongLong(&isNumber);
        QFile environment(QStringLiteral("/proc/%1/environ").arg(process));
        // A process that has ended shows no environment.
        if (isNumber && environment.open(QIODevice::ReadOnly) &&
            environment.readAll().split('\0').contains(mark)) {
            found << pid;
        }
    }
    return found;
}
