/*
 * Declares the error texts and the warning boxes that show them, with or without a location and
 * step.
 */
#pragma once

#include <QString>

class Dialogs;

QString errorReportText(const QString &description, const QString &location, int step);
void reportError(Dialogs &dialogs, const QString &location, int step, const QString &description);
void reportUntrappedError(Dialogs &dialogs, const QString &description);
