#pragma once

#include <QString>

class Dialogs;
class FileListView;

// "Add AIF File(s)": every file picked in the multi-select open dialog becomes one row.
class AddFiles final {
public:
    AddFiles(FileListView &list, Dialogs &dialogs);

    void PushButton1_Click(const QString &applicationTitle);

private:
    FileListView &m_list;
    Dialogs &m_dialogs;
};
