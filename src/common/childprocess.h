#pragma once

#include <functional>

// To be run in a child process between its start and its program: the system ends the child as
// soon as this process ends, however it ends, so no converter outlives the program.
std::function<void()> endWithThisProcess();
