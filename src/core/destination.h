#pragma once

#include <QString>

// Where one source file's result goes: into the output folder, beside the source, or, with
// neither option on, where the previous row's result went. The last extension becomes ".wav".
QString destinationFor(const QString &source, bool saveToFolder, bool saveBesideSource,
                       const QString &outputFolder, const QString &previousDestination);
