#pragma once

#include <QString>

// The user's desktop folder with a trailing separator; fails when the desktop cannot be found.
QString defaultOutputFolder();
