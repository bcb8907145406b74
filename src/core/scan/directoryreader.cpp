#include "directoryreader.h"

#include "checkpoint.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sorted in runs this long, then merged: a run takes about a millisecond.
constexpr qsizetype kSortRun = 2048;
// What one read of a folder listing takes in, as the C library's own listing does.
constexpr size_t kListingBytes = 32768;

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

// Asks the system whether it would open the file for reading, with this process's own rights,
// rather than opening it: the same checks, in one call instead of an open and a close, which
// is half of what a folder of thousands of files costs. Nothing is opened, so nothing can
// wait for a FIFO's writer or take a terminal, should the name have changed meanwhile.
bool opensAt(int dirFd, const char *name)
{
    return ::faccessat(dirFd, name, R_OK, AT_EACCESS) == 0;
}

// The entry's name as text; nothing when it is not valid text, as it then could not be named
// again to open it. Plain ASCII, most names, is always valid and needs no check.
std::optional<QString> nameText(const char *entryName)
{
    const qsizetype length = qsizetype(std::strlen(entryName));
    if (std::all_of(entryName, entryName + length, [](char c) { return uchar(c) < 0x80; })) {
        return QString::fromLatin1(entryName, length);
    }
    QString name = QFile::decodeName(entryName);
    if (QFile::encodeName(name) != entryName) {
        return std::nullopt;
    }
    return name;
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
    // Filled as it goes rather than made whole at once: a half-million names take a moment just
    // for their memory to be made ready.
    std::vector<Keyed> merged;
    merged.reserve(keyed.size());
    for (qsizetype width = kSortRun; width < count; width *= 2) {
        merged.clear();
        for (qsizetype at = 0; at < count; at += 2 * width) {
            qsizetype first = at;
            const qsizetype firstEnd = std::min(count, at + width);
            qsizetype second = firstEnd;
            const qsizetype secondEnd = std::min(count, at + 2 * width);
            for (qsizetype out = at; out < secondEnd; ++out) {
                const bool fromFirst =
                    second == secondEnd ||
                    (first < firstEnd && !(keyed[size_t(second)] < keyed[size_t(first)]));
                merged.push_back(std::move(keyed[size_t(fromFirst ? first++ : second++)]));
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

Outcome<int> openFolder(const QString &folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return Outcome<int>::failed(Reason::system(errno));
    }
    return Outcome<int>::of(fd);
}

Outcome<FolderEntries> readFolder(int folderFd, const std::function<bool()> &goOn)
{
    FolderEntries entries;
    Checkpoint checkpoint(goOn);
    // Read straight from the descriptor, which stays the caller's to open what the folder holds.
    std::vector<char> buffer(kListingBytes);
    for (;;) {
        const ssize_t filled = ::getdents64(folderFd, buffer.data(), buffer.size());
        if (filled < 0) {
            return Outcome<FolderEntries>::failed(Reason::system(errno));
        }
        if (filled == 0) {
            return Outcome<FolderEntries>::of(std::move(entries));
        }
        for (ssize_t at = 0; at < filled;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer.data() + at);
            at += entry->d_reclen;
            if (!checkpoint.goOn()) {
                entries.complete = false;
                return Outcome<FolderEntries>::of(std::move(entries));
            }
            unsigned char type = entry->d_type;
            // The listing names the kind of most entries; only links (and file systems that do
            // not say) cost a look of their own, which is what keeps a large tree quick.
            if (type == DT_LNK || type == DT_UNKNOWN) {
                struct stat target {};
                if (::fstatat(folderFd, entry->d_name, &target, 0) != 0) {
                    // A link that leads nowhere, in a circle or where this user may not look
                    // holds nothing to convert, as an unreadable file does not. Anything else
                    // (a failing disk, no memory) would leave a file out unsaid.
                    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP || errno == EACCES) {
                        continue;
                    }
                    return Outcome<FolderEntries>::failed(Reason::system(errno));
                }
                type = S_ISDIR(target.st_mode)   ? DT_DIR
                       : S_ISREG(target.st_mode) ? DT_REG
                                                 : DT_UNKNOWN;
            }
            if (type != DT_DIR && type != DT_REG) {
                continue;
            }
            const std::optional<QString> name = nameText(entry->d_name);
            if (type == DT_DIR && name) {
                entries.folders << *name;
            } else if (type == DT_REG) {
                // A file whose name is not valid text is listed all the same, its bytes
                // replaced, so that the run names it and says why it cannot be converted rather
                // than leaving it out unsaid. A folder of such a name cannot be walked into.
                entries.files << name.value_or(QFile::decodeName(entry->d_name));
            }
        }
    }
}

QStringList readableFiles(int folderFd, const QStringList &names, const std::function<bool()> &goOn)
{
    QStringList readable;
    Checkpoint checkpoint(goOn);
    for (const QString &name : names) {
        if (!checkpoint.goOn()) {
            break;
        }
        if (name.contains(QChar::ReplacementCharacter) ||
            opensAt(folderFd, QFile::encodeName(name).constData())) {
            readable << name;
        }
    }
    return readable;
}

bool opensForReading(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat target {};
    // Only a regular file counts: a device or a FIFO is no file to convert.
    if (path.isEmpty() || ::stat(name.constData(), &target) != 0 || !S_ISREG(target.st_mode)) {
        return false;
    }
    return opensAt(AT_FDCWD, name.constData());
}
