/*
 * Each result goes to the serial worker, which moves it to its destination, adds a note when the
 * move is not confirmed on the disk, and appends the Saved record under the mutex. takeSaved
 * drains those records, and the destructor waits for the queue to empty before the members go.
 */
#include "resultsaver.h"

#include "common/temporaryresult.h"

#include <utility>

Reason ResultSaver::Saved::notPlaced() const
{
    return Reason(QStringLiteral("the result could not be saved as %1 (%2)")
                      .arg(destination, placed.reason()));
}

ResultSaver::~ResultSaver()
{
    waitForAll();
}

void ResultSaver::save(std::shared_ptr<TemporaryResult> result, const Saved &saved)
{
    m_worker.post([this, result = std::move(result), saved]() mutable {
        Saved told = saved;
        const TemporaryResult::Moved moved = result->moveTo(told.destination);
        told.placed = moved.placed;
        if (!moved.confirmed.isDone()) {
            told.notes << QStringLiteral("the result is in place, but the system could not "
                                         "confirm that it is on the disk (%1)")
                              .arg(moved.confirmed.reason());
        }
        // The unfinished file is let go here, on this thread, when it could not be put in place.
        result.reset();
        const std::lock_guard lock(m_mutex);
        m_saved << told;
    });
}

QList<ResultSaver::Saved> ResultSaver::takeSaved()
{
    const std::lock_guard lock(m_mutex);
    // Swapping in an empty list hands each record out exactly once.
    return std::exchange(m_saved, {});
}

void ResultSaver::waitForAll()
{
    m_worker.waitForAll();
}
