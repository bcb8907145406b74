#include "folderfiles.h"

#include "common/failure.h"
#include "common/folderlisting.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

QRegularExpression wildcard(const QString &pattern)
{
    return QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                              QRegularExpression::CaseInsensitiveOption);
}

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

QStringList listFolderFiles(const QString &folder, const QString &pattern)
{
    // A walk matches the same pattern in every folder; building the matcher is what costs.
    thread_local QString lastPattern;
    thread_local std::optional<NameMatcher> lastMatcher;
    if (!lastMatcher || lastPattern != pattern) {
        lastMatcher.emplace(pattern);
        lastPattern = pattern;
    }
    QStringList files;
    try {
        files = listFolder(folder).files;
    } catch (const Failure &) {
        return files;
    }
    // The listing holds only files that exist and can be opened, so nothing more is asked of
    // each one.
    files.removeIf([&](const QString &name) { return !lastMatcher->matches(name); });
    return files;
}

bool fileCanBeOpened(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool hasUnsafeCharacters(const QString &name)
{
    return std::any_of(name.cbegin(), name.cend(), [](QChar c) {
        const char16_t code = c.unicode();
        return code < 32 || (code >= 127 && code <= 159) || c == QLatin1Char('?') ||
               c == QChar::ReplacementCharacter;
    });
}
