#pragma once

#include "common/outcome.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct ConversionRequest;

// Every file a command line names, in its order, each with where its result goes: the files
// given, and the files of each folder given in the order the window's folder button adds them.
// A file whose result must not be written (over a file given, over an earlier file's result)
// carries the reason; so does a path that is not there.
class BatchPlan final {
public:
    struct Item {
        QString source;
        QString destination;
        std::optional<Reason> refusal;
    };

    // goOn is asked as folders are walked; warn is told of a folder that could not be read.
    static QList<Item> of(const ConversionRequest &request, const std::function<bool()> &goOn,
                          const std::function<void(const QString &)> &warn);
};
