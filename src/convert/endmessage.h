#pragma once

#include <QList>
#include <QString>

// The message at the end of a run: "Done.", then the files that were not converted, each with
// its reason, and the notes of those that were; the first 20 of each in the text, and all of
// them in the details, which are empty when there is nothing to tell. When every entry of two or
// more is of one folder, the text names the folder once and each file by its name; the details
// keep every full path, and the converter's own words.
struct EndMessage {
    // One file's line: its path, what became of it, and the same with the converter's own
    // words for the details.
    struct Entry {
        QString source;
        QString text;
        QString details;
    };

    QString text;
    QString details;

    static EndMessage of(const QList<Entry> &failures, const QList<Entry> &notes);
};
