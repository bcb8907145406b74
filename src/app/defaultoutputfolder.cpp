#include "defaultoutputfolder.h"

#include "common/pathhelpers.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

namespace {

// The home folder the system's user database gives the user, whatever HOME says; "" when it
// names none.
QString accountHomeFolder()
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buffer(suggested > 0 ? int(suggested) : 16384, '\0');
    struct passwd entry {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), size_t(buffer.size()), &found) != 0 ||
        !found || !found->pw_dir) {
        return QString();
    }
    return QFile::decodeName(found->pw_dir);
}

} // namespace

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
