/*
 * Path helpers over QString and QFileInfo: splitting a path at the separator of a chosen style,
 * trimming an extension, collapsing doubled separators, deleting a file without reporting failure,
 * and making a path absolute. Positions taken from a path pass through checkedPosition(), which
 * throws a Failure for anything past 32767.
 */
#include "pathhelpers.h"

#include "failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>

namespace {

// Positions are 16-bit integers: a path longer than that fails with "Overflow" rather than being
// cut, which would name another file.
constexpr int kLargestPosition = 32767;

int checkedPosition(int position)
{
    if (position > kLargestPosition) {
        throw Failure(QStringLiteral("Overflow"), FailureNumber::Overflow);
    }
    return position;
}

QString collapsePairs(const QString &text, QChar sep)
{
    const QString pair(2, sep);
    QString result = text;
    return result.replace(pair, QString(sep));
}

void forceDeleteFile(const QString &path)
{
    const QFileInfo info(path);
    // A real folder is left alone; a link, even one to a folder, goes on to be removed.
    if (info.isDir() && !info.isSymLink()) {
        return;
    }
    QFile file(path);
    // Adding owner write permission lets a second try succeed where the first was refused; the
    // result is not checked.
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    file.remove();
}

} // namespace

PathStyle nativePathStyle()
{
#ifdef Q_OS_WIN
    return PathStyle::Windows;
#else
    return PathStyle::Posix;
#endif
}

QChar separator(PathStyle style)
{
    return style == PathStyle::Windows ? QLatin1Char('\\') : QLatin1Char('/');
}

bool fileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool folderExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString folderPart(const QString &path, PathStyle style)
{
    // For example, "/a/b.txt" has its last '/' at 2, so p is 3 and the result is "/a/". Without a
    // separator p is 0 and the result is empty.
    const int p = checkedPosition(path.lastIndexOf(separator(style)) + 1);
    return p <= 0 ? QString() : path.left(p);
}

QString fileNamePart(const QString &path, PathStyle style)
{
    return path.mid(path.lastIndexOf(separator(style)) + 1);
}

QString stripExtension(const QString &name)
{
    if (name.isEmpty()) {
        return QString();
    }
    const int p = checkedPosition(name.lastIndexOf(QLatin1Char('.')) + 1);
    // "a.tar.gz" gives p 6 and "a.tar". A name with no dot (p 0), or with only a leading one such
    // as ".rc" (p 1), comes back whole.
    return p < 2 ? name : name.left(p - 1);
}

QString collapseBackslashes(const QString &path, PathStyle style)
{
    const QChar sep = separator(style);
    if (!path.startsWith(sep)) {
        // This is one pass of replace: a run of three separators becomes two, and a run of four
        // becomes two.
        return collapsePairs(path, sep);
    }
    qsizetype rest = 1;
    while (rest < path.size() && path.at(rest) == sep) {
        ++rest;
    }
    // Windows keeps its network prefix "\\"; on POSIX a run of leading separators is the root.
    const QString prefix = style == PathStyle::Windows ? QString(2, sep) : QString(sep);
    return prefix + collapsePairs(path.mid(rest), sep);
}

void deleteFileQuietly(const QString &path)
{
    // Pending events are processed first, even for an empty path.
    QCoreApplication::processEvents();
    if (path.isEmpty()) {
        return;
    }
    const QFileInfo info(path);
    // A dangling link does not exist by QFileInfo's reckoning, yet it is still removed.
    if (!info.exists() && !info.isSymLink()) {
        return;
    }
    if (!info.isDir() && QFile::remove(path)) {
        return;
    }
    forceDeleteFile(path);
}

bool pathTooLong(const QString &path)
{
    // PATH_MAX counts the closing null byte, so a path of exactly PATH_MAX bytes is already too
    // long.
    return QFile::encodeName(path).size() >= PATH_MAX;
}

QString absoluteFilePath(const QString &path)
{
    const QString full = path.startsWith(QLatin1Char('/'))
                             ? path
                             : QDir::currentPath() + QLatin1Char('/') + path;
    // cleanPath resolves "." and ".." and collapses repeated separators.
    return QDir::cleanPath(full);
}
