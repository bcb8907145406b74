#pragma once

// Root ignores file modes, so a test of unreadable or unwritable files means nothing when run as
// root (as CI does). Called first in main: when running as root it hands the test's own folders
// (HOME, settings, temporary and runtime folders) to an unprivileged user and starts the test
// again as that user; otherwise it returns at once.
void runUnprivileged(char *argv[]);

bool isUnprivileged();
