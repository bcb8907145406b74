#pragma once

#include "parallelconversion.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <cstdio>

// What a command-line run tells as it goes and at its end. On a terminal, one line on standard
// error that is written afresh: the files done of all, the files being converted, the time
// taken; elsewhere (a log, a pipe) a plain line for each file as it ends. The summary goes to
// standard output: the count, then every file not converted with its reason, then the notes.
class RunReport final {
public:
    RunReport(const ParallelConversion &run, std::FILE *progress, std::FILE *summary);

    void refresh();
    void fileEnded(int index);
    // The status to end with: 0 when every file was converted, else 1.
    int finish();

private:
    QString elapsed() const;
    void writeProgress(const QString &line);
    // The plain lines of the files that ended, as far as each is settled, in the order they
    // ended.
    void sayPlainLines();

    const ParallelConversion &m_run;
    std::FILE *m_progress;
    std::FILE *m_summary;
    bool m_onTerminal;
    int m_ended = 0;
    QList<int> m_unsaid;
    int m_said = 0;
    QElapsedTimer m_clock;
};
