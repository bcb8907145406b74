#pragma once

#include <QString>

// Stored settings are texts; these turn them into the numbers and truth values the window uses,
// failing the way the original's conversions failed so that the error trap can report it.
qint16 textToInt16(const QString &text);
bool textToTruth(const QString &text);
QString truthText(bool value);
