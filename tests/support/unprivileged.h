#pragma once

// Root ignores file modes, so a test of unreadable or unwritable files means nothing when run as
// root (as CI does). Called first in main: when running as root it makes a fresh folder under
// the system's temporary folder with a home, settings, temporary and runtime folder and a copy
// of the test itself, hands them to an unprivileged user, runs the copy there as that user, and
// ends as it ended. Nothing of the checkout need be reachable for that user, wherever the
// checkout lies. Otherwise it returns at once.
void runUnprivileged(char *argv[]);

bool isUnprivileged();
