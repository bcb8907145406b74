#pragma once

#include "app/form1.h"
#include "fakedialogs.h"

#include <QList>
#include <QUrl>

#include <memory>

class FileListView;

// The texts of the list's rows, first to last.
QStringList rows(const FileListView &list);

// The main window after its start-up, with every dialog answered by a script.
struct StartedForm {
    explicit StartedForm(const QString &programFolder = QStringLiteral(CORVANE_DATA_FOLDER),
                         int makerSiteDraw = 1);

    template <typename T> T *find(const char *name) const
    {
        return form->findChild<T *>(QString::fromLatin1(name));
    }

    FakeDialogs dialogs;
    QList<QUrl> opened;
    QList<QUrl> openedFolders;
    std::unique_ptr<Form1> form;
};
