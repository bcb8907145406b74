#pragma once

#include "startedform.h"

#include <QStringList>
#include <QTemporaryDir>

class FileListView;
class ProgressBar;

// The main window of a started program with a folder of the test's own, which is also the
// output folder until the test picks another: rows are added, options set and Start pressed as a
// user does, and the messages of the run collected.
struct ConversionWindow {
    QTemporaryDir folder;
    StartedForm started;
    FileListView *list;
    ProgressBar *bar;

    ConversionWindow();

    QString path(const QString &name) const { return folder.filePath(name); }
    // Makes each named file, empty, in the folder and adds it as a row.
    void addRows(const QStringList &names);
    void pickFormat(int index);
    void saveTo(const QString &outputFolder);
    void saveBesideSource();
    // Presses Start; the run is over when it returns.
    void start();
    // The texts of every message shown so far.
    QStringList messages() const;
    // Presses Start and gives the one message the run showed.
    QString run();
};
