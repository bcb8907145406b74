#include "namepattern.h"

#include "checkpoint.h"

#include "common/failure.h"
#include "common/pathhelpers.h"
#include "directoryreader.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>

#include <unistd.h>

namespace {

// Only "*" and "?" are wildcards, as on Windows: a bracket stands for itself.
QRegularExpression wildcard(const QString &pattern)
{
    QString quoted;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('[')) {
            quoted += QStringLiteral("[[]");
        } else if (c == QLatin1Char(']')) {
            quoted += QStringLiteral("[]]");
        } else {
            quoted += c;
        }
    }
    return QRegularExpression(QRegularExpression::wildcardToRegularExpression(quoted),
                              QRegularExpression::CaseInsensitiveOption);
}

constexpr qsizetype kLongestPath = PATH_MAX;

// Windows lets a pattern that ends in ".*" match a name without any dot too: "*.*" is every
// file, which is what the "*" answer of the folder scan promises.
class NameMatcher {
public:
    explicit NameMatcher(const QString &pattern)
        : m_pattern(wildcard(pattern))
    {
        if (pattern.endsWith(QLatin1String(".*"))) {
            m_withoutDotStar = wildcard(pattern.chopped(2));
        }
    }

    bool matches(const QString &name) const
    {
        return m_pattern.match(name).hasMatch() ||
               (m_withoutDotStar && !name.contains(QLatin1Char('.')) &&
                m_withoutDotStar->match(name).hasMatch());
    }

private:
    QRegularExpression m_pattern;
    std::optional<QRegularExpression> m_withoutDotStar;
};

} // namespace

QStringList matchingFiles(QStringList names, const QString &pattern,
                          const std::function<bool()> &goOn)
{
    // A walk matches the same pattern in every folder; building the matcher is what costs.
    thread_local QString lastPattern;
    thread_local std::optional<NameMatcher> lastMatcher;
    if (!lastMatcher || lastPattern != pattern) {
        lastMatcher.emplace(pattern);
        lastPattern = pattern;
    }
    // Matching a few hundred thousand names takes a moment of its own.
    Checkpoint checkpoint(goOn);
    bool stopped = false;
    names.removeIf([&](const QString &name) {
        stopped = stopped || !checkpoint.goOn();
        return stopped || !lastMatcher->matches(name);
    });
    sortByName(names, goOn);
    return names;
}

void requireWholePaths(const QString &folder, const QStringList &names)
{
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const qsizetype prefixBytes = QFile::encodeName(prefix).size();
    for (const QString &name : names) {
        // A UTF-16 unit takes at most three bytes; only names that may be too long are measured.
        if (prefixBytes + 3 * name.size() >= kLongestPath && pathTooLong(prefix + name)) {
            throw Failure(QStringLiteral("File name too long"), FailureNumber::PathAccessError);
        }
    }
}

QStringList listFolderFiles(const QString &folder, const QString &pattern,
                            const std::function<bool()> &goOn)
{
    const Outcome<int> opened = openFolder(folder);
    if (!opened.isDone()) {
        // As on Windows, a folder that is not there or not readable simply has no files; a
        // folder that cannot be opened for another reason is a failure of its own.
        const int error = opened.why().systemError();
        if (error == EACCES || error == EPERM || error == ENOENT || error == ENOTDIR) {
            return QStringList();
        }
        throw Failure(opened.why().words(), FailureNumber::PathAccessError);
    }
    const int folderFd = opened.value();
    const auto closeFolder = qScopeGuard([folderFd] { ::close(folderFd); });
    Outcome<FolderEntries> listed = readFolder(folderFd, goOn);
    if (!listed.isDone()) {
        throw Failure(listed.why().words(), FailureNumber::PathAccessError);
    }
    FolderEntries &entries = listed.value();
    if (!entries.complete) {
        return QStringList();
    }
    const QStringList files = matchingFiles(std::move(entries.files), pattern, goOn);
    requireWholePaths(folder, files);
    // The open costs most, so it comes last; it is what fileCanBeOpened asks, made from the
    // folder rather than from the root.
    return readableFiles(folderFd, files, goOn);
}

bool fileCanBeOpened(const QString &path)
{
    return opensForReading(path);
}

bool hasUnsafeCharacters(const QString &name)
{
    return std::any_of(name.cbegin(), name.cend(), [](QChar c) {
        const char16_t code = c.unicode();
        return code < 32 || (code >= 127 && code <= 159) || c == QLatin1Char('?') ||
               c == QChar::ReplacementCharacter;
    });
}
