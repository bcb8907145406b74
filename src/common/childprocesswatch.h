#pragma once

#include <QtGlobal>

#include <functional>

// Ends the programs this process starts through it, and everything they start, when this
// process ends, however it ends: so a converter that is a script starting the real one leaves
// nothing running behind it. Each program gets a process group of its own and ends as soon as
// this process ends; a small watcher beside this process is told of the program running, and
// ends that program's whole group once this process is gone, even killed.
class ChildProcessWatch final {
public:
    ChildProcessWatch();
    // The watcher goes with nothing to do.
    ~ChildProcessWatch();
    ChildProcessWatch(const ChildProcessWatch &) = delete;
    ChildProcessWatch &operator=(const ChildProcessWatch &) = delete;

    // To be run in a child process between its start and its program.
    std::function<void()> childSetup() const;
    // The program started with childSetup() has ended, or is to end now: whatever it started
    // ends with it.
    void endFamily(qint64 pid);

private:
    int m_tell = -1;
    qint64 m_watcher = 0;
};
