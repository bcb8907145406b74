#pragma once

#include "common/outcome.h"
#include "common/serialworker.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class TemporaryResult;

// Puts checked results in place on a thread of its own, one after another in the order they
// were handed over, so that waiting for a result to reach the disk overlaps the next file's
// converter rather than holding it up. Each result is still whole or not there at all under its
// name, whenever the program stops.
class ResultSaver final {
public:
    struct Saved {
        QString source;
        QString destination;
        QStringList notes;
        Outcome<> placed; // done when the result is in place

        // Why the file was not converted after all, when the result could not be put in place.
        Reason notPlaced() const;
    };

    // Results handed over are put in place before it goes.
    ~ResultSaver();

    void save(std::shared_ptr<TemporaryResult> result, const Saved &saved);
    // What became of the results put in place since last asked, in order.
    QList<Saved> takeSaved();
    // Waits until every result handed over is in place or has failed.
    void waitForAll();

private:
    std::mutex m_mutex;
    QList<Saved> m_saved;
    // Last, so that it ends first, while what its tasks use is still there.
    SerialWorker m_worker;
};
