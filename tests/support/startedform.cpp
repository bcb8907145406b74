#include "startedform.h"

StartedForm::StartedForm(const QString &programFolder, int makerSiteDraw)
    : form(std::make_unique<Form1>(dialogs, programFolder,
                                   MakerSite([makerSiteDraw] { return makerSiteDraw; },
                                             [this](const QUrl &url) { opened << url; }),
                                   [this](const QUrl &url) { openedFolders << url; }))
{
    form->Form_Load();
}
