#pragma once

#include <functional>

class Dialogs;

// Runs a handler that has no error trap of its own in answer to a user's action. Such handlers
// are not expected to fail; if one does (the settings file became read-only, say), the user sees
// the failure instead of the program ending.
void untrapped(Dialogs &dialogs, const std::function<void()> &handler);
