#pragma once

#include "common/serialworker.h"

#include <QSemaphore>
#include <QStringList>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <vector>

// Finds which of a folder's files can be opened for reading, on a thread of its own: that takes
// one call to the system for each file, and made beside the reading of the next folders it
// costs a large tree little more than the reading alone.
class ReadableFilesCheck final {
public:
    ReadableFilesCheck();
    // Checks under way give up, and are waited for.
    ~ReadableFilesCheck();

    // Takes over the open folder. Folders are checked a few at a time: handing each over on its
    // own would cost as much as checking it. goOn is asked while the checks already handed over
    // are too many to take more; an answer of false gives up on those folders.
    std::future<QStringList> check(int folderFd, const QStringList &names,
                                   const std::function<bool()> &goOn);
    // The check's answer, asking goOn while it is not ready; empty when goOn answered false.
    QStringList answer(std::future<QStringList> &pending, const std::function<bool()> &goOn);

private:
    struct Folder {
        int fd;
        QStringList names;
        std::shared_ptr<std::promise<QStringList>> readable;
    };

    // Hands the folders gathered so far to the thread.
    void handOver(const std::function<bool()> &goOn);

    QSemaphore m_places;
    std::atomic<bool> m_stopping = false;
    std::vector<Folder> m_gathered;
    qsizetype m_gatheredNames = 0;
    // Last, so that it ends first, while what its tasks use is still there.
    SerialWorker m_worker;
};
