/*
 * Builds the plan for a command-line run. Each path given becomes one item, and each folder given
 * becomes the AIFF files that the folder walk finds in it; every item gets the destination its
 * result would take, and a missing path is refused at once. A claims pass then runs over the items
 * in plan order. It refuses any result that would land on a source, under any name for that file,
 * or on an earlier item's result.
 */
#include "batchplan.h"

#include "conversionrequest.h"

#include "common/failure.h"
#include "common/fileidentity.h"
#include "common/pathhelpers.h"
#include "core/destination.h"
#include "core/resultclaims.h"
#include "core/scan/foldertree.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <cerrno>

namespace {

// The folder walk lists the names that could be AIFF files; only these endings are converted,
// so that "x.aif.bak" stays out.
const QString kPattern = QStringLiteral("*.aif*");

bool isAiffName(const QString &name)
{
    // suffix() is what follows the last dot, so "x.aif.bak" gives "bak" and is left out, while
    // "X.AIFF" is lower-cased and kept.
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("aif") || suffix == QLatin1String("aiff") ||
           suffix == QLatin1String("aifc");
}

QString resultFolder(const ConversionRequest &request, const QString &source,
                     const QString &treeTop)
{
    // An empty output folder means --beside, so the result goes into the source's own folder.
    if (request.outputFolder.isEmpty()) {
        return folderPart(source);
    }
    // A file given by itself, and not found through a folder, goes straight into the output
    // folder.
    if (treeTop.isEmpty()) {
        return request.outputFolder;
    }
    // The folder given keeps its own name below the output folder, and everything in it its
    // place, so that two files of one name in different folders never meet.
    const QString below = QDir(folderPart(treeTop)).relativeFilePath(folderPart(source));
    return QDir::cleanPath(request.outputFolder + separator() + below);
}

void addFolder(QList<BatchPlan::Item> &items, const ConversionRequest &request,
               const QString &folder, const std::function<bool()> &goOn,
               const std::function<void(const QString &)> &warn)
{
    // Runs one step of the walk. A Failure becomes a warning that names the path, and the walk
    // goes on, so one unreadable folder does not end the plan.
    const auto told = [&](const QString &path, const std::function<void()> &step) {
        try {
            step();
        } catch (const Failure &failure) {
            warn(QStringLiteral("%1: %2").arg(path, failure.description()));
        }
    };
    FolderTree tree(kPattern, goOn,
                    [&](const std::function<void()> &enterLevel) { told(folder, enterLevel); });
    QStringList folders;
    told(folder, [&] { folders = tree.folders(folder); });
    for (const QString &entry : std::as_const(folders)) {
        QStringList names;
        // Folder entries end with a separator. It is cut off for the warning, and a file's path is
        // the entry followed by the file's name.
        told(entry.chopped(1), [&] { names = tree.files(entry); });
        for (const QString &name : std::as_const(names)) {
            const QString source = entry + name;
            if (isAiffName(name) && FolderTree::isWanted(name, source)) {
                items << BatchPlan::Item{source,
                                         destinationFor(source, true, false,
                                                        resultFolder(request, source, folder),
                                                        QString()),
                                         std::nullopt};
            }
        }
    }
}

} // namespace

QList<BatchPlan::Item> BatchPlan::of(const ConversionRequest &request,
                                     const std::function<bool()> &goOn,
                                     const std::function<void(const QString &)> &warn)
{
    QList<Item> items;
    for (const QString &path : request.paths) {
        const QFileInfo given(path);
        const QString absolute = given.absoluteFilePath();
        if (given.isDir()) {
            addFolder(items, request, QDir::cleanPath(absolute), goOn, warn);
        } else if (!given.exists()) {
            // There is no destination, and the refusal keeps this item out of the claims pass
            // below.
            items << Item{absolute, QString(), Reason::system(ENOENT)};
        } else {
            items << Item{absolute,
                          destinationFor(absolute, true, false,
                                         resultFolder(request, absolute, QString()), QString()),
                          std::nullopt};
        }
    }
    // Maps each source's file identity to its path, so that a destination that is the same file as
    // a source, even under another name, is found. A source whose identity cannot be read is left
    // out.
    QHash<FileIdentity, QString> sources;
    for (const Item &item : std::as_const(items)) {
        if (const std::optional<FileIdentity> identity = fileIdentity(item.source)) {
            sources.insert(*identity, item.source);
        }
    }
    ResultClaims claims([&sources](const QString &path) {
        const std::optional<FileIdentity> identity = fileIdentity(path);
        return identity ? sources.value(*identity) : QString();
    });
    // Works in plan order, so the first item to want a destination gets it and any later one is
    // refused.
    for (Item &item : items) {
        if (item.refusal) {
            continue;
        }
        item.refusal = claims.refusal(item.source, item.destination);
        if (!item.refusal) {
            claims.claim(item.source, item.destination);
        }
    }
    return items;
}
