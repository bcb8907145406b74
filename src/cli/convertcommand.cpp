/*
 * Runs a windowless conversion from start to end: it parses the command line, finds the converter,
 * builds the plan, runs it in parallel and returns the exit status the report gives. A termination
 * signal sets a flag during planning and stops the run once the run exists. Progress is told from
 * a timer and once more when every job has ended, and then the event loop quits.
 */
#include "convertcommand.h"

#include "batchplan.h"
#include "conversionrequest.h"
#include "parallelconversion.h"
#include "runreport.h"

#include "common/terminationsignals.h"
#include "core/converter.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kRefreshMs = 200;

void say(std::FILE *stream, const QString &text)
{
    // Flushed at once, so messages keep their order when standard error and standard output share
    // a terminal.
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

int runConvertCommand(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const ConversionRequest::Parsed parsed =
        ConversionRequest::parse(QCoreApplication::arguments());
    if (!parsed.request) {
        // A zero status means the message is help text, which goes to standard output; errors go
        // to standard error.
        say(parsed.exitCode == 0 ? stdout : stderr, parsed.message);
        return parsed.exitCode;
    }
    const ConversionRequest &request = *parsed.request;
    const Converter converter = Converter::find(QCoreApplication::applicationDirPath());
    if (converter.path().isEmpty()) {
        say(stderr,
            QStringLiteral("corvane: %1\n").arg(Converter::notFoundMessage(QStringLiteral(" "))));
        return 2;
    }

    // Ctrl+C, `kill` or a closed terminal: every converter ends at once, unfinished results are
    // removed, finished ones stay, and the summary says what was not done.
    TerminationSignals termination;
    bool stopping = false;
    QObject::connect(&termination, &TerminationSignals::terminationRequested,
                     [&stopping] { stopping = true; });
    const QList<BatchPlan::Item> items = BatchPlan::of(
        request,
        [&stopping] {
            // Lets a termination signal be handled while the folders are walked, so that the walk
            // can end early.
            QCoreApplication::processEvents();
            return !stopping;
        },
        [](const QString &warning) { say(stderr, QStringLiteral("corvane: %1\n").arg(warning)); });

    ParallelConversion run(items, converter.path(), request.format.codec, request.jobs);
    RunReport report(run, stderr, stdout);
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &run,
                     &ParallelConversion::stop);
    // What the jobs did is told from here, on this thread, as often as the line is written afresh.
    const auto tell = [&run, &report] {
        for (const int index : run.takeEnded()) {
            report.fileEnded(index);
        }
        report.refresh();
    };
    QObject::connect(&run, &ParallelConversion::finished, &application, [tell] {
        tell();
        QCoreApplication::quit();
    });
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, &run, tell);
    refresh.start(kRefreshMs);
    // If a signal came during planning, stopping before start means no job takes a file, and every
    // file is reported as not converted.
    if (stopping) {
        run.stop();
    }
    run.start();
    QCoreApplication::exec();
    return report.finish();
}
