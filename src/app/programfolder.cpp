#include "programfolder.h"

#include <QDir>
#include <QFileInfo>

QString programFolder(const QString &executableFolder)
{
    // A build tree or a portable copy keeps its data beside the program; any one of the data
    // files tells, since a copy may lack some of them.
    for (const char *dataFile : {"HAND-M.CUR", "drag.ico", "x/o.cjs", "Samples"}) {
        if (QFileInfo::exists(executableFolder + QLatin1Char('/') + QLatin1String(dataFile))) {
            return executableFolder;
        }
    }
    return QDir::cleanPath(executableFolder + QStringLiteral("/../share/corvane"));
}
