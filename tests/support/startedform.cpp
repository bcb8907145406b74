/*
 * Builds the main window with scripted dialogs and appends each URL it asks to open to opened or
 * openedFolders, then runs its start-up once.
 */
#include "startedform.h"

#include "filelist/filelistview.h"

StartedForm::StartedForm(const QString &programFolder, int makerSiteDraw)
    : form(std::make_unique<Form1>(dialogs, programFolder,
                                   MakerSite([makerSiteDraw] { return makerSiteDraw; },
                                             [this](const QUrl &url) { opened << url; }),
                                   [this](const QUrl &url) { openedFolders << url; }))
{
    form->Form_Load();
}

QStringList rows(const FileListView &list)
{
    QStringList texts;
    // Rows are numbered from 1 through rowCount inclusive.
    for (int index = 1; index <= list.rowCount(); ++index) {
        texts << list.rowText(index);
    }
    return texts;
}
