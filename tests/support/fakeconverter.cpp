#include "fakeconverter.h"

#include <QFile>

FakeConverter::FakeConverter(const QString &scriptBody)
    : m_savedPath(qgetenv("PATH"))
{
    if (scriptBody.isEmpty()) {
        qputenv("PATH", m_folder.path().toLocal8Bit());
        return;
    }
    QFile script(m_folder.filePath(QStringLiteral("ffmpeg")));
    script.open(QIODevice::WriteOnly);
    // The script finds its input and output by what they are: IN follows "-i", OUT is the last
    // argument, both without their "file:".
    script.write("#!/bin/sh\nLOG='" + logPath().toLocal8Bit() +
                 "'\nIN=\nprev=\nfor a; do [ \"$prev\" = -i ] && IN=$a; prev=$a; OUT=$a; done\n"
                 "IN=${IN#file:}\nOUT=${OUT#file:}\n" +
                 scriptBody.toLocal8Bit() + "\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    qputenv("PATH", m_folder.path().toLocal8Bit() + ':' + m_savedPath);
}

FakeConverter::~FakeConverter()
{
    qputenv("PATH", m_savedPath);
}

QString FakeConverter::logPath() const
{
    return m_folder.filePath(QStringLiteral("log"));
}

QStringList FakeConverter::logLines() const
{
    QFile log(logPath());
    if (!log.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
