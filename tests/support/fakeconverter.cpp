#include "fakeconverter.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

FakeConverter::FakeConverter(const QString &scriptBody, const QString &logPath)
    : m_savedPath(qgetenv("PATH"))
    , m_logPath(logPath.isEmpty() ? m_folder.filePath(QStringLiteral("log")) : logPath)
{
    if (scriptBody.isEmpty()) {
        qputenv("PATH", m_folder.path().toLocal8Bit());
        return;
    }
    // Not closed on exec: every program started from here on holds it.
    m_logFd = ::open(QFile::encodeName(m_logPath).constData(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    QFile script(m_folder.filePath(QStringLiteral("ffmpeg")));
    script.open(QIODevice::WriteOnly);
    // The script finds its input and output by what they are: IN follows "-i", OUT is the last
    // argument, both without their "file:".
    script.write("#!/bin/sh\nlog() { printf '%s\\n' \"$*\" >&" + QByteArray::number(m_logFd) +
                 "; }\nIN=\nprev=\nfor a; do [ \"$prev\" = -i ] && IN=$a; prev=$a; OUT=$a; done\n"
                 "IN=${IN#file:}\nOUT=${OUT#file:}\n" +
                 scriptBody.toLocal8Bit() + "\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    qputenv("PATH", m_folder.path().toLocal8Bit() + ':' + m_savedPath);
}

FakeConverter::~FakeConverter()
{
    qputenv("PATH", m_savedPath);
    if (m_logFd >= 0) {
        ::close(m_logFd);
    }
}

QStringList FakeConverter::logLines() const
{
    QFile log(m_logPath);
    if (!log.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
