#include "defaultoutputfolder.h"

#include "common/pathhelpers.h"

#include <QDir>
#include <QStandardPaths>

QString defaultOutputFolder()
{
    // Many homes have no desktop folder; the home itself then takes its place.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString folder =
        !desktop.isEmpty() && QDir(desktop).exists() ? desktop : QDir::homePath();
    return QDir::toNativeSeparators(folder) + separator();
}
