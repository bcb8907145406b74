/*
 * Gathers open folders with their file names and hands them in batches to a serial worker that
 * finds which files open for reading, answering each folder through a future. A batch goes over at
 * 16 folders or 256 names, or when answer needs it; the semaphore lets at most two batches wait or
 * run at once.
 */
#include "readablefilescheck.h"

#include "directoryreader.h"

#include <chrono>

#include <unistd.h>

namespace {

// Each folder waiting for its check is held open, and a process may hold only so many
// descriptors: so many folders at once, in so many batches.
constexpr std::size_t kFoldersAtOnce = 16;
constexpr qsizetype kNamesAtOnce = 256;
// A third batch waits in handOver until the worker finishes one.
constexpr int kWaitingBatches = 2;
constexpr int kWaitMs = 2;

} // namespace

ReadableFilesCheck::ReadableFilesCheck()
    : m_places(kWaitingBatches)
{
}

ReadableFilesCheck::~ReadableFilesCheck()
{
    // Running checks see this through their goOn and stop early.
    m_stopping = true;
    m_worker.waitForAll();
    for (const Folder &folder : m_gathered) {
        ::close(folder.fd);
    }
}

std::future<QStringList> ReadableFilesCheck::check(int folderFd, const QStringList &names,
                                                   const std::function<bool()> &goOn)
{
    auto readable = std::make_shared<std::promise<QStringList>>();
    std::future<QStringList> pending = readable->get_future();
    m_gathered.push_back({folderFd, names, readable});
    m_gatheredNames += names.size();
    if (m_gathered.size() == kFoldersAtOnce || m_gatheredNames >= kNamesAtOnce) {
        handOver(goOn);
    }
    return pending;
}

QStringList ReadableFilesCheck::answer(std::future<QStringList> &pending,
                                       const std::function<bool()> &goOn)
{
    // The folder asked about may still be gathered, and would otherwise never be answered.
    handOver(goOn);
    while (pending.wait_for(std::chrono::milliseconds(kWaitMs)) != std::future_status::ready) {
        if (!goOn()) {
            return QStringList();
        }
    }
    return pending.get();
}

void ReadableFilesCheck::handOver(const std::function<bool()> &goOn)
{
    if (m_gathered.empty()) {
        return;
    }
    std::vector<Folder> batch;
    batch.swap(m_gathered);
    m_gatheredNames = 0;
    while (!m_places.tryAcquire(1, kWaitMs)) {
        if (!goOn()) {
            // Each promise is answered empty, so no future waits forever.
            for (const Folder &folder : batch) {
                ::close(folder.fd);
                folder.readable->set_value(QStringList());
            }
            return;
        }
    }
    m_worker.post([this, batch] {
        for (const Folder &folder : batch) {
            folder.readable->set_value(
                readableFiles(folder.fd, folder.names, [this] { return !m_stopping; }));
            ::close(folder.fd);
        }
        m_places.release();
    });
}
