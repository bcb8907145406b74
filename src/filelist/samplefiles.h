#pragma once

#include "app/urlopener.h"

#include <QString>

class Dialogs;
class FileListView;

// The example files installed in "Samples": recorded once at start-up, offered again by "Load
// Sample/Example Files", with their folder opened in the file manager on request.
class SampleFiles final {
public:
    SampleFiles(FileListView &list, Dialogs &dialogs, QString programFolder, UrlOpener openFolder);

    void recordSampleFiles();
    void PushButton5_Click(const QString &applicationTitle);

private:
    void addSampleFiles(const QString &applicationTitle);
    QString samplesFolder() const;

    FileListView &m_list;
    Dialogs &m_dialogs;
    QString m_programFolder;
    UrlOpener m_openFolder;
};
