#pragma once

#include <QtGlobal>

#include <functional>

// Keeps a program and everything it starts together, and ends all of it together: when the
// program ends, when it is asked to end, and when this process ends, even killed. So a converter
// that is a script starting the real one in a session of its own (setsid) leaves nothing running
// that goes on writing.
//
// The process started with childSetup() stays behind as the program's keeper and runs the
// program as its only child. Where the system lets an unprivileged process make namespaces, the
// program is the first process of a PID namespace of its own, which the kernel ends whole with
// it. Elsewhere the keeper adopts what the program leaves behind (as a child subreaper) and ends
// it once the program has ended; there, only a process that kills the keeper itself can leave
// something running.
class ProcessFamily final {
public:
    // To be run in a started process between its start and its program: that process becomes
    // the keeper, and ends as the program ended, with its exit code or its signal. confine runs
    // in the program's own process just before its program starts; nothing run here may
    // allocate, as a child of a program with threads must not.
    static std::function<void()> childSetup(const std::function<void()> &confine = {});
    // Asks the keeper of the process pid to end its program and everything it started.
    static void end(qint64 pid);
};
