#pragma once

#include "batchplan.h"

#include "common/outcome.h"
#include "core/resultsaver.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

// Converts the files of a plan with up to a number of converters at a time, each job on a thread
// of its own taking the next file as it finishes one, each converter in its own sandbox. Each job
// has its own saver, so that results are put in place as each is checked, while the next file
// converts, and no job waits for another's results to reach the disk. stop() ends every
// converter at once and starts no more.
class ParallelConversion final : public QObject {
    Q_OBJECT

public:
    struct FileState {
        // Saving: converted and checked, on its way to its place.
        enum class Stage { Waiting, Converting, Saving, Converted, Failed };
        Stage stage = Stage::Waiting;
        std::optional<Reason> failure;
        QStringList notes;
    };

    ParallelConversion(QList<BatchPlan::Item> items, QString converter, QString codec, int jobs,
                       QObject *parent = nullptr);
    ~ParallelConversion() override;

    void start();
    void stop();
    bool wasStopped() const { return m_stopping; }

    // Every file's state, in the plan's order.
    QList<FileState> states() const;
    // The files that have ended, converted or not, since last asked, in the order they ended.
    QList<int> takeEnded();
    const QList<BatchPlan::Item> &items() const { return m_items; }

signals:
    // Every job has ended and every result is in place or has failed.
    void finished();

private:
    void runJob();
    void convertItem(int index, ResultSaver &saver);
    // What became of the results the saver put in place, or could not.
    void takeSaved(ResultSaver &saver);
    void setStage(int index, FileState::Stage stage, std::optional<Reason> failure = {});
    void jobEnded();

    QList<BatchPlan::Item> m_items;
    QString m_converter;
    QString m_codec;
    int m_jobs;
    std::atomic<int> m_next{0};
    std::atomic<bool> m_stopping{false};
    int m_running = 0;
    // Held by the jobs and by the thread that made this object, through the standard library's
    // lock, which the thread sanitizer sees.
    mutable std::mutex m_mutex;
    QList<FileState> m_states;
    QList<int> m_ended;
    // Where a destination's file is in the plan; a destination is claimed by one file at most.
    QHash<QString, int> m_byDestination;
    std::vector<std::unique_ptr<QThread>> m_threads;
};
