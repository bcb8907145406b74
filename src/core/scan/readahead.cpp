#include "readahead.h"

#include "directoryreader.h"
#include "namepattern.h"

#include "common/failure.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Folders held open on the way down; deeper ones close their oldest ancestors, which are
// reopened on the way back. A process may hold only so many descriptors.
constexpr std::size_t kOpenFolders = 32;

bool isSkippedName(const QString &name)
{
    return hasUnsafeCharacters(name) || name == QLatin1String(".") || name == QLatin1String("..");
}

FolderReach reachAfterFailure(int error)
{
    if (error == EACCES || error == EPERM) {
        return {FolderReach::Denied, {}};
    }
    return {error == ENOENT || error == ENOTDIR ? FolderReach::Missing : FolderReach::Failed, {}};
}

FolderReach reachOf(int folderFd)
{
    struct stat info {};
    if (::fstat(folderFd, &info) != 0) {
        return reachAfterFailure(errno);
    }
    return {FolderReach::Found, FileIdentity::of(info)};
}

int openFolderAt(int parentFd, const QByteArray &name)
{
    return ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Opens the folder only when it is still the one known by that identity.
int openSame(int parentFd, const QByteArray &name, const FileIdentity &identity)
{
    const int fd = openFolderAt(parentFd, name);
    if (fd >= 0) {
        const FolderReach reach = reachOf(fd);
        if (reach.kind == FolderReach::Found && reach.identity == identity) {
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

} // namespace

struct ReadAhead::Frame {
    // -1 while closed to stay within the open-folder budget.
    int fd;
    FileIdentity identity;
    qsizetype record;
    qsizetype nextFolder = 0;
    // The root's path, or the folder's name within its parent.
    QString name;
    // The length of its path, separator included, as the system counts it.
    qsizetype pathBytes;
};

ReadAhead::ReadAhead(const QString &pattern, const std::function<bool()> &goOn)
    : m_pattern(pattern)
    , m_goOn(goOn)
{
}

FolderReach ReadAhead::scanTree(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    int fd = openFolderAt(AT_FDCWD, path);
    if (fd < 0) {
        return reachAfterFailure(errno);
    }
    const FolderReach reach = reachOf(fd);
    if (reach.kind != FolderReach::Found || m_index.contains(reach.identity)) {
        ::close(fd);
        return reach;
    }
    std::vector<Frame> frames;
    // Counted as the walk writes it, with one separator at the end.
    const qsizetype pathBytes = path.size() + (path.endsWith('/') ? 0 : 1);
    const qsizetype record = scanFolder(fd, reach.identity);
    if (fd < 0) {
        return reach;
    }
    frames.push_back({fd, reach.identity, record, 0, folder, pathBytes});
    while (!frames.empty()) {
        if (!m_goOn()) {
            for (const Frame &frame : frames) {
                if (frame.fd >= 0) {
                    ::close(frame.fd);
                }
            }
            break;
        }
        if (frames.back().nextFolder ==
            m_folders.at(size_t(frames.back().record)).folderNames.size()) {
            stepOut(frames);
        } else {
            stepInto(frames);
        }
    }
    return reach;
}

void ReadAhead::stepInto(std::vector<Frame> &frames)
{
    Frame &parent = frames.back();
    const qsizetype at = parent.nextFolder++;
    const QByteArray name =
        QFile::encodeName(m_folders.at(size_t(parent.record)).folderNames.at(at));
    const qsizetype pathBytes = parent.pathBytes + name.size() + 1;
    // The walk does not enter a folder whose path the system cannot take; it need not be read.
    if (pathBytes >= PATH_MAX) {
        return;
    }
    int fd = openFolderAt(parent.fd, name);
    const FolderReach reach = fd < 0 ? reachAfterFailure(errno) : reachOf(fd);
    m_folders[size_t(parent.record)].folderReaches[at] = reach;
    if (reach.kind != FolderReach::Found || m_index.contains(reach.identity)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    const qsizetype record = scanFolder(fd, reach.identity);
    if (fd < 0) {
        return;
    }
    frames.push_back({fd, reach.identity, record, 0, QFile::decodeName(name), pathBytes});
    if (frames.size() > kOpenFolders) {
        // Closed already when it was this deep before, unless it was reopened on the way back.
        Frame &oldest = frames[frames.size() - 1 - kOpenFolders];
        if (oldest.fd >= 0) {
            ::close(oldest.fd);
            oldest.fd = -1;
        }
    }
}

void ReadAhead::stepOut(std::vector<Frame> &frames)
{
    const Frame done = frames.back();
    frames.pop_back();
    if (!frames.empty() && frames.back().fd < 0) {
        Frame &parent = frames.back();
        // Back up the way it came; a link down, or a folder moved meanwhile, leads elsewhere,
        // and then the whole path serves.
        int fd = openSame(done.fd, "..", parent.identity);
        if (fd < 0) {
            QString path = frames.front().name;
            for (std::size_t i = 1; i < frames.size(); ++i) {
                path += QLatin1Char('/') + frames[i].name;
            }
            fd = openSame(AT_FDCWD, QFile::encodeName(path), parent.identity);
        }
        parent.fd = fd;
        // Gone from where it was: the walk asks for what it still needs by name.
        if (fd < 0) {
            parent.nextFolder = m_folders.at(size_t(parent.record)).folderNames.size();
        }
    }
    ::close(done.fd);
}

qsizetype ReadAhead::scanFolder(int &folderFd, const FileIdentity &identity)
{
    ScannedFolder folder;
    Outcome<FolderEntries> listed = readFolder(folderFd, m_goOn);
    if (!listed.isDone()) {
        folder.failure = listed.why();
    } else if (FolderEntries &entries = listed.value(); entries.complete) {
        entries.folders.removeIf(isSkippedName);
        sortByName(entries.folders, m_goOn);
        folder.folderNames = entries.folders;
        folder.folderReaches.resize(entries.folders.size());
        const QStringList matching = matchingFiles(std::move(entries.files), m_pattern, m_goOn);
        if (!matching.isEmpty()) {
            folder.files = checkReadable(folderFd, matching, folder.folderNames.isEmpty());
        }
    }
    if (folder.folderNames.isEmpty() && folderFd >= 0) {
        ::close(folderFd);
        folderFd = -1;
    }
    m_index.insert(identity, qsizetype(m_folders.size()));
    m_folders.push_back(std::move(folder));
    return qsizetype(m_folders.size()) - 1;
}

std::future<QStringList> ReadAhead::checkReadable(int &folderFd, const QStringList &names,
                                                  bool handOver)
{
    if (handOver) {
        return m_check.check(std::exchange(folderFd, -1), names, m_goOn);
    }
    const int copy = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (copy >= 0) {
        return m_check.check(copy, names, m_goOn);
    }
    // Out of descriptors for the moment: the check is made here and now.
    std::promise<QStringList> answered;
    answered.set_value(readableFiles(folderFd, names, m_goOn));
    return answered.get_future();
}

const ScannedFolder *ReadAhead::scanned(const FileIdentity &identity) const
{
    const auto found = m_index.constFind(identity);
    return found == m_index.cend() ? nullptr : &m_folders.at(size_t(*found));
}

std::optional<QStringList> ReadAhead::takeFiles(const FileIdentity &identity)
{
    const auto found = m_index.constFind(identity);
    if (found == m_index.cend()) {
        return std::nullopt;
    }
    ScannedFolder &folder = m_folders[size_t(*found)];
    if (folder.failure) {
        // A listing that breaks off is never a folder without files: it is reported.
        throw Failure(folder.failure->words(), FailureNumber::PathAccessError);
    }
    m_index.erase(found);
    return folder.files.valid() ? m_check.answer(folder.files, m_goOn) : QStringList();
}
