#pragma once

#include "core/wavformat.h"

#include <QString>
#include <QStringList>

#include <optional>

// What "corvane --convert" was asked: the format, where the results go, how many converters at
// a time, and the files and folders, in the order given.
struct ConversionRequest {
    WavFormat format;
    // Empty when the results go beside their sources.
    QString outputFolder;
    int jobs = 1;
    QStringList paths;

    // What the command line asks, or, for "--help" or a command line that is wrong, what to say
    // and the status to end with.
    struct Parsed;
    static Parsed parse(const QStringList &arguments);
    static QString help();
};

struct ConversionRequest::Parsed {
    std::optional<ConversionRequest> request;
    QString message;
    int exitCode = 0;
};
