#include "converterarguments.h"

// Every name goes to the converter behind the "file:" protocol, so that no name (one starting
// with "-", or "pipe:", "concat:") can be taken for an option or another kind of input. Only
// errors are printed, so the last line the converter prints is the reason it failed. The
// destination is an empty file made for the converter, which it may write over.
QStringList converterArguments(const QString &source, const QString &codec,
                               const QString &destination, const QStringList &tags)
{
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                          QStringLiteral("error"), QStringLiteral("-y")};
    arguments << QStringLiteral("-i") << QStringLiteral("file:") + source;
    arguments << QStringLiteral("-acodec") << codec;
    for (const QString &tag : tags) {
        arguments << QStringLiteral("-metadata") << tag;
    }
    // Past 4 GiB a plain WAV's size fields overflow; RF64 keeps such a file readable.
    arguments << QStringLiteral("-rf64") << QStringLiteral("auto");
    // The result is first written under a temporary name that says nothing of its format.
    arguments << QStringLiteral("-f") << QStringLiteral("wav");
    arguments << QStringLiteral("file:") + destination;
    return arguments;
}
