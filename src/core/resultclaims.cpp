#include "resultclaims.h"

#include "common/fileidentity.h"
#include "common/pathhelpers.h"

#include <QDir>

#include <utility>

namespace {

// A folder that is not there yet (one a run is to make) is known by its path.
QString placeKey(const QString &destination)
{
    const std::optional<FileIdentity> folder = fileIdentity(folderPart(destination));
    if (!folder) {
        return QStringLiteral("path:") + QDir::cleanPath(destination);
    }
    return QStringLiteral("%1:%2/").arg(folder->device).arg(folder->inode) +
           fileNamePart(destination);
}

} // namespace

ResultClaims::ResultClaims(SourceNaming sourceNaming)
    : m_sourceNaming(std::move(sourceNaming))
{
}

std::optional<Reason> ResultClaims::refusal(const QString &source, const QString &destination) const
{
    const QString named = m_sourceNaming(destination);
    if (named.isEmpty()) {
        // Two sources of one name into one folder: the first result stays, whether it is in
        // place yet or still on its way to the disk.
        const auto written = m_claimed.constFind(placeKey(destination));
        if (written == m_claimed.cend()) {
            return std::nullopt;
        }
        return Reason(QStringLiteral("the result would replace the result of %1, converted "
                                     "earlier in this run, so it was left alone")
                          .arg(written.value()));
    }
    if (named == source || fileIdentity(named) == fileIdentity(source)) {
        return Reason(
            QStringLiteral("the result would replace the file itself, so it was left alone"));
    }
    return Reason(QStringLiteral("the result would replace %1, which is in the list, so it was "
                                 "left alone")
                      .arg(named));
}

void ResultClaims::claim(const QString &source, const QString &destination)
{
    m_claimed.insert(placeKey(destination), source);
}

void ResultClaims::clear()
{
    m_claimed.clear();
}
