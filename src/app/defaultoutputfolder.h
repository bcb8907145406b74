#pragma once

#include <QString>

// Where results go until the user picks a folder, with a trailing separator: the user's desktop
// folder, else the home folder; where HOME names no folder the user can write (unset, say), the
// home the system keeps for the user, and failing that the temporary folder.
QString defaultOutputFolder();
