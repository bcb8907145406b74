/*
 * Runs a plan's files on worker threads. Each job takes the next index from a shared atomic
 * counter and converts that file with its own process runner and saver. It records the file's
 * stage under a mutex, which the reporting thread reads through states() and takeEnded(). A
 * converted file stays in Saving until its saver reports whether the result was put in place, and
 * finished is emitted on the owner's thread after every job thread has ended.
 */
#include "parallelconversion.h"

#include "common/pathhelpers.h"
#include "core/fileconversion.h"
#include "core/processrunner.h"

#include <QDir>
#include <QHash>
#include <QThread>

#include <chrono>
#include <utility>

namespace {

// How often a waiting job looks whether the run is to stop: a stop ends its converter within
// this.
constexpr std::chrono::milliseconds kStopPoll(50);

} // namespace

// The job count is clamped to between 1 and the number of files: 8 jobs for 3 files gives 3
// threads.
ParallelConversion::ParallelConversion(QList<BatchPlan::Item> items, QString converter,
                                       QString codec, int jobs, QObject *parent)
    : QObject(parent)
    , m_items(std::move(items))
    , m_converter(std::move(converter))
    , m_codec(std::move(codec))
    , m_jobs(std::max(1, std::min(jobs, int(m_items.size()))))
    , m_states(m_items.size())
{
    for (int index = 0; index < m_items.size(); ++index) {
        // Refused items are left out, because their destination is either empty or belongs to
        // another item.
        if (!m_items.at(index).refusal) {
            m_byDestination.insert(m_items.at(index).destination, index);
        }
    }
}

ParallelConversion::~ParallelConversion()
{
    // The jobs use this object's members, so every thread must end before those members are
    // destroyed.
    stop();
    for (const std::unique_ptr<QThread> &thread : m_threads) {
        thread->wait();
    }
}

void ParallelConversion::start()
{
    if (m_items.isEmpty()) {
        // Queued, so that finished arrives once the event loop runs, after the caller has
        // connected to it.
        QMetaObject::invokeMethod(this, &ParallelConversion::finished, Qt::QueuedConnection);
        return;
    }
    // jobEnded() counts this down on this object's thread, because each thread's finished signal
    // is queued there, so the counter needs no lock.
    m_running = m_jobs;
    for (int job = 0; job < m_jobs; ++job) {
        m_threads.emplace_back(QThread::create([this] { runJob(); }));
        connect(m_threads.back().get(), &QThread::finished, this, &ParallelConversion::jobEnded);
        m_threads.back()->start();
    }
}

void ParallelConversion::stop()
{
    m_stopping = true;
}

QList<ParallelConversion::FileState> ParallelConversion::states() const
{
    const std::lock_guard lock(m_mutex);
    return m_states;
}

QList<int> ParallelConversion::takeEnded()
{
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_ended, {});
}

void ParallelConversion::runJob()
{
    ResultSaver saver;
    // m_next++ is atomic, so each index goes to exactly one job; once stopping is set, no job
    // takes another file.
    for (int index = m_next++; index < m_items.size() && !m_stopping; index = m_next++) {
        convertItem(index, saver);
        takeSaved(saver);
        const std::lock_guard lock(m_mutex);
        m_ended << index;
    }
    // Waits for this job's pending saves, so that by the time finished is emitted every result is
    // either in place or failed.
    saver.waitForAll();
    takeSaved(saver);
}

void ParallelConversion::convertItem(int index, ResultSaver &saver)
{
    const BatchPlan::Item &item = m_items.at(index);
    if (item.refusal) {
        setStage(index, FileState::Stage::Failed, item.refusal);
        return;
    }
    setStage(index, FileState::Stage::Converting);
    const QString folder = folderPart(item.destination);
    if (!QDir().mkpath(folder)) {
        setStage(index, FileState::Stage::Failed,
                 Reason(QStringLiteral("the folder %1 could not be made").arg(folder)));
        return;
    }
    // Made on this job's thread, where its converters' events arrive.
    ProcessRunner runner(kStopPoll);
    const auto run = [&](const QStringList &arguments, const ConverterSandbox &sandbox) {
        return runner.runAndWait(m_converter, arguments, &sandbox, [&] {
            if (m_stopping) {
                runner.abort();
            }
        });
    };
    const Outcome<> converted =
        FileConversion::convert(item.source, item.destination, m_codec, run, saver);
    // A stop aborts the converter, so the failure is reported as the stop rather than as the
    // converter's own error.
    if (m_stopping && !converted.isDone()) {
        setStage(index, FileState::Stage::Failed,
                 Reason(QStringLiteral("the run was stopped while it was converted")));
    } else if (!converted.isDone()) {
        setStage(index, FileState::Stage::Failed, converted.why());
    } else {
        // The file is converted and checked; takeSaved() later sets it to Converted or Failed once
        // the saver reports.
        setStage(index, FileState::Stage::Saving);
    }
}

void ParallelConversion::setStage(int index, FileState::Stage stage, std::optional<Reason> failure)
{
    const std::lock_guard lock(m_mutex);
    m_states[index].stage = stage;
    m_states[index].failure = std::move(failure);
}

void ParallelConversion::takeSaved(ResultSaver &saver)
{
    const QList<ResultSaver::Saved> saved = saver.takeSaved();
    const std::lock_guard lock(m_mutex);
    for (const ResultSaver::Saved &result : saved) {
        FileState &state = m_states[m_byDestination.value(result.destination)];
        state.notes = result.notes;
        if (result.placed.isDone()) {
            state.stage = FileState::Stage::Converted;
        } else {
            state.stage = FileState::Stage::Failed;
            state.failure = result.notPlaced();
        }
    }
}

void ParallelConversion::jobEnded()
{
    if (--m_running == 0) {
        emit finished();
    }
}
