/*
 * Tells a parallel run's progress and ends with its summary. On a terminal, one status line is
 * rewritten in place with the number of files ended, the elapsed time and the files being
 * converted. Otherwise each ended file gets its own line, in the order the files ended. finish()
 * writes the converted count, the failures with their reasons and the converter's words, and any
 * notes, and returns the exit status.
 */
#include "runreport.h"

#include "common/pathhelpers.h"

#include <QStringList>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int kDefaultWidth = 80;

int terminalWidth(std::FILE *stream)
{
    winsize size{};
    // A stream that is not a terminal, or one that reports no width, is treated as 80 columns
    // wide.
    return ::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col
                                                                                : kDefaultWidth;
}

QString entry(const QString &source, const QString &words)
{
    return QStringLiteral("  %1: %2\n").arg(source, words);
}

} // namespace

RunReport::RunReport(const ParallelConversion &run, std::FILE *progress, std::FILE *summary)
    : m_run(run)
    , m_progress(progress)
    , m_summary(summary)
    , m_onTerminal(::isatty(::fileno(progress)) == 1)
{
    m_clock.start();
}

QString RunReport::elapsed() const
{
    const qint64 seconds = m_clock.elapsed() / 1000;
    // Shows minutes and zero-padded seconds: 125 seconds gives "2:05".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void RunReport::writeProgress(const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), m_progress);
    std::fflush(m_progress);
}

void RunReport::refresh()
{
    if (!m_onTerminal) {
        sayPlainLines();
        return;
    }
    QStringList converting;
    const QList<ParallelConversion::FileState> states = m_run.states();
    for (int index = 0; index < states.size(); ++index) {
        if (states.at(index).stage == ParallelConversion::FileState::Stage::Converting) {
            converting << fileNamePart(m_run.items().at(index).source);
        }
    }
    QString line = QStringLiteral("[%1/%2] %3 %4")
                       .arg(m_ended)
                       .arg(states.size())
                       .arg(elapsed(), converting.join(QStringLiteral(", ")));
    // A line longer than the terminal would wrap, and the next one would not replace it.
    line.truncate(terminalWidth(m_progress) - 1);
    // The line is cut one column short, so at 80 columns it keeps 79 characters. A carriage return
    // and an erase-to-end-of-line sequence then write it over the old line.
    writeProgress(QStringLiteral("\r\033[K") + line);
}

void RunReport::fileEnded(int index)
{
    // Counted in both modes; on a terminal the status line shows it as the number of files ended.
    ++m_ended;
    if (!m_onTerminal) {
        m_unsaid << index;
        sayPlainLines();
    }
}

void RunReport::sayPlainLines()
{
    const QList<ParallelConversion::FileState> states = m_run.states();
    // A converted file is told once its result is in place, which may yet fail.
    while (!m_unsaid.isEmpty() &&
           states.at(m_unsaid.first()).stage != ParallelConversion::FileState::Stage::Saving) {
        // Stops at the first file still in Saving, so lines keep the order in which files ended
        // even when a later file is already settled; m_said numbers the lines written.
        const int index = m_unsaid.takeFirst();
        const std::optional<Reason> &failure = states.at(index).failure;
        const QString source = m_run.items().at(index).source;
        writeProgress(QStringLiteral("[%1/%2] ").arg(++m_said).arg(states.size()) +
                      (failure
                           ? QStringLiteral("not converted: %1: %2\n").arg(source, failure->words())
                           : QStringLiteral("converted: %1\n").arg(source)));
    }
}

int RunReport::finish()
{
    if (m_onTerminal) {
        // Clears the last status line before the summary is written.
        writeProgress(QStringLiteral("\r\033[K"));
    } else {
        // By now every job has ended and taken its saver's results, so no file waits in Saving and
        // all remaining lines are written.
        sayPlainLines();
    }
    const QList<ParallelConversion::FileState> states = m_run.states();
    int converted = 0;
    QString failures;
    QString notes;
    for (int index = 0; index < states.size(); ++index) {
        const ParallelConversion::FileState &state = states.at(index);
        const QString source = m_run.items().at(index).source;
        if (state.stage == ParallelConversion::FileState::Stage::Converted) {
            ++converted;
        } else if (state.failure) {
            failures += entry(source, state.failure->words());
            if (!state.failure->saidByProgram().isEmpty()) {
                failures +=
                    QStringLiteral("      FFmpeg said: %1\n").arg(state.failure->saidByProgram());
            }
        } else {
            // The file has not reached Converted and has no reason recorded, so it was never
            // converted.
            failures += entry(source, m_run.wasStopped()
                                          ? QStringLiteral("the run was stopped before it was "
                                                           "converted")
                                          : QStringLiteral("it was not converted"));
        }
        for (const QString &note : state.notes) {
            notes += entry(source, note);
        }
    }
    QString summary =
        QStringLiteral("Converted %1 of %2 files in %3%4.\n")
            .arg(converted)
            .arg(states.size())
            .arg(elapsed(), m_run.wasStopped() ? QStringLiteral(", then stopped") : QString());
    if (!failures.isEmpty()) {
        summary += QStringLiteral("Not converted:\n") + failures;
    }
    if (!notes.isEmpty()) {
        summary += QStringLiteral("Converted, with a note:\n") + notes;
    }
    std::fputs(summary.toLocal8Bit().constData(), m_summary);
    std::fflush(m_summary);
    // Returns 0 only when every file is Converted, so an empty plan also gives 0; otherwise it
    // returns 1.
    return converted == states.size() ? 0 : 1;
}
