/*
 * Keeps the paths of the files in the program folder's Samples folder as one scrambled, "|"-joined
 * text in the settings store. recordSampleFiles writes that record at start-up when recordNeeded
 * finds none of the recorded files on disk. The button handler reads it back, adds the files still
 * present to the list, and offers to open the folder.
 */
#include "samplefiles.h"

#include "core/scan/namepattern.h"
#include "filelistview.h"
#include "scrambler.h"

#include "common/pathhelpers.h"
#include "shell/dialogs.h"
#include "shell/errortrap.h"
#include "shell/settingkeys.h"
#include "shell/settingsstore.h"

#include <QUrl>

#include <algorithm>

namespace {

// The same key must scramble and unscramble the record, or the stored text does not come back as
// paths.
const QString kKey = QStringLiteral("lanterns");
// Joins the recorded paths into one stored text and splits that text back into paths.
const QChar kSeparator = QLatin1Char('|');

} // namespace

SampleFiles::SampleFiles(FileListView &list, Dialogs &dialogs, QString programFolder,
                         UrlOpener openFolder)
    : m_list(list)
    , m_dialogs(dialogs)
    , m_programFolder(std::move(programFolder))
    , m_openFolder(std::move(openFolder))
{
}

// Also true when nothing is recorded, because none_of over an empty list is true.
bool SampleFiles::recordNeeded() const
{
    const QStringList recorded = recordedPaths();
    return std::none_of(recorded.cbegin(), recorded.cend(),
                        [](const QString &path) { return fileExists(path); });
}

// An empty record gives an empty list, not the single empty path that split would return.
QStringList SampleFiles::recordedPaths()
{
    const QString recorded =
        unscrambleText(SettingsStore::readSetting(SettingKey::Snapshot, QString()), kKey);
    return recorded.isEmpty() ? QStringList() : recorded.split(kSeparator);
}

// Lists the Samples folder afresh and overwrites any earlier record.
void SampleFiles::recordSampleFiles()
{
    QStringList paths;
    const QStringList names = listFolderFiles(samplesFolder(), QStringLiteral("*.*"));
    for (const QString &name : names) {
        paths << samplesFolder() + separator() + name;
    }
    // An empty folder stores the empty text, so the next start looks again.
    SettingsStore::writeSetting(SettingKey::Snapshot, scrambleText(paths.join(kSeparator), kKey));
}

// The whole addition is one step: a failure anywhere in it is reported as step 100 and ends the
// handler.
void SampleFiles::PushButton5_Click(const QString &applicationTitle)
{
    ErrorTrap trap(m_dialogs, formHandlerLocation(QStringLiteral("PushButton5_Click")));
    trap.step(100, [&] { addSampleFiles(applicationTitle); });
}

// Paths no longer on disk or already listed are skipped, so a second press adds no duplicates. The
// question is asked even when no row was added.
void SampleFiles::addSampleFiles(const QString &applicationTitle)
{
    for (const QString &path : recordedPaths()) {
        if (fileExists(path) && !m_list.isInList(path)) {
            m_list.addListRow(path);
        }
    }
    if (m_dialogs.question(applicationTitle,
                           QStringLiteral("Would you like this software to open the folder where "
                                          "these sample files are stored (so that you can view "
                                          "them before working with them)?"))) {
        m_openFolder(QUrl::fromLocalFile(samplesFolder() + separator()));
    }
}

// No trailing separator here, so callers add one before a name or when opening the folder.
QString SampleFiles::samplesFolder() const
{
    return m_programFolder + separator() + QStringLiteral("Samples");
}
