#pragma once

#include <QString>
#include <QStringList>

// The message at the end of a run: "Done.", then the files that were not converted, each with
// its reason, and the notes of those that were; the first 20 of each in the text, and all of
// them in the details, which are empty when there is nothing to tell. The details tell each
// failure as failureDetails does, one for each failure: with the converter's own words.
struct EndMessage {
    QString text;
    QString details;

    static EndMessage of(const QStringList &failures, const QStringList &notes,
                         const QStringList &failureDetails);
};
