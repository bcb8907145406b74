#pragma once

#include <QtGlobal>

#include <functional>

// To be run in a child process between its start and its program. The program gets a process
// group of its own, and a small watcher beside it that ends that whole group as soon as the
// program ends, and the program ends as soon as this process ends, however it ends: so a
// converter that is a script starting the real one leaves nothing running behind it.
std::function<void()> endWithThisProcess();

// Ends a process started with endWithThisProcess() and everything it started.
void endProcessFamily(qint64 pid);
