#include "folderlisting.h"

#include "failure.h"
#include "systemerror.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kPermissionDenied = 70;
constexpr int kPathAccessError = 75;
constexpr int kPathNotFound = 76;
constexpr int kNamesBetweenChecks = 256;
// Sorted in runs this long, then merged: a run takes about a millisecond.
constexpr qsizetype kSortRun = 2048;

using Keyed = std::pair<QString, QString>;

// NTFS compares names by their upper-case forms one UTF-16 code unit at a time, without
// expanding letters such as "ß"; surrogates stay as they are.
QString orderKey(const QString &name)
{
    QString key = name;
    for (QChar &unit : key) {
        if (!unit.isSurrogate()) {
            unit = QChar(QChar::toUpper(unit.unicode()));
        }
    }
    return key;
}

// Asks goOn at every few hundredth call.
class Checkpoint {
public:
    explicit Checkpoint(const std::function<bool()> &goOn)
        : m_goOn(goOn)
    {
    }

    bool goOn()
    {
        if (!m_goOn || ++m_calls < kNamesBetweenChecks) {
            return true;
        }
        m_calls = 0;
        return m_goOn();
    }

private:
    const std::function<bool()> &m_goOn;
    int m_calls = 0;
};

// The open that decides, of a name known to be a regular file: it never waits for a FIFO's
// writer and never takes a terminal, should the name have changed meanwhile.
bool opensAt(int dirFd, const char *name)
{
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

} // namespace

void sortByName(QStringList &names, const std::function<bool()> &goOn)
{
    Checkpoint checkpoint(goOn);
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(names.size()));
    for (const QString &name : std::as_const(names)) {
        if (!checkpoint.goOn()) {
            return;
        }
        keyed.emplace_back(orderKey(name), name);
    }
    // Names that differ only in case (Linux allows both in one folder) keep one fixed order.
    // A folder of half a million names takes a while to sort: in runs, then merged run by run,
    // with a word to goOn in between.
    const qsizetype count = qsizetype(keyed.size());
    for (qsizetype at = 0; at < count; at += kSortRun) {
        std::sort(keyed.begin() + at, keyed.begin() + std::min(count, at + kSortRun));
        if (goOn && !goOn()) {
            return;
        }
    }
    std::vector<Keyed> merged(keyed.size());
    for (qsizetype width = kSortRun; width < count; width *= 2) {
        for (qsizetype at = 0; at < count; at += 2 * width) {
            qsizetype first = at;
            const qsizetype firstEnd = std::min(count, at + width);
            qsizetype second = firstEnd;
            const qsizetype secondEnd = std::min(count, at + 2 * width);
            for (qsizetype out = at; out < secondEnd; ++out) {
                const bool fromFirst =
                    second == secondEnd ||
                    (first < firstEnd && !(keyed[size_t(second)] < keyed[size_t(first)]));
                merged[size_t(out)] = std::move(keyed[size_t(fromFirst ? first++ : second++)]);
                if (!checkpoint.goOn()) {
                    return;
                }
            }
        }
        keyed.swap(merged);
    }
    for (qsizetype i = 0; i < count; ++i) {
        if (!checkpoint.goOn()) {
            return;
        }
        names[i] = std::move(keyed[size_t(i)].second);
        // Let go of the keys one by one: all at once would stall for as long as a half-million
        // names take to free.
        keyed[size_t(i)].first = QString();
    }
}

QStringList listFolder(const QString &folder, EntryKind kind, const std::function<bool()> &goOn)
{
    const QByteArray path = QFile::encodeName(folder);
    DIR *dir = ::opendir(path.constData());
    if (!dir) {
        if (errno == EACCES || errno == EPERM) {
            throw Failure(QStringLiteral("Permission denied"), kPermissionDenied);
        }
        if (errno == ENAMETOOLONG) {
            throw Failure(systemErrorText(errno), kPathAccessError);
        }
        throw Failure(QStringLiteral("Path not found"), kPathNotFound);
    }
    const unsigned char wanted = kind == EntryKind::Folders ? DT_DIR : DT_REG;
    QStringList names;
    const int dirFd = ::dirfd(dir);
    Checkpoint checkpoint(goOn);
    bool stopped = false;
    for (;;) {
        if (!checkpoint.goOn()) {
            stopped = true;
            break;
        }
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) {
                const int error = errno;
                ::closedir(dir);
                throw Failure(systemErrorText(error), kPathAccessError);
            }
            break;
        }
        unsigned char type = entry->d_type;
        // The listing names the kind of most entries; only links (and file systems that do not
        // say) cost a look of their own, which is what keeps a large tree quick.
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat target {};
            if (::fstatat(dirFd, entry->d_name, &target, 0) != 0) {
                continue;
            }
            type = S_ISDIR(target.st_mode) ? DT_DIR : S_ISREG(target.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type != wanted) {
            continue;
        }
        const QString name = QFile::decodeName(entry->d_name);
        // A name that is not valid text cannot be named again to open it: as good as absent.
        if (QFile::encodeName(name) == entry->d_name) {
            names << name;
        }
    }
    ::closedir(dir);
    if (!stopped) {
        sortByName(names, goOn);
    }
    return names;
}

QStringList readableFiles(const QString &folder, const QStringList &names,
                          const std::function<bool()> &goOn)
{
    const int dirFd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        return QStringList();
    }
    QStringList readable;
    Checkpoint checkpoint(goOn);
    for (const QString &name : names) {
        if (!checkpoint.goOn()) {
            break;
        }
        if (opensAt(dirFd, QFile::encodeName(name).constData())) {
            readable << name;
        }
    }
    ::close(dirFd);
    return readable;
}

bool opensForReading(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat target {};
    // A device is never opened: opening some of them does something.
    if (path.isEmpty() || ::stat(name.constData(), &target) != 0 || !S_ISREG(target.st_mode)) {
        return false;
    }
    return opensAt(AT_FDCWD, name.constData());
}
