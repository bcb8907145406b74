#pragma once

#include <QString>

// Stored settings are texts; these turn them into the numbers and truth values the window uses.
// A text that is no such value fails with "Type mismatch" (13) and one out of range with
// "Overflow" (6), which the error trap reports at the step that read it.
qint16 textToInt16(const QString &text);
bool textToTruth(const QString &text);
QString truthText(bool value);
