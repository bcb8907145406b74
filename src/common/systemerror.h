#pragma once

#include <QString>

// The system's own words for an error number ("No space left on device"), as users are told.
QString systemErrorText(int number);
