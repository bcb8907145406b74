#include "resultsaver.h"

#include "common/temporaryresult.h"

#include <QMutexLocker>

#include <utility>

ResultSaver::ResultSaver()
{
    // One thread: results reach their names in the order of the rows.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
}

ResultSaver::~ResultSaver()
{
    waitForAll();
}

void ResultSaver::save(std::shared_ptr<TemporaryResult> result, const Saved &saved)
{
    m_pool.start([this, result = std::move(result), saved]() mutable {
        Saved outcome = saved;
        const TemporaryResult::Moved moved = result->moveTo(outcome.destination);
        outcome.problem = moved.problem;
        if (!moved.unconfirmed.isEmpty()) {
            outcome.notes << QStringLiteral("the result is in place, but the system could not "
                                            "confirm that it is on the disk (%1)")
                                 .arg(moved.unconfirmed);
        }
        // The unfinished file is let go here, on this thread, when it could not be put in place.
        result.reset();
        QMutexLocker lock(&m_mutex);
        m_saved << outcome;
    });
}

QList<ResultSaver::Saved> ResultSaver::takeSaved()
{
    QMutexLocker lock(&m_mutex);
    return std::exchange(m_saved, {});
}

void ResultSaver::waitForAll()
{
    m_pool.waitForDone();
}
