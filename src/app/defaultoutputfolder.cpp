#include "defaultoutputfolder.h"

#include "common/failure.h"
#include "common/pathhelpers.h"

#include <QDir>
#include <QStandardPaths>

QString defaultOutputFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty()) {
        throw Failure(QStringLiteral("The desktop folder cannot be found."), 5);
    }
    return QDir::toNativeSeparators(desktop) + separator();
}
