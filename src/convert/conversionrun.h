#pragma once

#include "core/resultclaims.h"
#include "core/resultsaver.h"
#include "endmessage.h"
#include "listedfiles.h"

#include "common/outcome.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>

class ErrorTrap;
class Dialogs;
class FileListView;
class OutputOptions;
class PointerStates;
class ProcessRunner;
class ProgressBar;

// "Start Converting": every row of the list becomes a WAV file, one converter process after
// another, while the window stays usable. Files that fail are named at the end.
class ConversionRun final : public QObject {
    Q_OBJECT

public:
    struct Controls {
        FileListView &list;
        OutputOptions &options;
        ProgressBar &bar;
        PointerStates &pointer;
    };

    ConversionRun(const Controls &controls, Dialogs &dialogs,
                  std::chrono::milliseconds tickInterval = std::chrono::milliseconds(100),
                  QObject *parent = nullptr);

    void PushButton2_Click(const QString &applicationTitle);
    // The window is closing: the running converter is stopped and its unfinished output removed.
    void stop();

signals:
    // A run went through every row; failed counts the rows named in its end message.
    void runEnded(int converted, int failed);

private:
    void convertRow(int index, const QString &converter);
    // The row's way from its destination to its result; throws Failure where a destination is
    // longer than the path helpers take.
    void convertTo(const QString &source, const QString &converter, ErrorTrap &trap);
    bool leftAlone(const QString &source);
    void recordFailure(const QString &source, const Reason &reason);
    void takeSavedResults();
    void showDone(const QString &applicationTitle);

    Controls m_controls;
    Dialogs &m_dialogs;
    ProcessRunner *m_runner;
    ListedFiles m_listedFiles;
    bool m_conversionRunning = false;
    bool m_stopping = false;
    QString m_destination;
    QList<EndMessage::Entry> m_failures;
    QList<EndMessage::Entry> m_notes;
    ResultClaims m_claims;
    ResultSaver m_saver;
    // Output folders whose leftovers of killed runs have been cleared in this run.
    QSet<QString> m_tidiedFolders;
};
