#pragma once

#include <QString>

// The user's desktop folder with a trailing separator, or the home folder when there is no
// desktop folder.
QString defaultOutputFolder();
