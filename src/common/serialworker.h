#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Runs tasks one after another, in the order they were posted, on one thread of its own that
// starts with the first task. Built on the standard library's thread and locks, which the thread
// sanitizer sees, so that every hand-over between the threads is checked.
class SerialWorker final {
public:
    SerialWorker() = default;
    // Runs what was posted, then ends the thread.
    ~SerialWorker();
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    void post(std::function<void()> task);
    // Returns when every task posted so far has run.
    void waitForAll();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_tasks;
    bool m_running = false;
    bool m_ending = false;
    std::thread m_thread;
};
