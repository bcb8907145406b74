/*
 * Builds the result's path from the source's file name with its last extension swapped for ".wav";
 * the output folder wins when both options are on.
 */
#include "destination.h"

#include "common/pathhelpers.h"

QString destinationFor(const QString &source, bool saveToFolder, bool saveBesideSource,
                       const QString &outputFolder, const QString &previousDestination)
{
    const QString wavName = stripExtension(fileNamePart(source)) + QStringLiteral(".wav");
    QString destination = previousDestination;
    if (saveToFolder) {
        destination = outputFolder + separator() + wavName;
    } else if (saveBesideSource) {
        destination = folderPart(source) + separator() + wavName;
    }
    return collapseBackslashes(destination);
}
