#pragma once

#include "common/outcome.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// Which results a run may write: never one over a file the run converts, and never one over a
// result the run wrote before. Places are compared as the file system knows them, so that two
// spellings of one folder (a link to it, "./" or "..") name one place, even before a file
// stands there.
class ResultClaims final {
public:
    // The source that names the same file as a path, or "" when none does.
    using SourceNaming = std::function<QString(const QString &path)>;

    explicit ResultClaims(SourceNaming sourceNaming);

    // Why the source's result must not be written to the destination, or nothing.
    std::optional<Reason> refusal(const QString &source, const QString &destination) const;
    // The destination now holds, or will hold, the source's result.
    void claim(const QString &source, const QString &destination);
    void clear();

private:
    SourceNaming m_sourceNaming;
    // Where this run's results go, each with the source it came from.
    QHash<QString, QString> m_claimed;
};
