#include "defaultoutputfolder.h"

#include "common/pathhelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString defaultOutputFolder()
{
    QStringList candidates;
    // Without HOME, Qt would offer the root folder and a desktop inside it.
    if (!qEnvironmentVariableIsEmpty("HOME")) {
        candidates << QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                   << QDir::homePath();
    }
    candidates << accountHomeFolder() << QDir::tempPath();
    for (const QString &folder : std::as_const(candidates)) {
        const QFileInfo info(folder);
        if (!folder.isEmpty() && info.isDir() && info.isWritable()) {
            return QDir::toNativeSeparators(QDir::cleanPath(folder)) + separator();
        }
    }
    return QDir::toNativeSeparators(QDir::homePath()) + separator();
}
