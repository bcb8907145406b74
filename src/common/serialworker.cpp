/*
 * Keeps a queue of tasks under one mutex and runs them on a single thread that post() starts
 * lazily. One condition variable wakes the worker for new tasks or the end, and wakes waitForAll()
 * when a task finishes. The lock is dropped while a task runs, so posting never waits for one.
 */
#include "serialworker.h"

#include <utility>

SerialWorker::~SerialWorker()
{
    {
        const std::lock_guard lock(m_mutex);
        // run() returns only once the queue is empty, so every task still queued runs before the
        // join.
        m_ending = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void SerialWorker::post(std::function<void()> task)
{
    {
        const std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        // Starting the thread under the lock means two first posts cannot both start one.
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { run(); });
        }
    }
    m_changed.notify_all();
}

void SerialWorker::waitForAll()
{
    std::unique_lock lock(m_mutex);
    // An empty queue alone is not enough, because the last task taken may still be running;
    // m_running covers it.
    m_changed.wait(lock, [this] { return m_tasks.empty() && !m_running; });
}

void SerialWorker::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_tasks.empty() || m_ending; });
        if (m_tasks.empty()) {
            return;
        }
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_running = true;
        // The lock is dropped during the task so that post() and waitForAll() are not held up.
        lock.unlock();
        task();
        // The task's captures go before anyone is told that it is done.
        task = nullptr;
        lock.lock();
        m_running = false;
        m_changed.notify_all();
    }
}
