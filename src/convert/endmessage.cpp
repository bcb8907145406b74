/*
 * Builds the end-of-run message from the failure and note entries. sharedFolder finds one folder
 * holding every entry's file, so that the text can name each file by its name alone. addList
 * writes a heading and at most 20 lines for each list. The details hold every entry with its full
 * path and its details wording, failures first.
 */
#include "endmessage.h"

#include <QStringList>

namespace {

// More would make the box taller than the screen; the rest are under "Show Details".
constexpr int kListedInText = 20;

// The folder every entry's file is in, when there are two or more and they share one; "".
QString sharedFolder(const QList<EndMessage::Entry> &entries)
{
    if (entries.size() < 2) {
        return QString();
    }
    const QString &first = entries.first().source;
    // The folder keeps its trailing '/': "/a/b/x.aif" gives "/a/b/". A path with no '/' gives "",
    // and there is then no shared folder.
    const QString folder = first.left(first.lastIndexOf(QLatin1Char('/')) + 1);
    for (const EndMessage::Entry &entry : entries) {
        // A file in a subfolder, such as "/a/b/c/y.aif" against "/a/b/", has a '/' after the
        // prefix, so the folder is not shared.
        if (folder.isEmpty() || !entry.source.startsWith(folder) ||
            entry.source.indexOf(QLatin1Char('/'), folder.size()) >= 0) {
            return QString();
        }
    }
    return folder;
}

void addList(QStringList &lines, const QList<EndMessage::Entry> &entries, const QString &folder,
             const QString &one, const QString &many)
{
    if (entries.isEmpty()) {
        return;
    }
    // A blank line sets each list apart. The heading is the singular one only for exactly one
    // entry.
    lines << QString() << (entries.size() == 1 ? one : many.arg(entries.size()));
    for (const EndMessage::Entry &entry : entries.mid(0, kListedInText)) {
        lines << entry.source.mid(folder.size()) + QStringLiteral(": ") + entry.text;
    }
    if (entries.size() > kListedInText) {
        // With 25 entries, 20 are listed, then "... and 5 more".
        lines << QStringLiteral("... and %1 more (all of them are under Show Details).")
                     .arg(entries.size() - kListedInText);
    }
}

} // namespace

EndMessage EndMessage::of(const QList<Entry> &failures, const QList<Entry> &notes)
{
    const QString folder = sharedFolder(failures + notes);
    QStringList lines{QStringLiteral("Done.")};
    if (!folder.isEmpty()) {
        // chopped(1) drops the trailing '/' that the entries' names were cut after.
        lines << QString() << QStringLiteral("Every file below is in %1").arg(folder.chopped(1));
    }
    addList(lines, failures, folder, QStringLiteral("1 file was not converted:"),
            QStringLiteral("%1 files were not converted:"));
    addList(lines, notes, folder, QStringLiteral("Converted, with a note:"),
            QStringLiteral("Converted, with %1 notes:"));
    QStringList details;
    for (const Entry &failure : failures) {
        details << failure.source + QStringLiteral(": ") + failure.details;
    }
    // A blank line between failures and notes only when there are both.
    if (!failures.isEmpty() && !notes.isEmpty()) {
        details << QString();
    }
    for (const Entry &note : notes) {
        details << note.source + QStringLiteral(": ") + note.details;
    }
    return {lines.join(QLatin1Char('\n')), details.join(QLatin1Char('\n'))};
}
