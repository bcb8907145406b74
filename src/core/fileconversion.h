#pragma once

#include "processrunner.h"

#include "common/outcome.h"

#include <QString>
#include <QStringList>

#include <functional>

class ConverterSandbox;
class ResultSaver;

// One file's way from its source to a result under its destination's name: a temporary result
// beside the destination, the converter, the checks of what it wrote, the source's loops and
// markers, and the hand-over to the saver, which puts it in place and tells its notes. Needs no
// window: the caller's runner does the waiting.
class FileConversion final {
public:
    // Runs the converter with the arguments and waits for its end; fails when it could not be
    // run at all.
    using Runner = std::function<Outcome<ProcessOutcome>(const QStringList &arguments,
                                                         const ConverterSandbox &sandbox)>;

    // Done when the result was handed over to the saver, else why the file was not converted.
    static Outcome<> convert(const QString &source, const QString &destination,
                             const QString &codec, const Runner &runConverter, ResultSaver &saver);
};
