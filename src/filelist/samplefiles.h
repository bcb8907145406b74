#pragma once

#include "shell/urlopener.h"

#include <QString>

class Dialogs;
class FileListView;

// The example files installed in "Samples": recorded once at start-up, offered again by "Load
// Sample/Example Files", with their folder opened in the file manager on request.
class SampleFiles final {
public:
    SampleFiles(FileListView &list, Dialogs &dialogs, QString programFolder, UrlOpener openFolder);

    // Whether the start-up is to record the sample files: nothing is recorded yet, or none of
    // the recorded files is there any more (the program was installed elsewhere, or moved).
    bool recordNeeded() const;
    void recordSampleFiles();
    void PushButton5_Click(const QString &applicationTitle);

private:
    void addSampleFiles(const QString &applicationTitle);
    static QStringList recordedPaths();
    QString samplesFolder() const;

    FileListView &m_list;
    Dialogs &m_dialogs;
    QString m_programFolder;
    UrlOpener m_openFolder;
};
