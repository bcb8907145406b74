#include "programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString programFolder()
{
    const QString executableFolder = QCoreApplication::applicationDirPath();
    if (QFileInfo::exists(executableFolder + QStringLiteral("/HAND-M.CUR"))) {
        return executableFolder;
    }
    return QDir::cleanPath(executableFolder + QStringLiteral("/../share/corvane"));
}
