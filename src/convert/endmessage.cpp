#include "endmessage.h"

namespace {

// More would make the box taller than the screen; the rest are under "Show Details".
constexpr int kListedInText = 20;

void addList(QStringList &lines, const QStringList &entries, const QString &one,
             const QString &many)
{
    if (entries.isEmpty()) {
        return;
    }
    lines << QString() << (entries.size() == 1 ? one : many.arg(entries.size()));
    lines << entries.mid(0, kListedInText);
    if (entries.size() > kListedInText) {
        lines << QStringLiteral("... and %1 more (all of them are under Show Details).")
                     .arg(entries.size() - kListedInText);
    }
}

} // namespace

EndMessage EndMessage::of(const QStringList &failures, const QStringList &notes,
                          const QStringList &failureDetails)
{
    QStringList lines{QStringLiteral("Done.")};
    addList(lines, failures, QStringLiteral("1 file was not converted:"),
            QStringLiteral("%1 files were not converted:"));
    addList(lines, notes, QStringLiteral("Converted, with a note:"),
            QStringLiteral("Converted, with %1 notes:"));
    QStringList details = failureDetails;
    if (!failures.isEmpty() && !notes.isEmpty()) {
        details << QString();
    }
    details << notes;
    return {lines.join(QLatin1Char('\n')), details.join(QLatin1Char('\n'))};
}
